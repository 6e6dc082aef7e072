#include "media_ops/extract_audio.h"

#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_files/path_intake.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/sound_bed.h"

#include <QRegularExpression>

#include <stdexcept>

namespace avbatch {

QString encoder_bitrate(const QString &text) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return t; // the encoder's own default
  static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)([kKmM]?)$"));
  const QRegularExpressionMatch m = form.match(t);
  const double value = m.hasMatch() ? m.captured(1).toDouble() : 0;
  if (!(value > 0))
    throw std::runtime_error(
        QStringLiteral("比特率“%1”无效：请在「比特率：」中填写如 128k、192k、320k 的值。")
            .arg(t)
            .toStdString());
  // Nobody means 192 bit/s: a bare number below 1000 is in kbit/s.
  if (m.captured(2).isEmpty() && value < 1000)
    return t + u'k';
  return t;
}

QString skipped_taken_text(const MediaPath &video_path, const MediaPath &output) {
  return QStringLiteral("跳过（输出文件 %1 已存在）：").arg(output.name()) + video_path.name();
}

QString extract_audio_one(const MediaPath &video_path, const MediaPath &out_dir, const QString &fmt,
                          const QString &bitrate, std::optional<int> samplerate,
                          OutputClaims *claims) {
  const MediaPath plain = build_out_name(video_path, out_dir, "." + fmt.toLower());
  OutputTarget target{plain, OnTaken::Replace, nullptr};
  if (claims) {
    target = borrowed_target(claim_output_name(plain, *claims), claims);
    if (target.path == plain)
      target.on_taken = OnTaken::Replace;
  }
  return extract_audio_one(video_path, target, fmt, bitrate, samplerate);
}

QString extract_audio_one(const MediaPath &video_path, const OutputTarget &target,
                          const QString &fmt, const QString &bitrate, std::optional<int> samplerate,
                          std::optional<double> loudness_lufs,
                          std::optional<clip::Loudness> *measured) {
  const QString format = fmt.toLower();
  if (target.on_taken == OnTaken::Keep && output_name_taken(target.path))
    return skipped_taken_text(video_path, target.path);
  ensure_name_fits(target.path);
  safe_mkdir(target.path.parent());

  const clip::VideoClip video = clip::open_video(video_path.qt_text());
  if (!video.audio())
    return QStringLiteral("跳过（无音轨）：") + video_path.name();

  clip::EncodeOptions options;
  options.sample_rate = samplerate && *samplerate != 0 ? *samplerate : 44100;
  if (format == QStringLiteral("wav"))
    options.codec = QStringLiteral("pcm_s16le");
  else
    options.bitrate = encoder_bitrate(bitrate);
  clip::ClipPtr sound = video.audio();
  if (loudness_lufs)
    sound = clip::normalize_loudness(sound, *loudness_lufs);
  TempOutput temp(target);
  clip::encode_in_place(sound, temp.path().qt_text(), options);
  const std::optional<MediaPath> written = temp.commit();
  if (!written)
    return skipped_taken_text(video_path, target.path);
  if (measured && loudness_lufs)
    *measured = loudness_if_readable(*written);
  return QStringLiteral("提取完成：") + written->name();
}

} // namespace avbatch
