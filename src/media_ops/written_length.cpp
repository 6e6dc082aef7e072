/*
 * Judges a written file by the lengths of its streams. Both public functions reduce their input to
 * two sets of lengths, output and source, and fault_of picks the pairs that compare checks. An
 * output that cannot be opened is a fault, while a source that cannot be measured just drops the
 * length comparison.
 */
#include "media_ops/written_length.h"

#include "media_ops/clip/media_file.h"

#include <cmath>
#include <exception>

namespace avbatch {

namespace {

QString seconds(double s) {
  return QString::number(s, 'f', 1);
}

// A missing output stream is a fault even when there is no length to hold it against. The
// tolerance itself still passes: for a wanted 4.0 s, 3.5 s is accepted and 3.4 s is not.
std::optional<QString> compare(const QString &what, const std::optional<double> &written,
                               const std::optional<double> &wanted) {
  if (!written)
    return QStringLiteral("输出文件没有%1").arg(what);
  if (wanted && std::abs(*written - *wanted) > LENGTH_TOLERANCE)
    return QStringLiteral("输出文件的%1长 %2 秒，与源文件的 %3 秒不符")
        .arg(what, seconds(*written), seconds(*wanted));
  return std::nullopt;
}

// `out` and `src` as measured; an output that cannot be opened has no `out`.
std::optional<QString> fault_of(const std::optional<clip::StreamLengths> &out,
                                const clip::StreamLengths &src, WrittenStreams streams) {
  if (!out)
    return QStringLiteral("输出文件无法作为媒体文件打开");
  const QString sound = QStringLiteral("音频");
  const QString picture = QStringLiteral("画面");
  switch (streams) {
  case WrittenStreams::Sound:
    return compare(sound, out->sound, src.sound);
  case WrittenStreams::Picture:
    return compare(picture, out->picture, src.picture);
  case WrittenStreams::PictureAndSound:
    if (std::optional<QString> fault = compare(picture, out->picture, src.picture))
      return fault;
    // The sound is held against the source's picture, not its sound: for a 10 s picture with 8 s
    // of sound, the new sound must last 9.5 to 10.5 s.
    return compare(sound, out->sound, src.picture);
  }
  return std::nullopt;
}

std::optional<clip::StreamLengths> measured(const MediaPath &output) {
  try {
    return clip::measure_streams(output.qt_text());
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

} // namespace

std::optional<QString> written_length_fault(const MediaPath &output, const MediaPath &source,
                                            WrittenStreams streams,
                                            std::optional<int> source_track) {
  const std::optional<clip::StreamLengths> out = measured(output);
  clip::StreamLengths src;
  // Without a readable output fault_of returns before it looks at src, so the source is not
  // opened.
  if (out)
    try {
      src = clip::measure_streams(source.qt_text(), source_track);
    } catch (const std::exception &) {
      // The source was read by the job; a second look that fails measures
      // nothing against it.
    }
  return fault_of(out, src, streams);
}

std::optional<QString> written_length_fault(const MediaPath &output, double wanted,
                                            WrittenStreams streams) {
  // Both lengths get the same value, so whichever stream fault_of picks is compared with `wanted`.
  const clip::StreamLengths src{wanted, wanted};
  return fault_of(measured(output), src, streams);
}

} // namespace avbatch
