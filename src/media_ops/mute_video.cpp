/*
 * Makes a silent copy of one video with a single ffmpeg command. mute_video_one creates a MuteJob
 * for the one call and hands control to VideoJob::run; the job's overrides supply the texts, the
 * probed picture and the command, which mute_video_command assembles.
 */
#include "media_ops/mute_video.h"

#include "media_ops/picture_adjust.h"
#include "media_ops/video_job.h"

namespace avbatch {

QStringList mute_video_command(const QString &tool, const QString &video, const QString &out,
                               bool compat, const QStringList &picture_args, const KeptTags &kept) {
  QStringList cmd{tool, "-y"};
  cmd << tool_input_args(video);
  // Since "-an" drops all audio, kept_tag_args is told there is no sound and sets no language on a
  // stream that would not exist. The output path comes last because ffmpeg applies output options
  // to the file named after them.
  cmd << video_codec_args(compat) << picture_args << "-an" << kept_tag_args(kept, false) << out;
  return cmd;
}

namespace {

class MuteJob : public VideoJob {
protected:
  Texts texts() const override {
    return {QStringLiteral("静音完成（优先保真）："), QStringLiteral("静音完成（兼容重编码）："),
            QStringLiteral("静音失败（优先保真 copy 出错）："),
            QStringLiteral("静音失败（兼容重编码出错）：")};
  }
  // A video that cannot be read is left to the tool, which reports the
  // fault in its own words.
  clip::VideoInfo look_at(const MediaPath &video_path) override { return picture_of(video_path); }
  bool output_has_sound() const override { return false; }
  QStringList command(const QString &tool, const QString &video, const QString &out, bool compat,
                      const QStringList &picture_args, const KeptTags &kept) const override {
    return mute_video_command(tool, video, out, compat, picture_args, kept);
  }
};

} // namespace

JobResult mute_video_one(const MediaPath &video_path, const OutputTarget &target,
                         const MuteOptions &options) {
  MuteJob job;
  return job.run(video_path, target, options.mode, options.keep_dates);
}

} // namespace avbatch
