/*
 * Plans output names and resolves folders. The planners work out a wanted name and leave it to
 * choose_free, which tries that name, then its numbered forms, then the process id, and throws
 * when all are taken. Where claims are given, the search runs inside claim_chosen under the
 * claims' lock. Telling whether two folders are the same rests on resolve_path, with a comparison
 * of folded texts when either side cannot be resolved.
 */
#include "media_files/output_paths.h"

#include "media_files/fs_path.h"
#include "media_files/output_claims.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace avbatch {

namespace {

namespace fs = std::filesystem;

// Whether the first part of the absolute path `p` under which nothing exists
// is a link: a dangling one, which names wherever it points.
bool dangling_link_on_the_way(const fs::path &p) {
  std::error_code ec;
  fs::path first_missing;
  // Climbs until something exists, leaving the topmost missing part in first_missing. If /a/link
  // dangles, /a/link/b and /a/link both count as missing because exists follows links, so /a/link
  // is the part tested.
  for (fs::path q = p; q.has_relative_path() && !fs::exists(q, ec); q = q.parent_path())
    first_missing = q;
  return !first_missing.empty() && fs::is_symlink(fs::symlink_status(first_missing, ec));
}

MediaPath choose_free(const MediaPath &p, OutputClaims::Choice *choice,
                      DiskCheck disk = DiskCheck::Look,
                      const ReplaceableTest *replaceable = nullptr) {
  // Free on disk: nothing stands there, or what stands there is the job's
  // own earlier result, which it may replace.
  auto free_on_disk = [disk, replaceable](const MediaPath &c) {
    // Under AsIfEmpty the first test settles the matter and the replaceable test is not run.
    // Otherwise that test runs only for an occupied name, and an empty function is skipped because
    // calling it would throw.
    return disk != DiskCheck::Look || !name_taken_on_disk(c) ||
           (replaceable && *replaceable && (*replaceable)(c));
  };
  auto taken = [choice, &free_on_disk](const MediaPath &c) {
    return (choice && choice->claimed(c)) || !free_on_disk(c);
  };
  if (!taken(p))
    return p;
  constexpr int last_number = 9999;
  // first_numbered checks the claims itself, so it gets only the disk test; it also resumes where
  // an earlier search for the same name stopped.
  if (choice) {
    if (const std::optional<MediaPath> numbered =
            choice->first_numbered(p, last_number, free_on_disk))
      return *numbered;
  } else {
    for (int i = 1; i <= last_number; ++i)
      if (const MediaPath candidate = numbered_name(p, i); !taken(candidate))
        return candidate;
  }
  const MediaPath last = numbered_name(p, QCoreApplication::applicationPid());
  if (!taken(last))
    return last;
  throw std::runtime_error(
      QStringLiteral("无法为输出文件找到可用的名称：文件夹 %1 中的 %2 及其编号名称（_1 至 _9999 "
                     "和进程号）均已被占用")
          .arg(p.parent().text(), p.name())
          .toStdString());
}

} // namespace

std::optional<MediaPath> resolve_path(const MediaPath &p) {
  const fs::path abs = fs_path(p.absolute());
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(abs, ec);
  // weakly_canonical treats a dangling link as a part that does not exist yet and reports no
  // error, so the link needs a check of its own.
  if (ec || dangling_link_on_the_way(abs))
    return std::nullopt;
  return MediaPath(from_fs_path(resolved), p.flavour());
}

MediaPath build_out_name(const MediaPath &src, const MediaPath &out_dir, const QString &suffix) {
  return out_dir.joined(src.stem() + suffix);
}

namespace {

QString wanted_video_name(const MediaPath &src, const MediaPath &out_dir,
                          const QString &same_dir_suffix, const QString &force_ext) {
  // With force_ext ".mp4", a.MOV becomes a.mp4 in another folder and a.MP4 keeps its name as
  // written. In the source's own folder the suffix goes before the extension.
  if (same_folder(out_dir, src.parent()))
    return src.stem() + same_dir_suffix + force_ext;
  if (src.extension().toLower() == force_ext.toLower())
    return src.name();
  return src.stem() + force_ext;
}

} // namespace

MediaPath plan_out_video_path(const MediaPath &src, const MediaPath &out_dir,
                              const QString &same_dir_suffix, const QString &force_ext,
                              OutputClaims &claims, DiskCheck disk) {
  // Worked out before the claims are locked, so the link resolving in same_folder does not hold up
  // other threads.
  const MediaPath wanted =
      out_dir.joined(wanted_video_name(src, out_dir, same_dir_suffix, force_ext));
  return claims.claim_chosen(
      [&wanted, disk](OutputClaims::Choice &choice) { return choose_free(wanted, &choice, disk); });
}

MediaPath plan_out_audio_path(const MediaPath &plain, OutputClaims &claims, DiskCheck disk,
                              const ReplaceableTest &replaceable) {
  return claims.claim_chosen([&](OutputClaims::Choice &choice) {
    return choose_free(plain, &choice, disk, &replaceable);
  });
}

bool same_folder(const MediaPath &a, const MediaPath &b) {
  const std::optional<MediaPath> ra = resolve_path(a);
  const std::optional<MediaPath> rb = resolve_path(b);
  // Resolved paths compare by MediaPath equality, which ignores letter case on the Windows
  // flavour, unlike the text comparison below.
  if (ra && rb)
    return *ra == *rb;
  return a.absolute().lexically_folded().text() == b.absolute().lexically_folded().text();
}

MediaPath first_free_path(const MediaPath &p, OutputClaims *claims) {
  // Nothing reserves the result here: a second call returns the same path until something is
  // created there.
  if (!claims)
    return choose_free(p, nullptr);
  return claims->claim_chosen(
      [&p](OutputClaims::Choice &choice) { return choose_free(p, &choice); });
}

MediaPath suggest_sub_outdir(const MediaPath &base_dir) {
  return base_dir.joined(QStringLiteral("output"));
}

} // namespace avbatch
