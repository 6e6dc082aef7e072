#include "batch/planning.h"

#include "media_files/output_claims.h"
#include "media_ops/extract_audio.h"
#include "media_ops/mute_video.h"
#include "media_ops/replace_audio.h"

#include <memory>

namespace avbatch {

std::vector<Job> plan_extract_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                   const QString &fmt, const QString &bitrate, int samplerate) {
  auto claims = std::make_shared<OutputClaims>();
  std::vector<Job> jobs;
  for (const MediaPath &video : videos)
    jobs.push_back(
        [=] { return extract_audio_one(video, out_dir, fmt, bitrate, samplerate, claims.get()); });
  return jobs;
}

std::vector<Job> plan_mute_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                const QString &mode) {
  auto claims = std::make_shared<OutputClaims>();
  std::vector<Job> jobs;
  for (const MediaPath &video : videos)
    jobs.push_back([=] { return mute_video_one(video, out_dir, mode, claims.get()); });
  return jobs;
}

std::vector<Job> plan_replace_jobs(const std::vector<VideoAudioPair> &pairs,
                                   const MediaPath &out_dir, double fade_out_sec,
                                   const QString &mode) {
  auto claims = std::make_shared<OutputClaims>();
  std::vector<Job> jobs;
  for (const auto &[video, audio] : pairs) {
    const QList<MediaPath> audios{audio};
    jobs.push_back([=] {
      return replace_audio_one(video, audios, out_dir, fade_out_sec, mode, claims.get());
    });
  }
  return jobs;
}

} // namespace avbatch
