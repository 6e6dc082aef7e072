/*
 * Turns lists of videos, or of video and audio pairs, into jobs whose output names are settled
 * before anything runs. A planning call walks its items in order with one shared set of claims: it
 * works out the name an output wants, claims the name it gets, and records why the two differ.
 * Mute, normalize and replace go through plan_video_jobs, while extraction has its own loop
 * because one video can give several outputs. An output without a free name still becomes a job,
 * and run_planned turns that job into a failure. The order of the plan matters, since a clash is
 * reported by position in it.
 */
#include "batch/planning.h"

#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/stream_copy.h"
#include "media_ops/extract_audio.h"
#include "media_ops/mute_video.h"
#include "media_ops/replace_audio.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace avbatch {

namespace {

// What a video job's output name gets when it goes to its source's folder.
const QString MUTE_SUFFIX = QStringLiteral("_mute");
const QString REPLACE_SUFFIX = QStringLiteral("_replace_audio");
const QString NORMALIZE_SUFFIX = QStringLiteral("_norm");

// A video job's target: numbered on past a file that appears under its
// name, or, in a share of a batch spread over machines (names from the plan
// alone, a taken one maybe another machine's result), skipped.
OutputTarget target_for(const MediaPath &path, DiskCheck disk,
                        const std::shared_ptr<OutputClaims> &claims) {
  const ExistingOutput if_exists =
      disk == DiskCheck::AsIfEmpty ? ExistingOutput::Skip : ExistingOutput::NumberOn;
  // The target holds its own share of the claims, so the set outlives the planning call that made
  // it and is still there when the job runs.
  return OutputTarget{path, if_exists, claims, {}, {}};
}

// The name a video job's output wants: the one it gets with the folder
// empty and no other job in the batch.
MediaPath wanted_video_output(const MediaPath &video, const MediaPath &out_dir,
                              const QString &suffix) {
  // A throwaway set: asking for the wanted name reserves nothing in the batch's own claims.
  OutputClaims none;
  return plan_out_video_path(video, out_dir, suffix, QStringLiteral(".mp4"), none,
                             DiskCheck::AsIfEmpty);
}

// The outputs a plan has handed out so far, so that a job numbered on past
// a name can say whose it was.
class NamesGiven {
public:
  // Tells why a job got `given`. The reason is found by elimination: if no earlier job of the plan
  // holds the wanted name, something on disk must. Say jobs 0 and 1 both want a.mp4: job 0 gets it
  // and is Free, job 1 gets another name, the lookup finds position 0, and the answer is
  // ClashInBatch with clash_with 0.
  NameChoice choice(const MediaPath &wanted, const MediaPath &given) const {
    NameChoice c{wanted};
    if (given == wanted)
      return c;
    const auto earlier = by_path_.constFind(key(wanted));
    if (earlier != by_path_.constEnd()) {
      c.why = NameReason::ClashInBatch;
      c.clash_with = *earlier;
    } else {
      c.why = NameReason::TakenOnDisk;
    }
    return c;
  }
  // `position` is the job's index in the plan. Only names really handed out belong here; a job
  // without a name must not be added, or later clashes would point at it.
  void add(const MediaPath &given, std::size_t position) { by_path_.insert(key(given), position); }

private:
  // Letter case aside, as the batch's claims compare names: Trip.mp3 and
  // TRIP.mp3 are one file where the file system ignores case.
  static QString key(const MediaPath &p) { return p.text().toCaseFolded(); }
  QHash<QString, std::size_t> by_path_;
};

// The choice of a job that got no name. The 0 is only a filler, as clash_with has meaning for
// ClashInBatch alone; the exception's text is kept for the message run_planned gives.
NameChoice no_free_name(const MediaPath &wanted, const std::runtime_error &e) {
  return {wanted, NameReason::NoFreeName, 0, QString::fromUtf8(e.what())};
}

// The finished results of one plan's jobs, when the plan skips them.
class FinishedSkip {
public:
  // With Redo the lookup stays null, and that null is what makes apply hand targets back
  // untouched.
  FinishedSkip(FinishedOutputs finished, DiskCheck disk) : disk_(disk) {
    if (finished == FinishedOutputs::Skip)
      lookup_ = std::make_shared<FinishedLookup>();
  }

  // `target`, made to look for its finished result first (with the name it
  // wanted) when the plan skips finished results.
  OutputTarget apply(OutputTarget target, const MediaPath &wanted) const {
    if (!lookup_)
      return target;
    // The target's present if_exists is copied in here, before the next statement overwrites it.
    // It is what the job falls back on when no finished result is found, so the two statements
    // must keep this order.
    target.finished = std::make_shared<const FinishedTarget>(
        FinishedTarget{{wanted, disk_}, target.if_exists, lookup_});
    target.if_exists = ExistingOutput::SkipFinished;
    return target;
  }

private:
  DiskCheck disk_;
  // One lookup shared by the targets of the whole plan; null when finished results are not
  // skipped.
  std::shared_ptr<FinishedLookup> lookup_;
};

// One video job per item, in the items' order: its output named from its
// video (`suffix` in the video's own folder, .mp4), its spec made by
// `spec_of` from the item and that target (an empty target when no name
// is free).
template <class Items, class VideoOf, class SpecOf>
std::vector<PlannedJob> plan_video_jobs(const Items &items, const MediaPath &out_dir,
                                        const OutputSubfolders &tree, const QString &suffix,
                                        DiskCheck disk, FinishedOutputs finished, VideoOf video_of,
                                        SpecOf spec_of) {
  // One set for the whole plan. A set per item would let two videos with the same stem claim the
  // same output.
  auto claims = std::make_shared<OutputClaims>();
  const FinishedSkip skip(finished, disk);
  NamesGiven given;
  std::vector<PlannedJob> plan;
  for (const auto &item : items) {
    const MediaPath &video = video_of(item);
    // Wanted name and claimed name must both be worked out in this folder, or the comparison in
    // choice would report a clash or a taken name that does not exist.
    const MediaPath folder = tree.folder_for(video, out_dir);
    const MediaPath wanted = wanted_video_output(video, folder, suffix);
    try {
      const MediaPath name =
          plan_out_video_path(video, folder, suffix, QStringLiteral(".mp4"), *claims, disk);
      // The finished result is looked for under the wanted name, not the claimed one: on a second
      // run the first result already holds the wanted name and `name` may have been numbered past
      // it.
      const OutputTarget target = skip.apply(target_for(name, disk, claims), wanted);
      plan.push_back({spec_of(item, target), given.choice(wanted, name)});
      // Added after the push, so size() - 1 is this job's own index: the first job is entered as
      // 0.
      given.add(name, plan.size() - 1);
    } catch (const std::runtime_error &e) {
      // A job is pushed here too, so the plan keeps one job per item and later positions do not
      // shift. It carries an empty target and is not added to `given`.
      plan.push_back({spec_of(item, OutputTarget{}), no_free_name(wanted, e)});
    }
  }
  return plan;
}

} // namespace

std::vector<PlannedJob> plan_extract_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                          const ExtractOptions &options, DiskCheck disk,
                                          FinishedOutputs finished, const OutputSubfolders &tree) {
  // Shared by every track of every video, so tracks of one video and outputs of different videos
  // cannot get the same name.
  auto claims = std::make_shared<OutputClaims>();
  const FinishedSkip skip(finished, disk);
  NamesGiven given;
  std::vector<PlannedJob> plan;
  for (const MediaPath &video : videos) {
    for (const ExtractOutput &output :
         extract_outputs(video, tree.folder_for(video, out_dir), options)) {
      ExtractOptions job_options = options;
      // Each job has its own copy of the options with its track filled in; an absent track leaves
      // the choice to the job.
      job_options.track = output.track;
      const MediaPath &plain = output.wanted;
      try {
        const OutputTarget target =
            skip.apply(plan_extract_target(video, plain, job_options, claims, disk), plain);
        plan.push_back({ExtractSpec{video, target, job_options}, given.choice(plain, target.path)});
        // Positions count outputs, not videos: with two tracks per video, the second video's first
        // job is at position 2.
        given.add(target.path, plan.size() - 1);
      } catch (const std::runtime_error &e) {
        plan.push_back({ExtractSpec{video, {}, job_options}, no_free_name(plain, e)});
      }
    }
  }
  return plan;
}

QList<ExtractOutput> extract_outputs(const MediaPath &video, const MediaPath &out_dir,
                                     const ExtractOptions &options) {
  // No value means the format is a copy, whose extension depends on the codec of the track.
  const std::optional<QString> fixed = audio_format_extension(options.format);
  QList<clip::AudioTrack> tracks;
  // The video is opened only when the names depend on its streams. A fixed format with a single
  // output needs no reading, which keeps planning a long list quick.
  if (!fixed || options.all_tracks) {
    try {
      tracks = clip::audio_tracks(video.qt_text());
    } catch (const std::exception &) {
      // The job opens the video again and says what is wrong with it.
    }
  }
  auto extension = [&](const clip::AudioTrack *track) {
    if (fixed)
      return *fixed;
    return track ? clip::copied_audio_extension(track->codec) : QStringLiteral(".mka");
  };
  // An unreadable or silent video ends up here even with all_tracks, so the result is never empty
  // and each video has at least one job to report its trouble.
  if (!options.all_tracks || tracks.isEmpty()) {
    // The chosen track only lends its codec to the extension. The output's track stays absent, and
    // with no chosen track the extension falls back to .mka.
    const auto chosen = std::find_if(tracks.cbegin(), tracks.cend(),
                                     [](const clip::AudioTrack &t) { return t.chosen; });
    return {
        {std::nullopt,
         build_out_name(video, out_dir, extension(chosen == tracks.cend() ? nullptr : &*chosen))}};
  }
  // The language tag comes from the media file, so characters such as "/" are removed before it
  // becomes part of a file name: "zh/CN" turns into "zhCN".
  static const QRegularExpression not_in_name(QStringLiteral("[^A-Za-z0-9-]"));
  QList<ExtractOutput> outputs;
  for (const clip::AudioTrack &track : tracks) {
    // Track numbers count from 0 and names from 1. Track 1 with language "eng" and a fixed ".mp3"
    // gets "_音轨2_eng.mp3".
    QString suffix = QStringLiteral("_音轨%1").arg(track.number + 1);
    const QString language = QString(track.language).remove(not_in_name);
    // Tested after the cleaning, so a tag with no usable characters left counts as no language.
    if (!language.isEmpty() && language.compare(QLatin1String("und"), Qt::CaseInsensitive) != 0)
      suffix += u'_' + language;
    outputs.push_back({track.number, build_out_name(video, out_dir, suffix + extension(&track))});
  }
  return outputs;
}

std::vector<PlannedJob> plan_mute_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                       const MuteOptions &options, DiskCheck disk,
                                       FinishedOutputs finished, const OutputSubfolders &tree) {
  // The specs are made before plan_video_jobs returns, so capturing `options` by reference is
  // sound; each spec then stores its own copy.
  return plan_video_jobs(
      videos, out_dir, tree, MUTE_SUFFIX, disk, finished,
      [](const MediaPath &video) -> const MediaPath & { return video; },
      [&](const MediaPath &video, const OutputTarget &target) -> JobSpec {
        return MuteSpec{video, target, options};
      });
}

std::vector<PlannedJob> plan_normalize_jobs(const QList<MediaPath> &videos,
                                            const MediaPath &out_dir,
                                            const NormalizeOptions &options, DiskCheck disk,
                                            FinishedOutputs finished,
                                            const OutputSubfolders &tree) {
  return plan_video_jobs(
      videos, out_dir, tree, NORMALIZE_SUFFIX, disk, finished,
      [](const MediaPath &video) -> const MediaPath & { return video; },
      [&](const MediaPath &video, const OutputTarget &target) -> JobSpec {
        return NormalizeSpec{video, target, options};
      });
}

std::vector<PlannedJob> plan_replace_jobs(const std::vector<VideoAudioPair> &pairs,
                                          const MediaPath &out_dir, const ReplaceOptions &options,
                                          DiskCheck disk, FinishedOutputs finished,
                                          const OutputSubfolders &tree) {
  // Outputs are named from the video alone. A video paired with two audio files wants the same
  // name twice, and the second job is numbered on as a clash.
  return plan_video_jobs(
      pairs, out_dir, tree, REPLACE_SUFFIX, disk, finished,
      [](const VideoAudioPair &pair) -> const MediaPath & { return pair.first; },
      [&](const VideoAudioPair &pair, const OutputTarget &target) -> JobSpec {
        return ReplaceSpec{pair.first, {pair.second}, target, options};
      });
}

std::vector<PlannedJob> plan_replace_pairs(const std::vector<ReplacePair> &pairs,
                                           const MediaPath &out_dir, DiskCheck disk,
                                           FinishedOutputs finished, const OutputSubfolders &tree) {
  return plan_video_jobs(
      pairs, out_dir, tree, REPLACE_SUFFIX, disk, finished,
      [](const ReplacePair &pair) -> const MediaPath & { return pair.video; },
      [](const ReplacePair &pair, const OutputTarget &target) -> JobSpec {
        // The options come from the pair, so jobs of one plan can differ in them.
        return ReplaceSpec{pair.video, {pair.audio}, target, pair.options};
      });
}

std::optional<MediaPath> PlannedJob::audio() const {
  const QList<MediaPath> audios = audios_of(spec);
  if (audios.isEmpty())
    return std::nullopt;
  return audios.first();
}

JobResult run_planned(const PlannedJob &job) {
  // Checked first: such a job has an empty target and must not reach run().
  if (job.name.why == NameReason::NoFreeName)
    return JobResult::failed(FailReason::NoFreeName,
                             QStringLiteral("出错：") + job.name.no_name_reason);
  // All pinned files are checked before run() starts, and the first one missing or changed ends
  // the job. A job with nothing pinned goes straight on.
  for (const PinnedFile &file : job.pinned) {
    const std::optional<SourceIdentity> now = source_identity(file.path);
    if (!now)
      return JobResult::failed(FailReason::SourceMissing,
                               QStringLiteral("出错：找不到计划中的文件：") + file.path.text());
    if (*now != file.identity)
      return JobResult::failed(FailReason::SourceChanged,
                               QStringLiteral("出错：文件在计划之后已改变，未处理：") +
                                   file.path.text());
  }
  return run(job.spec);
}

std::vector<PlannedJob> plan_as_given(std::vector<PlannedJob> jobs, FinishedOutputs finished) {
  auto claims = std::make_shared<OutputClaims>();
  const FinishedSkip skip(finished, DiskCheck::AsIfEmpty);
  for (PlannedJob &job : jobs) {
    // A reference into the job's spec, so the assignment below changes the job in place.
    OutputTarget &target = target_of(job.spec);
    claims->try_claim(target.path);
    // A whole new target is built before the assignment, so reading target.path from the old one
    // is fine; whatever else the old target held is dropped. The path doubles as the wanted name,
    // so a finished result is looked for under exactly the planned name.
    target =
        skip.apply(OutputTarget{target.path, ExistingOutput::Skip, claims, {}, {}}, target.path);
  }
  return jobs;
}

Job job_of(const PlannedJob &job) {
  // Captured by copy, so the job can run after the plan it came from is gone.
  return [job] { return run_planned(job); };
}

std::vector<Job> jobs_of(const std::vector<PlannedJob> &plan) {
  std::vector<Job> jobs;
  jobs.reserve(plan.size());
  for (const PlannedJob &p : plan)
    jobs.push_back(job_of(p));
  return jobs;
}

} // namespace avbatch
