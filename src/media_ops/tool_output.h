#pragma once

// What the process runner makes of a tool's output streams while the tool
// runs: a bounded part of each stream to show (a tool may print gigabytes),
// and, from ffmpeg's status lines, whether its work still moves on.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace avbatch {

// How much of a stream is kept: its beginning and its end. The log shows the
// end (the error comes last); the beginning says what the tool was run as.
inline constexpr qsizetype KEPT_HEAD_BYTES = 64 * 1024;
inline constexpr qsizetype KEPT_TAIL_BYTES = 64 * 1024;

// One output stream of a tool as it arrives: everything when it stays
// within KEPT_HEAD_BYTES + KEPT_TAIL_BYTES, else its first and last bytes
// and a count of those left out. Memory stays bounded however much the tool
// writes.
class KeptOutput {
public:
  void append(QByteArrayView bytes);

  // Every byte the tool wrote, kept or not.
  qint64 total() const { return total_; }
  // The bytes left out between the head and the tail.

  // The text: decoded by tool_output_text, line ends folded to LF. Where
  // bytes were left out, the head ends and the tail begins on a whole line,
  // with a line between them that says how much is missing.
  QString text() const;

private:
  QByteArray head_;
  QByteArray tail_;
  qint64 total_ = 0;
};

// The line between the head and the tail of a stream that was cut.
QString left_out_line(qint64 bytes);

// Reads ffmpeg's status lines ("frame=… time=00:01:02.50 bitrate=…", each
// ended by a CR) as the error stream arrives, and tells whether the media
// time it reports has gone past its furthest point: the one sign of progress
// that a stuck tool cannot fake by keeping busy or writing now and then.
class MediaProgress {
public:
  void take(QByteArrayView bytes);

  // Whether the media time went past its furthest point since the last call.
  bool advanced();

  // Whether the tool said it is rewriting its finished output (the MP4
  // muxer moving its index to the front of the file): from then on it
  // reports no media time, though the work goes on.
  bool finishing() const { return finishing_; }

private:
  void take_line(QByteArrayView line);

  QByteArray line_;
  bool line_too_long_ = false;
  std::optional<qint64> furthest_ms_;
  bool advanced_ = false;
  bool finishing_ = false;
};

// The media time of one of ffmpeg's status lines in milliseconds, or
// nothing when the line has none ("time=N/A", or no "time=" field).
std::optional<qint64> status_line_time_ms(QByteArrayView line);

// A tool's output as text: UTF-8 when the bytes are valid UTF-8 (ffmpeg
// writes file names in UTF-8 on every platform), else decoded as a whole by
// `fallback`, the system's encoding unless given (GBK on a Chinese Windows).
QString tool_output_text(const QByteArray &bytes,
                         QStringDecoder fallback = QStringDecoder(QStringDecoder::System));

// Folds CR LF and lone CR to LF.
QString lf_line_ends(QString text);

} // namespace avbatch
