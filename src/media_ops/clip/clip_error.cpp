#include "media_ops/clip/clip_error.h"

#include <QDir>

extern "C" {
#include <libavutil/error.h>
}

namespace avbatch::clip {

ClipError::ClipError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString av_error_text(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_make_error_string(text, sizeof text, error);
  return QString::fromUtf8(text);
}

QString quoted_path(const QString &path) {
  return QStringLiteral("“%1”").arg(QDir::toNativeSeparators(path));
}

} // namespace avbatch::clip
