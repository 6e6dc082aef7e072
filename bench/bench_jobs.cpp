// avbatch_bench: runs our jobs once from the command line, the way the
// window would, so that bench/run can time them against the ffmpeg tool.
//
//   avbatch_bench extract VIDEO OUT_DIR FMT [BITRATE [SAMPLE_RATE]]
//       one extraction job
//   avbatch_bench replace VIDEO AUDIO OUT_DIR MODE [FADE]
//       one replacement job ("fidelity" or "compat"), fade 1.5 s by default
//   avbatch_bench replace-mix VIDEO AUDIO OUT_DIR LUFS
//       one replacement job (fidelity, no fade-out) that keeps the video's
//       own sound under the music, ducks the music by the medium depth and
//       brings the result to LUFS
//   avbatch_bench audio-stage VIDEO AUDIO OUT_FILE [FADE]
//       the replacement job's audio stage alone: the video's length, the bed
//       fitted to it, faded out and encoded as the job encodes it
//   avbatch_bench bed AUDIO SECONDS OUT_FILE [FADE]
//       the same audio stage for a length given in seconds instead of a video
//   avbatch_bench batch-extract OUT_DIR FMT VIDEO...
//       one extraction batch through the batch runner (4 workers)
//   avbatch_bench batch-replace OUT_DIR AUDIO MODE VIDEO...
//       one replacement batch, every video with the same audio file
//
// Prints the result texts; exits with status 1 when a job failed or gave a
// result other than its success text, 2 on a usage error.

#include "batch/batch_runner.h"
#include "batch/planning.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/extract_audio.h"
#include "media_files/path_intake.h"
#include "media_ops/replace_audio.h"
#include "media_ops/sound_options.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace {

using namespace avbatch;

const char usage[] = "usage: avbatch_bench extract VIDEO OUT_DIR FMT [BITRATE [SAMPLE_RATE]]\n"
                     "       avbatch_bench replace VIDEO AUDIO OUT_DIR MODE [FADE]\n"
                     "       avbatch_bench replace-mix VIDEO AUDIO OUT_DIR LUFS\n"
                     "       avbatch_bench audio-stage VIDEO AUDIO OUT_FILE [FADE]\n"
                     "       avbatch_bench bed AUDIO SECONDS OUT_FILE [FADE]\n"
                     "       avbatch_bench batch-extract OUT_DIR FMT VIDEO...\n"
                     "       avbatch_bench batch-replace OUT_DIR AUDIO MODE VIDEO...\n";

struct UsageError {};

double number(const QString &text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok)
    throw UsageError{};
  return value;
}

double fade_arg(const QStringList &args, qsizetype i) {
  return args.size() > i ? number(args[i]) : 1.5;
}

// Runs the jobs as the window does: one Batch, DEFAULT_WORKERS workers, the
// messages taken from the queue until every worker has reported its end.
// Returns the number of result texts that do not begin with `success`.
int run_batch(std::vector<Job> jobs, const QString &success) {
  const auto batch = std::make_shared<Batch>(std::move(jobs));
  const auto stop = std::make_shared<StopEvent>();
  const auto queue = std::make_shared<MsgQueue>();
  int workers_left = std::min<int>(DEFAULT_WORKERS, int(batch->size()));
  start_workers(batch, workers_left, stop, queue);
  int failed = 0;
  while (workers_left > 0) {
    while (std::optional<Msg> m = queue->try_take()) {
      if (m->kind == Msg::Kind::Result) {
        std::puts(m->text.toUtf8().constData());
        if (!m->text.startsWith(success))
          ++failed;
      } else if (m->kind == Msg::Kind::WorkerDone) {
        --workers_left;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The workers have sent their last message; let them finish releasing
  // the batch before the program ends.
  while (batch.use_count() > 1)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return failed;
}

QList<MediaPath> paths(const QStringList &texts) {
  QList<MediaPath> out;
  for (const QString &t : texts)
    out << MediaPath(t);
  return out;
}

int report(const QString &result, const QString &success) {
  std::puts(result.toUtf8().constData());
  return result.startsWith(success) ? 0 : 1;
}

int run(const QStringList &args) {
  if (args.isEmpty())
    throw UsageError{};
  const QString &what = args[0];
  const auto n = args.size();
  if (what == "extract" && n >= 4 && n <= 6) {
    const QString bitrate = n > 4 ? args[4] : QStringLiteral("192k");
    std::optional<int> rate;
    if (n > 5)
      rate = int(number(args[5]));
    return report(extract_audio_one(args[1], args[2], args[3], bitrate, rate),
                  QStringLiteral("提取完成"));
  }
  if (what == "replace" && n >= 5 && n <= 6)
    return report(
        replace_audio_one(args[1], {MediaPath(args[2])}, args[3], fade_arg(args, 5), args[4]),
        QStringLiteral("替换完成"));
  if (what == "replace-mix" && n == 5) {
    SoundOptions sound;
    sound.keep_original = true;
    sound.ducking = Ducking::Medium;
    sound.loudness_lufs = number(args[4]);
    const MediaPath video(args[1]);
    OutputTarget target;
    target.path = MediaPath(args[3]).joined(video.stem() + QStringLiteral("_replace_audio.mp4"));
    safe_mkdir(target.path.parent());
    return report(replace_audio_one(video, {MediaPath(args[2])}, target, 0.0,
                                    QStringLiteral("fidelity"), sound),
                  QStringLiteral("替换完成"));
  }
  if (what == "audio-stage" && n >= 4 && n <= 5) {
    double duration = 0;
    {
      const clip::VideoClip video = clip::open_video(args[1]);
      duration = video.duration().value_or(0.0);
    }
    if (!(duration > 0)) {
      std::fputs("the video states no length\n", stderr);
      return 1;
    }
    _write_audio_bed({MediaPath(args[2])}, duration, fade_arg(args, 4), MediaPath(args[3]));
    return 0;
  }
  if (what == "bed" && n >= 4 && n <= 5) {
    _write_audio_bed({MediaPath(args[1])}, number(args[2]), fade_arg(args, 4), MediaPath(args[3]));
    return 0;
  }
  if (what == "batch-extract" && n >= 4) {
    const auto jobs = plan_extract_jobs(paths(args.mid(3)), MediaPath(args[1]), args[2],
                                        QStringLiteral("192k"), 44100);
    return run_batch(jobs_of(jobs), QStringLiteral("提取完成")) == 0 ? 0 : 1;
  }
  if (what == "batch-replace" && n >= 5) {
    std::vector<VideoAudioPair> pairs;
    for (const MediaPath &video : paths(args.mid(4)))
      pairs.emplace_back(video, MediaPath(args[2]));
    const auto jobs = plan_replace_jobs(pairs, MediaPath(args[1]), 1.5, args[3]);
    return run_batch(jobs_of(jobs), QStringLiteral("替换完成")) == 0 ? 0 : 1;
  }
  throw UsageError{};
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  try {
    return run(app.arguments().mid(1));
  } catch (const UsageError &) {
    std::fputs(usage, stderr);
    return 2;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "出错：%s\n", e.what());
    return 1;
  }
}
