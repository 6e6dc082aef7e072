#include "media_ops/extract_audio.h"

#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_files/path_intake.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"

namespace avbatch {

QString extract_audio_one(const MediaPath &video_path, const MediaPath &out_dir, const QString &fmt,
                          const QString &bitrate, std::optional<int> samplerate,
                          OutputClaims *claims) {
  const QString format = fmt.toLower();
  safe_mkdir(out_dir);
  MediaPath out_path = build_out_name(video_path, out_dir, "." + format);
  if (claims)
    out_path = claim_output_name(out_path, *claims);

  const clip::VideoClip video = clip::open_video(video_path.qt_text());
  if (!video.audio())
    return QStringLiteral("跳过（无音轨）：") + video_path.name();

  clip::EncodeOptions options;
  options.sample_rate = samplerate && *samplerate != 0 ? *samplerate : 44100;
  if (format == QStringLiteral("wav"))
    options.codec = QStringLiteral("pcm_s16le");
  else
    options.bitrate = bitrate;
  clip::encode(video.audio(), out_path.qt_text(), options);
  return QStringLiteral("提取完成：") + out_path.name();
}

} // namespace avbatch
