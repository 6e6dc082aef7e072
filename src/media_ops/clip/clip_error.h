#pragma once

#include <QString>

#include <stdexcept>
#include <system_error>

namespace avbatch::clip {

// The one failure of the clip layer. what() is UTF-8 Chinese text that names
// the file concerned and says why in Chinese, with the libraries' own reason
// after it in brackets where they gave one.
class ClipError : public std::runtime_error {
public:
  explicit ClipError(const QString &message);
};

// A file under a media name whose content is something else that the layer
// never reads as media: a playlist, a script, a format none of the accepted
// extensions stands for.
class NotMediaError : public ClipError {
public:
  using ClipError::ClipError;
};

// FFmpeg's own text for an AVERROR code.
QString av_error_text(int error);

// Why an AVERROR code failed, for a message: a Chinese reason for the common
// causes (not a media file or damaged, no such file, no permission, no
// stream, unsupported codec, disk full, ...), then FFmpeg's own text in
// brackets: "不是媒体文件，或文件已损坏（Invalid data found when processing input）".
QString av_error_reason(int error);

// The same for a failure the system reported, such as a rename that failed.
QString system_error_reason(const std::error_code &error);

// A path as it should appear in a message: native separators, in quotes.
QString quoted_path(const QString &path);

} // namespace avbatch::clip
