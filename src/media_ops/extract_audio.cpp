#include "media_ops/extract_audio.h"

#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_files/path_intake.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/output_mark.h"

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

OutputTarget plan_extract_target(const MediaPath &video_path, const MediaPath &plain,
                                 const std::shared_ptr<OutputClaims> &claims, DiskCheck disk) {
  const ReplaceableTest own_result = [video_path](const MediaPath &file) {
    return carries_mark_of(file, video_path);
  };
  const MediaPath name = plan_out_audio_path(plain, *claims, disk, own_result);
  return OutputTarget{name, disk == DiskCheck::AsIfEmpty ? OnTaken::Keep : OnTaken::Replace, claims,
                      own_result};
}

QString extract_audio_one(const MediaPath &video_path, const MediaPath &out_dir, const QString &fmt,
                          const QString &bitrate, std::optional<int> samplerate,
                          OutputClaims *claims) {
  const MediaPath plain = build_out_name(video_path, out_dir, "." + fmt.toLower());
  const std::shared_ptr<OutputClaims> shared =
      claims ? std::shared_ptr<OutputClaims>(claims, [](OutputClaims *) {})
             : std::make_shared<OutputClaims>();
  return extract_audio_one(video_path, plan_extract_target(video_path, plain, shared), fmt, bitrate,
                           samplerate);
}

QString extract_audio_one(const MediaPath &video_path, const OutputTarget &target,
                          const QString &fmt, const QString &bitrate,
                          std::optional<int> samplerate) {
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
  options.source_mark = source_mark(video_path);
  options.shown_path = target.path.qt_text();
  TempOutput temp(target);
  clip::encode_in_place(video.audio(), temp.path().qt_text(), options);
  const std::optional<MediaPath> written = temp.commit();
  if (!written)
    return skipped_taken_text(video_path, target.path);
  return QStringLiteral("提取完成：") + written->name();
}

} // namespace avbatch
