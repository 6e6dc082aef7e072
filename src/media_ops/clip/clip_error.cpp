/*
 * Turns FFmpeg and system error codes into Chinese text for messages. Both kinds end in the same
 * errno table: an AVERROR that wraps an errno value is negated first, and a std::error_code is
 * first mapped to its portable condition. The reason found is then joined with the library's own
 * text, so a code the tables do not know still yields a usable message.
 */
#include "media_ops/clip/clip_error.h"

#include <QDir>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace avbatch::clip {

namespace {

// The Chinese reason for an errno value, or an empty text when it is none of
// the common ones.
QString errno_reason(int code) {
  switch (code) {
  case ENOENT:
  case ENOTDIR:
    return QStringLiteral("文件不存在");
  case EACCES:
  case EPERM:
    return QStringLiteral("没有访问权限");
  case EROFS:
    return QStringLiteral("所在位置只读，不能写入");
  case ENOSPC:
#ifdef EDQUOT
  // A used-up quota reads like a full disk; the guard is needed because not every platform defines
  // EDQUOT.
  case EDQUOT:
#endif
    return QStringLiteral("磁盘空间已满");
  case EISDIR:
    return QStringLiteral("这是文件夹，不是文件");
  case ENAMETOOLONG:
    return QStringLiteral("文件名过长");
  case EIO:
    return QStringLiteral("读写设备出错");
  case EINVAL:
    return QStringLiteral("参数无效");
  default:
    return {};
  }
}

QString libav_reason(int error) {
  switch (error) {
  case AVERROR_INVALIDDATA:
  case AVERROR_EOF:
  case AVERROR_DEMUXER_NOT_FOUND:
    return QStringLiteral("不是媒体文件，或文件已损坏");
  case AVERROR_STREAM_NOT_FOUND:
    return QStringLiteral("文件中没有音频或视频流");
  case AVERROR_DECODER_NOT_FOUND:
  case AVERROR_ENCODER_NOT_FOUND:
  case AVERROR_PATCHWELCOME:
    return QStringLiteral("不支持此编码格式");
  case AVERROR_EXIT:
    return QStringLiteral("程序正在退出，已中止");
  // FFmpeg's tagged codes lie far below -4096, so the range test keeps an unlisted one out of the
  // errno table and leaves its reason empty.
  default:
    // AVERROR(e) is -e for every errno value e.
    return error < 0 && error > -4096 ? errno_reason(-error) : QString();
  }
}

// An empty reason is how the lookups report an unknown code; it becomes a general failure text
// here.
QString with_own_text(const QString &reason, const QString &own) {
  return (reason.isEmpty() ? QStringLiteral("处理失败") : reason) + QStringLiteral("（") + own +
         QStringLiteral("）");
}

} // namespace

ClipError::ClipError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString av_error_text(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_make_error_string(text, sizeof text, error);
  return QString::fromUtf8(text);
}

QString av_error_reason(int error) {
  return with_own_text(libav_reason(error), av_error_text(error));
}

QString system_error_reason(const std::error_code &error) {
  // The raw value may be a platform code rather than an errno value, so it is translated first.
  // The category check below then stops an untranslated number from being read as errno.
  const std::error_condition condition = error.default_error_condition();
  const QString reason =
      condition.category() == std::generic_category() ? errno_reason(condition.value()) : QString();
  return with_own_text(reason, QString::fromLocal8Bit(error.message()));
}

QString quoted_path(const QString &path) {
  return QStringLiteral("“%1”").arg(QDir::toNativeSeparators(path));
}

} // namespace avbatch::clip
