#include "media_ops/audio_bed.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/media_file.h"

#include <QStringList>

#include <stdexcept>
#include <vector>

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

clip::ClipPtr audio_bed(const QList<MediaPath> &audio_paths, double duration) {
  if (audio_paths.isEmpty())
    throw std::runtime_error("未选择音频文件。");

  // Clips hold no open file between reads; any already opened are released
  // by the vector when a later one fails.
  std::vector<clip::ClipPtr> clips;
  clips.reserve(audio_paths.size());
  for (const MediaPath &p : audio_paths)
    clips.push_back(clip::open_audio(p.qt_text()));

  if (clips.size() == 1) {
    clip::ClipPtr only = clips.front();
    if (only->duration() < duration)
      return clip::loop(only, duration + SINGLE_FILE_OVERHANG);
    return clip::cut(only, duration);
  }

  clip::ClipPtr sequence = clip::join(clips);
  const double total = sequence->duration();
  if (total >= duration)
    return total > duration ? clip::cut(sequence, duration) : sequence;
  // Repeating a sequence that lasts no time would never reach the target.
  if (!(total > 0))
    fail_silent_sequence(audio_paths);
  // The sequence again and again, the last pass cut at the target: the same
  // as joining whole passes and cutting, but one clip however many passes,
  // and each pass runs to the files' real end.
  return clip::loop(sequence, duration);
}

} // namespace avbatch
