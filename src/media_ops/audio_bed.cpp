/*
 * Turns a list of audio files into one clip fitted to a wanted length: the files are opened and
 * measured, the layout is computed from the lengths alone, and rendering then applies it to the
 * clips.
 */
#include "media_ops/audio_bed.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/media_file.h"

#include <QStringList>

#include <stdexcept>

namespace avbatch {

namespace {

[[noreturn]] void fail_silent_sequence(const QList<MediaPath> &audio_paths) {
  QStringList names;
  for (const MediaPath &p : audio_paths)
    names << clip::quoted_path(p.text());
  throw std::runtime_error(QStringLiteral("所选音频%1的总时长为零，无法循环铺满视频时长。")
                               .arg(names.join(QStringLiteral("、")))
                               .toStdString());
}

} // namespace

BedFiles open_bed_files(const QList<MediaPath> &audio_paths) {
  // Clips hold no open file between reads; any already opened are released
  // by the vector when a later one fails.
  BedFiles files;
  files.clips.reserve(audio_paths.size());
  for (const MediaPath &p : audio_paths) {
    files.clips.push_back(clip::open_audio(p.qt_text()));
    // Both vectors share one index, by which the layout's pieces pick their clip.
    files.lengths.push_back(files.clips.back()->duration());
  }
  return files;
}

clip::ClipPtr fitted_bed(const QList<MediaPath> &audio_paths, double duration,
                         const clip::BedRules &rules) {
  if (audio_paths.isEmpty())
    throw std::runtime_error("未选择音频文件。");
  const BedFiles files = open_bed_files(audio_paths);
  const clip::BedLayout layout = clip::lay_out_bed(files.lengths, duration, rules);
  // Caught here, where the paths are known, so the message can name the files; a single silent
  // file goes on to render_bed and fails in its loop call.
  if (layout.problem == clip::BedProblem::SilentSequence)
    fail_silent_sequence(audio_paths);
  return clip::render_bed(layout, files.clips);
}

clip::ClipPtr audio_bed(const QList<MediaPath> &audio_paths, double duration) {
  return fitted_bed(audio_paths, duration, {});
}

} // namespace avbatch
