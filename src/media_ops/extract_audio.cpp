/*
 * Plans and runs the job that takes the sound out of one video. plan_extract_target chooses the
 * output name; extract_audio_one later either copies the packets through copy_sound or encodes
 * them. Both ways write to a TempOutput, check the length of the written file and only then commit
 * it to its final name. Foreseen outcomes such as a missing track or a taken name come back as a
 * JobResult. The bitrate functions read the user's text for the encoder and check it against the
 * MP3 rates.
 */
#include "media_ops/extract_audio.h"

#include "media_files/path_intake.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/stream_copy.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/job_fingerprint.h"
#include "media_ops/kept_tags.h"
#include "media_ops/process_runner.h"
#include "media_ops/result_mark.h"
#include "media_ops/sound_bed.h"
#include "media_ops/tool_outcome.h"
#include "media_ops/tool_texts.h"
#include "media_ops/written_length.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace avbatch {

QString encoder_bitrate(const QString &text) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return t; // the encoder's own default
  // No sign or exponent is accepted, so "-5" and "1e5" do not match; "1.5M" gives the captures
  // "1.5" and "M".
  static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)([kKmM]?)$"));
  const QRegularExpressionMatch m = form.match(t);
  // A text that does not match gets 0, so the single test below refuses it together with a real
  // zero such as "0k".
  const double value = m.hasMatch() ? m.captured(1).toDouble() : 0;
  if (!(value > 0))
    throw InvalidBitrate(QStringLiteral("比特率“%1”无效：").arg(t).toStdString());
  // Nobody means 192 bit/s: a bare number below 1000 is in kbit/s.
  if (m.captured(2).isEmpty() && value < 1000)
    return t + u'k';
  return t;
}

QList<int> mp3_bitrates(int sample_rate) {
  if (sample_rate >= 32000)
    return {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  return {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
}

std::optional<QString> mp3_bitrate_problem(const QString &text, int sample_rate) {
  const QList<int> taken = mp3_bitrates(sample_rate);
  QStringList names;
  for (int kbit : taken)
    names << QString::number(kbit) + u'k';
  const QString problem = QStringLiteral("应为 MP3 可用的比特率：") + names.join(u'、');
  QString form;
  try {
    // Going through encoder_bitrate makes a bare number mean the same here as in the job: "192" is
    // checked as "192k".
    form = encoder_bitrate(text);
  } catch (const InvalidBitrate &) {
    return problem;
  }
  if (form.isEmpty())
    return std::nullopt;
  const QChar unit = form.back().toLower();
  const double number = (unit.isLetter() ? form.chopped(1) : form).toDouble();
  // Everything is brought to bit/s and then to kbit/s: "128000" gives 128, which is in both
  // tables, and "1.5M" gives 1500, which is in neither.
  const double bits = number * (unit == u'k' ? 1e3 : unit == u'm' ? 1e6 : 1);
  const double kbit = bits / 1000;
  // The test for a whole number comes before the cast, which would otherwise cut "192.5k" down to
  // 192 and accept it.
  if (kbit == std::floor(kbit) && taken.contains(int(kbit)))
    return std::nullopt;
  return problem;
}

OutputTarget plan_extract_target(const MediaPath &video_path, const MediaPath &plain,
                                 const ExtractOptions &options,
                                 const std::shared_ptr<OutputClaims> &claims, DiskCheck disk) {
  // The fingerprint is read only when a file stands under a name, and once.
  auto fingerprint = std::make_shared<std::optional<QString>>();
  // The captures are copies, so the test does not depend on this call's arguments. The fingerprint
  // sits behind a shared pointer so that copies of the test share one value, and so that the
  // lambda can fill it although its own captures are const.
  const ReplaceableTest own_result = [video_path, options, fingerprint](const MediaPath &file) {
    if (!*fingerprint)
      *fingerprint = job_fingerprint(ExtractSpec{video_path, {}, options});
    return is_finished_result(file, **fingerprint);
  };
  const MediaPath name = plan_out_audio_path(plain, *claims, disk, own_result);
  // With AsIfEmpty the disk was not consulted for the name, so a file found there later is left
  // alone and the job skips. Otherwise the job may replace a file, but only its own earlier
  // result.
  return OutputTarget{
      name, disk == DiskCheck::AsIfEmpty ? ExistingOutput::Skip : ExistingOutput::ReplaceOwnResult,
      claims};
}

namespace {

QString failed_text(const MediaPath &video_path, const QString &reason) {
  return QStringLiteral("出错：") + reason + QStringLiteral("：") + video_path.name();
}

// An extraction that copies the sound as it is: the source is read once,
// for its track, its tags, the copy and the length the copy must reach.
JobResult copy_sound(const MediaPath &video_path, const OutputTarget &target,
                     const ExtractOptions &options) {
  clip::SoundCopy source(video_path.qt_text(), options.track);
  if (!source.track())
    return JobResult::skipped(SkipReason::NoAudioTrack,
                              QStringLiteral("跳过（无音轨）：") + video_path.name());
  const QString extension = target.path.extension().toLower();
  const QString codec = source.track()->codec;
  // Checked before the TempOutput exists, so a codec the container cannot hold fails the job with
  // nothing written.
  if (!clip::container_takes(extension, codec))
    return JobResult::failed(FailReason::SoundNotCopyable,
                             QStringLiteral("提取失败（原样复制出错）：") + video_path.name() +
                                 QStringLiteral("\n原因：%1 编码的音频无法原样放入 %2 文件，"
                                                "请改用 mp3、wav 或 flac 格式提取")
                                     .arg(codec, extension));
  QList<std::pair<QString, QString>> tags = extracted_tags(source.source(), options.keep_location);
  // The mark is made for the final path, not the temporary one the tags are first written to. An
  // empty fingerprint means the file gets no mark.
  if (!target.fingerprint.isEmpty())
    tags += mark_tags(target.path, target.fingerprint);
  TempOutput temp(target);
  const double copied = source.write(temp.path().qt_text(), target.path.qt_text(), tags);
  // The length check has to come before the commit, or a cut-off file would appear under the
  // output's name.
  if (const std::optional<QString> fault =
          written_length_fault(temp.path(), copied, WrittenStreams::Sound))
    return JobResult::failed(FailReason::OutputIncomplete, failed_text(video_path, *fault));
  const std::optional<MediaPath> written = temp.commit();
  // No path back from the commit means that the name was taken in the meantime; this is reported
  // as a skip, not as a failure.
  if (!written)
    return JobResult::skipped(SkipReason::OutputTaken, skipped_taken_text(video_path, target.path));
  return JobResult::done(*written, QStringLiteral("提取完成：") + written->name() +
                                       dated_like_source(*written, video_path, options.keep_dates));
}

} // namespace

JobResult extract_audio_one(const MediaPath &video_path, const OutputTarget &planned,
                            const ExtractOptions &options) {
  OutputTarget target = planned;
  // Runs before the folder is made and the video is opened, so a skipped job costs little and
  // leaves no empty folder behind.
  if (std::optional<JobResult> skipped = skip_at_start(video_path, target))
    return *skipped;
  ensure_name_fits(target.path);
  safe_mkdir(target.path.parent());
  // Copying branches off before any encoder setting is made, so the sample rate, bitrate and
  // loudness in the options have no effect on it.
  if (options.format == AudioFormat::Copy)
    return copy_sound(video_path, target, options);

  const clip::VideoClip video = clip::open_video(video_path.qt_text(), options.track);
  if (!video.audio())
    return JobResult::skipped(SkipReason::NoAudioTrack,
                              QStringLiteral("跳过（无音轨）：") + video_path.name());

  clip::EncodeOptions encoding;
  // Stands for every encoded format except the speech form, which overwrites it below.
  encoding.sample_rate = options.sample_rate;
  if (options.format == AudioFormat::Wav)
    encoding.codec = QStringLiteral("pcm_s16le");
  else if (options.format == AudioFormat::AsrWav) {
    encoding.codec = QStringLiteral("pcm_s16le");
    encoding.sample_rate = ASR_SAMPLE_RATE;
    encoding.channels = 1;
  } else if (options.format == AudioFormat::Flac)
    encoding.codec = QStringLiteral("flac");
  else {
    // Only this last branch reads the bitrate, so a bad text left in the options cannot fail a WAV
    // or FLAC job. The exception becomes a failed result here so that the advice on the form can
    // go with it.
    try {
      encoding.bitrate = encoder_bitrate(options.bitrate);
    } catch (const InvalidBitrate &e) {
      return JobResult::failed(FailReason::BadBitrate,
                               QStringLiteral("出错：") + QString::fromUtf8(e.what()),
                               Advice::BitrateForm);
    }
  }
  encoding.tags = extracted_tags(video.picture(), options.keep_location);
  if (!target.fingerprint.isEmpty())
    encoding.tags += mark_tags(target.path, target.fingerprint);
  // The encoder writes to a temporary name; this gives it the output's own name to show in
  // messages.
  encoding.shown_path = target.path.qt_text();
  TempOutput temp(target);
  // Stays empty when no loudness is asked for; the warning is then left out, and the result
  // carries no loudness even if measuring was requested.
  std::optional<clip::Loudness> reached; // measured in the file written
  if (options.loudness_lufs)
    reached = clip::encode_at_loudness(video.audio(), *options.loudness_lufs, temp.path().qt_text(),
                                       encoding);
  else
    clip::encode_in_place(video.audio(), temp.path().qt_text(), encoding);
  // copy_sound compares with the length it has just copied; here the measure is the source video's
  // sound, so the same track must be named again.
  if (const std::optional<QString> fault =
          written_length_fault(temp.path(), video_path, WrittenStreams::Sound, options.track))
    return JobResult::failed(FailReason::OutputIncomplete, failed_text(video_path, *fault));
  const std::optional<MediaPath> written = temp.commit();
  if (!written)
    return JobResult::skipped(SkipReason::OutputTaken, skipped_taken_text(video_path, target.path));
  // The dates are set on `*written`, the file under its final name, so this can only follow the
  // commit.
  JobResult result = JobResult::done(
      *written, QStringLiteral("提取完成：") + written->name() +
                    (reached ? loudness_warning(*reached, options.loudness_lufs) : QString()) +
                    dated_like_source(*written, video_path, options.keep_dates));
  if (options.measure_loudness)
    result.loudness = reached;
  return result;
}

} // namespace avbatch
