#pragma once

// What the video jobs change in the tool's command for the picture at hand.
// For an ordinary picture (even size, constant rate, a codec MP4 holds as it
// is, not HEVC) nothing changes: the command stays as plain as it always was.

#include "media_files/media_path.h"
#include "media_ops/clip/video_info.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace avbatch {

struct PictureAdjust {
  // Compat mode: H.264 in yuv420p needs an even width and height, so a
  // picture of odd size is scaled down to the nearest even one.
  bool scale_to_even = false;
  // Compat mode: a picture whose rate varies keeps every frame's timestamp
  // instead of being forced to one guessed constant rate.
  bool keep_timestamps = false;
  // Fidelity mode: HEVC copied into MP4 is tagged hvc1, which every player
  // (Apple's too) accepts.
  bool tag_hvc1 = false;

  // The options these add after the video codec's, in this order.
  QStringList args() const;
};

// The video codec's options of both video jobs: "-c:v copy", or with
// `compat` H.264 (libx264, preset medium, CRF 18, yuv420p).
QStringList video_codec_args(bool compat);

PictureAdjust picture_adjust(const clip::VideoInfo &info, bool compat);

// What the video jobs know of a video's picture before they run the tool:
// nothing (has_video false) when the file cannot be read, so that the
// tool's own run reports the fault as it always did. A file that is no
// media at all (a playlist or script under a media name) throws its
// clip::NotMediaError: the job fails at once with that reason.
clip::VideoInfo picture_of(const MediaPath &video_path);

// Fidelity mode: the reason, in Chinese, why the picture cannot be copied
// into MP4 as it is ("此视频编码（wmv2）不能原样放入 MP4"), or nothing.
std::optional<QString> fidelity_refusal(const clip::VideoInfo &info);

} // namespace avbatch
