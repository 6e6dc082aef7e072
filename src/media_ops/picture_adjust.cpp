#include "media_ops/picture_adjust.h"

#include "media_ops/clip/clip_error.h"

namespace avbatch {

QStringList PictureAdjust::args() const {
  QStringList a;
  if (scale_to_even)
    a << "-vf"
      << "scale=trunc(iw/2)*2:trunc(ih/2)*2";
  // -vsync rather than -fps_mode: every ffmpeg the program accepts knows it.
  // The encoder counts time in the source's own time base: in one guessed
  // from the frame rate, frames of the faster part fall on one tick and
  // all but one of them would be dropped.
  if (keep_timestamps)
    a << "-vsync"
      << "vfr"
      << "-enc_time_base"
      << "-1";
  if (tag_hvc1)
    a << "-tag:v"
      << "hvc1";
  return a;
}

QStringList video_codec_args(bool compat) {
  if (compat)
    return {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"};
  return {"-c:v", "copy"};
}

PictureAdjust picture_adjust(const clip::VideoInfo &info, bool compat) {
  PictureAdjust adjust;
  if (!info.has_video)
    return adjust;
  if (compat) {
    adjust.scale_to_even = info.width % 2 != 0 || info.height % 2 != 0;
    adjust.keep_timestamps = info.variable_frame_rate;
  } else {
    adjust.tag_hvc1 = info.codec_name == QStringLiteral("hevc");
  }
  return adjust;
}

clip::VideoInfo picture_of(const MediaPath &video_path) {
  try {
    return clip::probe_video(video_path.qt_text());
  } catch (const clip::NotMediaError &) {
    throw;
  } catch (const clip::ClipError &) {
    return {};
  }
}

std::optional<QString> fidelity_refusal(const clip::VideoInfo &info) {
  if (!info.has_video || info.mp4_can_hold)
    return std::nullopt;
  return QStringLiteral("此视频编码（%1）不能原样放入 MP4").arg(info.codec_name);
}

} // namespace avbatch
