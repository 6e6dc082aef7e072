#pragma once

#include <QString>

#include <stdexcept>

namespace avbatch::clip {

// The one failure of the clip layer. what() is UTF-8 Chinese text that names
// the file concerned and, where FFmpeg's libraries refused, their own reason.
class ClipError : public std::runtime_error {
public:
  explicit ClipError(const QString &message);
};

// FFmpeg's own text for an AVERROR code.
QString av_error_text(int error);

// A path as it should appear in a message: native separators, in quotes.
QString quoted_path(const QString &path);

} // namespace avbatch::clip
