#pragma once

// What the window's three commands and avbatch-cli share between the input
// lists and the batch: the inputs collected from the lists' rows, the
// settings read from their texts, and the plan. Both callers go through these
// functions, so the same rows and settings give the same jobs either way.

#include "batch/pairing.h"
#include "batch/planning.h"
#include "media_files/media_path.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <random>
#include <vector>

namespace avbatch {

// The rows of a video list as existing videos (folders replaced by the
// videos below them, never entering `out_dir`, the output folder set), repeats
// dropped, in row order.
QList<MediaPath> collect_videos(const QStringList &rows, const MediaPath &out_dir);
// Likewise for an audio list.
QList<MediaPath> collect_audios(const QStringList &rows, const MediaPath &out_dir);

// The settings as texts, as the window holds them; each is read when the
// batch is planned (batch/settings.h). The video output mode is already
// "fidelity" or "compat".
struct ExtractSettings {
  QString out_dir;
  QString fmt;
  QString bitrate;
  QString samplerate;
};

struct MuteSettings {
  QString out_dir;
  QString mode;
};

struct ReplaceSettings {
  QString out_dir;
  QString fade_out;
  QString mode;
  bool random = false;
  bool cyclic = false;
};

// One extraction job per video, in the videos' order.
std::vector<PlannedJob> plan_extract_command(const QList<MediaPath> &videos,
                                             const ExtractSettings &s,
                                             DiskCheck disk = DiskCheck::Look);

// One silent-copy job per video, in the videos' order.
std::vector<PlannedJob> plan_mute_command(const QList<MediaPath> &videos, const MuteSettings &s,
                                          DiskCheck disk = DiskCheck::Look);

// Videos and audio files sorted by name, paired (random draws from `rng`),
// one replacement job per pair in the videos' order. Both lists non-empty.
std::vector<PlannedJob> plan_replace_command(const QList<MediaPath> &videos,
                                             const QList<MediaPath> &audios,
                                             const ReplaceSettings &s, std::mt19937_64 &rng,
                                             DiskCheck disk = DiskCheck::Look);

} // namespace avbatch
