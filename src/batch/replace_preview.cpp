#include "batch/replace_preview.h"

#include "batch/settings.h"
#include "media_files/natural_order.h"
#include "media_ops/audio_bed.h"
#include "media_ops/clip/media_file.h"

#include <cmath>
#include <exception>

namespace avbatch {

namespace {

QString seconds_text(double s) {
  return QString::number(s, 'f', 1);
}

} // namespace

ReplacePreview preview_replace_command(const QList<MediaPath> &videos,
                                       const QList<MediaPath> &audios, const ReplaceSettings &s,
                                       std::mt19937_64 &rng, DiskCheck disk) {
  ReplacePreview preview;
  preview.jobs = plan_replace_command(videos, audios, s, rng, disk);
  preview.fade_out_sec = read_replace_options(s).fade_out_sec;
  preview.left_out = videos_left_out(sorted_by_name(videos), preview.jobs);
  return preview;
}

QString bed_text(std::optional<double> video_seconds, std::optional<double> audio_seconds,
                 double fade_out_sec) {
  if (!video_seconds || !(*video_seconds > 0))
    return QStringLiteral("视频时长无法读取，将跳过");
  if (!audio_seconds)
    return QStringLiteral("音频无法读取，将出错");
  if (!(*audio_seconds > 0))
    return QStringLiteral("音频时长为零，无法循环，将出错");
  const double video = *video_seconds;
  const double audio = *audio_seconds;
  QString text;
  if (audio < video) {
    const double end = video + SINGLE_FILE_OVERHANG;
    const auto passes = static_cast<long long>(std::ceil(end / audio - 1e-9));
    text = QStringLiteral("循环 %1 遍，截至 %2 秒（音频 %3 秒）")
               .arg(passes)
               .arg(seconds_text(end), seconds_text(audio));
  } else {
    text =
        QStringLiteral("截取前 %1 秒（音频 %2 秒）").arg(seconds_text(video), seconds_text(audio));
  }
  if (fade_out_sec > NO_FADE && fade_out_sec < video)
    text += QStringLiteral("，结尾淡出 %1 秒").arg(QString::number(fade_out_sec));
  else
    text += QStringLiteral("，不淡出");
  return text;
}

std::optional<double> video_seconds(const MediaPath &video) {
  try {
    return clip::open_video(video.qt_text()).duration();
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::optional<double> audio_seconds(const MediaPath &audio) {
  try {
    return clip::open_audio(audio.qt_text())->duration();
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

} // namespace avbatch
