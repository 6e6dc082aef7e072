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
// Prints the log texts; exits with status 1 when a job was not done (it
// failed or was skipped), 2 on a usage error.

#include "batch/batch.h"
#include "batch/planning.h"
#include "batch/settings.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/replace_audio.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>

#include <cstdio>
#include <exception>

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
  return args.size() > i ? number(args[i]) : DEFAULT_FADE_OUT_SEC;
}

VideoMode mode_arg(const QString &text) {
  if (text == "fidelity")
    return VideoMode::Fidelity;
  if (text == "compat")
    return VideoMode::Compat;
  throw UsageError{};
}

// Runs the jobs as the window does: one Batch on DEFAULT_WORKERS workers,
// its reports taken on this thread until it ends. Returns the number of jobs
// that were not done.
int run_batch(std::vector<Job> jobs) {
  Batch batch;
  int not_done = 0;
  QObject::connect(&batch, &Batch::job_finished, [&](const FinishedJob &job) {
    std::puts(job.result.log_text.toUtf8().constData());
    if (job.result.outcome != JobOutcome::Done)
      ++not_done;
  });
  QEventLoop loop;
  QObject::connect(&batch, &Batch::finished, &loop, &QEventLoop::quit);
  batch.start(std::move(jobs));
  loop.exec();
  return not_done;
}

// Runs the one job of a plan on this thread.
int run_one(const std::vector<PlannedJob> &plan) {
  const JobResult result = run_planned(plan.front());
  std::puts(result.log_text.toUtf8().constData());
  return result.outcome == JobOutcome::Done ? 0 : 1;
}

QList<MediaPath> paths(const QStringList &texts) {
  QList<MediaPath> out;
  for (const QString &t : texts)
    out << MediaPath(t);
  return out;
}

int run(const QStringList &args) {
  if (args.isEmpty())
    throw UsageError{};
  const QString &what = args[0];
  const auto n = args.size();
  if (what == "extract" && n >= 4 && n <= 6) {
    ExtractOptions options{read_audio_format(args[3])};
    if (n > 4)
      options.bitrate = args[4];
    if (n > 5)
      options.sample_rate = int(number(args[5]));
    return run_one(plan_extract_jobs({MediaPath(args[1])}, MediaPath(args[2]), options));
  }
  if (what == "replace" && n >= 5 && n <= 6)
    return run_one(plan_replace_jobs({{MediaPath(args[1]), MediaPath(args[2])}}, MediaPath(args[3]),
                                     {mode_arg(args[4]), fade_arg(args, 5)}));
  if (what == "replace-mix" && n == 5) {
    ReplaceOptions options{VideoMode::Fidelity, NO_FADE};
    options.sound.keep_original = true;
    options.sound.ducking = Ducking::Medium;
    options.sound.loudness_lufs = number(args[4]);
    return run_one(
        plan_replace_jobs({{MediaPath(args[1]), MediaPath(args[2])}}, MediaPath(args[3]), options));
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
    write_audio_bed({MediaPath(args[2])}, duration, {DEFAULT_VIDEO_MODE, fade_arg(args, 4)},
                    MediaPath(args[3]));
    return 0;
  }
  if (what == "bed" && n >= 4 && n <= 5) {
    write_audio_bed({MediaPath(args[1])}, number(args[2]), {DEFAULT_VIDEO_MODE, fade_arg(args, 4)},
                    MediaPath(args[3]));
    return 0;
  }
  if (what == "batch-extract" && n >= 4) {
    const auto jobs =
        plan_extract_jobs(paths(args.mid(3)), MediaPath(args[1]), {read_audio_format(args[2])});
    return run_batch(jobs_of(jobs)) == 0 ? 0 : 1;
  }
  if (what == "batch-replace" && n >= 5) {
    std::vector<VideoAudioPair> pairs;
    for (const MediaPath &video : paths(args.mid(4)))
      pairs.emplace_back(video, MediaPath(args[2]));
    const auto jobs = plan_replace_jobs(pairs, MediaPath(args[1]), {mode_arg(args[3])});
    return run_batch(jobs_of(jobs)) == 0 ? 0 : 1;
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
