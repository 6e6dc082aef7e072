#pragma once

// Names of the output files and the suggested output folder.

#include "media_files/media_path.h"
#include "media_files/output_claims.h"

#include <QString>

#include <functional>
#include <optional>

namespace avbatch {

// `out_dir` joined with the stem of `src` followed by `suffix`
// (Trip.final.MOV, ".mp3" -> Trip.final.mp3). Touches nothing on disk.
MediaPath build_out_name(const MediaPath &src, const MediaPath &out_dir, const QString &suffix);

// The name a video job writes, decided when a batch is planned: wants stem +
// `same_dir_suffix` + `force_ext` when `out_dir` is the source's own folder,
// the source's name when its extension already is `force_ext` (letter case
// aside), else stem + `force_ext`; and makes that name free as first_free_path
// does, claimed names counting as taken (with DiskCheck::AsIfEmpty only
// they: the disk is not consulted at all). The result is claimed. Nothing is
// created.
MediaPath plan_out_video_path(const MediaPath &src, const MediaPath &out_dir,
                              const QString &same_dir_suffix, const QString &force_ext,
                              OutputClaims &claims, DiskCheck disk = DiskCheck::Look);

// Whether the file under a name is one that the job may write over: its
// own earlier result.
using ReplaceableTest = std::function<bool(const MediaPath &)>;

// The name for an extracted audio file, decided when a batch is planned: the
// first of `plain`, stem_1.ext ... numbered on as plan_out_video_path does,
// that no job of the batch claimed and, with DiskCheck::Look, under which
// nothing stands but a file that `replaceable` accepts. The result is
// claimed. Throws std::runtime_error as first_free_path does.
MediaPath plan_out_audio_path(const MediaPath &plain, OutputClaims &claims, DiskCheck disk,
                              const ReplaceableTest &replaceable);

// `p` made absolute with every link in it followed as far as the path exists;
// the part that does not exist is appended as it stands, ".." folded. Nothing
// when that fails: a dangling link, a link loop, a part that cannot be read.
std::optional<MediaPath> resolve_path(const MediaPath &p);

// True when `a` and `b` name the same folder: both made absolute with every
// existing link followed; if that fails, their absolute texts with ".."
// folded, compared exactly.
bool same_folder(const MediaPath &a, const MediaPath &b);

// `p` when nothing stands there (a dangling link counts as something), else
// the first free of stem_1.ext ... stem_9999.ext, else stem_<process id>.ext.
// With `claims`, claimed names count as taken and the result is claimed; the
// probe and the claim are one step. Throws std::runtime_error naming the
// folder when even the process-id name is taken.
MediaPath first_free_path(const MediaPath &p, OutputClaims *claims = nullptr);

// `base_dir` joined with "output"; neither created nor resolved.
MediaPath suggest_sub_outdir(const MediaPath &base_dir);

} // namespace avbatch
