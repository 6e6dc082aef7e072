/*
 * Shows what a replace command would do before it runs: the planned jobs, the rules for laying
 * audio under each video, and the videos that got no job. The lengths are read separately and may
 * be absent, and bed_text turns them, together with a job's rules, into one Chinese sentence.
 */
#include "batch/replace_preview.h"

#include "batch/settings.h"
#include "media_files/natural_order.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/sound_bed.h"

#include <exception>

namespace avbatch {

namespace {

QString seconds_text(double s) {
  return QString::number(s, 'f', 1);
}

} // namespace

ReplacePreview preview_replace_command(const QList<MediaPath> &videos,
                                       const QList<MediaPath> &audios, const ReplaceSettings &s,
                                       std::mt19937_64 &rng, DiskCheck disk,
                                       const OutputSubfolders &tree) {
  ReplacePreview preview;
  preview.jobs = plan_replace_command(videos, audios, s, rng, disk, tree);
  preview.rules = bed_rules(read_replace_options(s));
  // Filled in the order of the jobs, so job_rules[i] belongs to jobs[i]. They can differ from
  // `rules`, as each is read from the job's own options.
  for (const PlannedJob &job : preview.jobs)
    preview.job_rules.push_back(bed_rules(std::get<ReplaceSpec>(job.spec).options));
  preview.left_out = videos_left_out(sorted_by_name(videos), preview.jobs);
  return preview;
}

QString bed_text(std::optional<double> video_seconds, std::optional<double> audio_seconds,
                 const clip::BedRules &rules) {
  // Written as !(x > 0) so that zero, negative and NaN lengths are all turned away before the
  // layout. The video is judged first, so its message wins when neither length is known.
  if (!video_seconds || !(*video_seconds > 0))
    return QStringLiteral("视频时长无法读取，将跳过");
  if (!audio_seconds)
    return QStringLiteral("音频无法读取，将出错");
  const std::vector<double> lengths{*audio_seconds};
  const clip::BedLayout layout = clip::lay_out_bed(lengths, *video_seconds, rules);
  if (layout.problem != clip::BedProblem::None)
    return QStringLiteral("音频时长为零，无法循环，将出错");
  const QString audio = seconds_text(*audio_seconds);
  QString text;
  // With a start point, the first stretch begins inside the audio, so the text depends on what
  // follows it: whole repeats, one more piece from the beginning, or nothing. An absent `to` on
  // the last piece is shown as the audio's full length.
  if (layout.start_sec > 0) {
    const QString start = seconds_text(layout.start_sec);
    if (layout.then_repeat)
      text = QStringLiteral("从第 %1 秒播至结尾，再循环 %2 遍，截至 %3 秒（音频 %4 秒）")
                 .arg(start)
                 .arg(layout.passes(lengths))
                 .arg(seconds_text(layout.end), audio);
    else if (layout.once.size() > 1)
      text = QStringLiteral("从第 %1 秒播至结尾，再从头截取 %2 秒（音频 %3 秒）")
                 .arg(start, seconds_text(layout.once.back().to.value_or(*audio_seconds)), audio);
    else
      text = QStringLiteral("从第 %1 秒起截取 %2 秒（音频 %3 秒）")
                 .arg(start, seconds_text(layout.end), audio);
  } else if (layout.then_repeat) {
    text = QStringLiteral("循环 %1 遍，截至 %2 秒（音频 %3 秒）")
               .arg(layout.passes(lengths))
               .arg(seconds_text(layout.end), audio);
  } else {
    text = QStringLiteral("截取前 %1 秒（音频 %2 秒）").arg(seconds_text(layout.end), audio);
  }
  // Fades are printed without seconds_text, which would round to one decimal: a fade of 1.25 stays
  // 1.25.
  if (layout.fade_in_sec > 0)
    text += QStringLiteral("，开头淡入 %1 秒").arg(QString::number(layout.fade_in_sec));
  if (layout.fade_out_sec > 0)
    text += QStringLiteral("，结尾淡出 %1 秒").arg(QString::number(layout.fade_out_sec));
  else
    text += QStringLiteral("，不淡出");
  return text;
}

std::optional<double> video_seconds(const MediaPath &video) {
  // Any failure to open or measure the file becomes an absent length, which bed_text words as
  // unreadable.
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
