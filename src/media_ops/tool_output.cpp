#include "media_ops/tool_output.h"

#include <algorithm>
#include <utility>

namespace avbatch {

namespace {

// Longer lines are no status lines; the rest of such a line is skipped
// rather than collected.
constexpr qsizetype LONGEST_STATUS_LINE = 4096;

bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}

// Reads the digits at `at`, moving past them; nothing when there are none.
std::optional<qint64> read_number(QByteArrayView text, qsizetype &at) {
  const qsizetype start = at;
  qint64 value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 12)
    value = value * 10 + (text[at++] - '0');
  if (at == start)
    return std::nullopt;
  return value;
}

} // namespace

void KeptOutput::append(QByteArrayView bytes) {
  total_ += bytes.size();
  const qsizetype to_head = std::min(KEPT_HEAD_BYTES - head_.size(), bytes.size());
  if (to_head > 0) {
    head_.append(bytes.first(to_head));
    bytes = bytes.sliced(to_head);
  }
  // The tail keeps one byte more than it shows, which tells whether it
  // begins on a whole line. It is trimmed once it holds twice what is kept,
  // so each byte is moved at most once more.
  if (bytes.size() > KEPT_TAIL_BYTES) {
    tail_ = bytes.last(KEPT_TAIL_BYTES + 1).toByteArray();
    return;
  }
  tail_.append(bytes);
  if (tail_.size() > 2 * KEPT_TAIL_BYTES)
    tail_.remove(0, tail_.size() - (KEPT_TAIL_BYTES + 1));
}

QString KeptOutput::text() const {
  QByteArrayView tail(tail_);
  bool tail_whole = true;
  if (tail.size() > KEPT_TAIL_BYTES) {
    tail_whole = is_line_end(tail[tail.size() - KEPT_TAIL_BYTES - 1]);
    tail = tail.last(KEPT_TAIL_BYTES);
  }
  if (total_ == head_.size() + tail.size())
    return lf_line_ends(tool_output_text(head_ + tail.toByteArray()));

  // Cut to whole lines on both sides of the gap.
  QByteArrayView head(head_);
  const auto last_end = std::find_if(head.rbegin(), head.rend(), is_line_end);
  if (last_end != head.rend())
    head = head.first(head.rend() - last_end);
  const auto first_end = std::find_if(tail.begin(), tail.end(), is_line_end);
  if (!tail_whole && first_end != tail.end())
    tail = tail.sliced(first_end - tail.begin() + 1);
  QString text = lf_line_ends(tool_output_text(head.toByteArray()));
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
    text += QLatin1Char('\n');
  const qint64 missing = total_ - head.size() - tail.size();
  return text + left_out_line(missing) + QLatin1Char('\n') +
         lf_line_ends(tool_output_text(tail.toByteArray()));
}

QString left_out_line(qint64 bytes) {
  return QStringLiteral("……（此处略去 %1 字节的输出）……").arg(bytes);
}

void MediaProgress::take(QByteArrayView bytes) {
  while (!bytes.isEmpty()) {
    const auto end = std::find_if(bytes.begin(), bytes.end(), is_line_end);
    const QByteArrayView part = bytes.first(end - bytes.begin());
    if (line_.size() + part.size() > LONGEST_STATUS_LINE)
      line_too_long_ = true;
    else
      line_.append(part);
    if (end == bytes.end())
      return;
    if (!line_too_long_)
      take_line(line_);
    line_.clear();
    line_too_long_ = false;
    bytes = bytes.sliced(part.size() + 1);
  }
}

void MediaProgress::take_line(QByteArrayView line) {
  if (const std::optional<qint64> ms = status_line_time_ms(line)) {
    if (!furthest_ms_ || *ms > *furthest_ms_) {
      furthest_ms_ = ms;
      advanced_ = true;
    }
    return;
  }
  // The MP4 muxer's own line ("[mp4 @ 0x…] Starting second pass: moving the
  // moov atom to the beginning of the file"). Only the tool's own lines
  // begin with "[": what it lists of a file (names, tags) is indented.
  if (line.startsWith('[') && line.indexOf(QByteArrayView("] Starting second pass:")) > 0)
    finishing_ = true;
}

bool MediaProgress::advanced() {
  return std::exchange(advanced_, false);
}

std::optional<qint64> status_line_time_ms(QByteArrayView line) {
  // "frame=  250 fps=… time=00:00:10.00 bitrate=…"; a file without a
  // picture gives "size=…" first.
  if (!line.startsWith("frame=") && !line.startsWith("size="))
    return std::nullopt;
  qsizetype at = line.indexOf(QByteArrayView(" time="));
  if (at < 0)
    return std::nullopt;
  at += 6;
  const bool negative = at < line.size() && line[at] == '-';
  if (negative)
    ++at;
  qint64 fields[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && (at >= line.size() || line[at++] != ':'))
      return std::nullopt;
    const std::optional<qint64> n = read_number(line, at);
    if (!n)
      return std::nullopt;
    fields[i] = *n;
  }
  qint64 ms = ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * 1000;
  if (at < line.size() && line[at] == '.') {
    ++at;
    qint64 scale = 100;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, scale /= 10)
      ms += (line[at] - '0') * scale;
  }
  return negative ? -ms : ms;
}

QString tool_output_text(const QByteArray &bytes, QStringDecoder fallback) {
  // Stateless: a sequence cut off at the end counts as invalid instead of
  // being kept for a next call that never comes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError())
    return text;
  return fallback.decode(bytes);
}

QString lf_line_ends(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

} // namespace avbatch
