#include "batch/batch.h"
#include "batch/planning.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSet>

#include <QSet>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using namespace test;

QStringList names_of(const std::vector<PlannedJob> &plan) {
  QStringList names;
  for (const PlannedJob &p : plan)
    names << p.output().name();
  return names;
}

QByteArray read_all(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a plan as the window does, on a Batch with four workers; the log
// texts, sorted.
QStringList run_plan(const std::vector<PlannedJob> &plan) {
  Batch batch;
  QStringList log;
  QObject::connect(&batch, &Batch::job_finished,
                   [&](const FinishedJob &job) { log << job.result.log_text; });
  QEventLoop loop;
  QObject::connect(&batch, &Batch::finished, &loop, &QEventLoop::quit);
  batch.start(jobs_of(plan));
  loop.exec();
  log.sort();
  return log;
}

// Sources sharing one stem: names follow the list order alone, numbered
// names pass over a file already in the folder, letter case aside, a job
// that fails keeps its name from the others, and only the first video's
// own earlier result is replaced.
TEST(Planning, ExtractionNamesFollowTheListAndTakeOnlyTheVideosOwnEarlierResult) {
  TempDir tmp;
  const MediaPath out(tmp.file("out"));
  write_file(tmp.file("out/Trip_1.mp3"), "an unrelated file");
  const QList<MediaPath> videos{
      MediaPath(make_video(tmp.file("a/Trip.mp4"), {})),
      MediaPath(tmp.file("b/Trip.mov")), // not a video: its job fails
      MediaPath(make_video(tmp.file("c/Trip.mkv"), {})),
      MediaPath(make_video(tmp.file("d/Other.mp4"), {})),
      MediaPath(make_video(tmp.file("e/OTHER.mov"), {})),
  };
  write_file(videos[1].text(), "not a video");
  // The first video's earlier result, as it was written.
  run_plan(plan_extract_jobs({videos[0]}, out, {}));
  const QByteArray earlier = read_all(tmp.file("out/Trip.mp3"));

  const auto plan = plan_extract_jobs(videos, out, {});
  const QStringList expected{"Trip.mp3", "Trip_2.mp3", "Trip_3.mp3", "Other.mp3", "OTHER_1.mp3"};
  EXPECT_EQ(names_of(plan), expected);
  EXPECT_EQ(names_of(plan_extract_jobs(videos, out, {})), expected);
  // Why each name is what it is, as the preview shows it: the first video's
  // own result is its name; the others that wanted it clashed with that job;
  // OTHER.mp3 clashed with Other.mp3, letter case aside.
  const NameReason free = NameReason::Free, clash = NameReason::ClashInBatch;
  std::vector<NameReason> why;
  for (const PlannedJob &p : plan)
    why.push_back(p.name.why);
  EXPECT_EQ(why, (std::vector<NameReason>{free, clash, clash, free, clash}));
  EXPECT_EQ(plan[2].name.clash_with, 0u);
  EXPECT_EQ(plan[4].name.clash_with, 3u);
  EXPECT_EQ(plan[4].wanted().name(), "OTHER.mp3");

  const QStringList log = run_plan(plan);
  ASSERT_EQ(log.size(), 5);
  EXPECT_TRUE(log[0].startsWith("出错：")) << log[0].toStdString();
  EXPECT_EQ(log.mid(1), (QStringList{"提取完成：OTHER_1.mp3", "提取完成：Other.mp3",
                                     "提取完成：Trip.mp3", "提取完成：Trip_3.mp3"}));
  EXPECT_EQ(read_all(tmp.file("out/Trip_1.mp3")), "an unrelated file");
  EXPECT_EQ(read_all(tmp.file("out/Trip.mp3")), earlier) << "replaced by the same file";
  EXPECT_EQ(folder_entries(out.text()),
            (QStringList{"OTHER_1.mp3", "Other.mp3", "Trip.mp3", "Trip_1.mp3", "Trip_3.mp3"}));
}

// A share of a batch spread over machines names its outputs from the plan
// alone and writes over nothing: a name taken on disk skips its job.
TEST(Planning, PlannedAsIfEmptyTheNamesIgnoreTheDiskAndATakenNameIsSkipped) {
  TempDir tmp;
  const MediaPath out(tmp.file("out"));
  write_file(tmp.file("out/Trip.mp3"), "another machine's result");
  const QList<MediaPath> videos{MediaPath(make_video(tmp.file("a/Trip.mp4"), {})),
                                MediaPath(make_video(tmp.file("b/Trip.mp4"), {}))};
  const auto plan = plan_extract_jobs(videos, out, {}, DiskCheck::AsIfEmpty);
  EXPECT_EQ(names_of(plan), (QStringList{"Trip.mp3", "Trip_1.mp3"}));
  EXPECT_EQ(run_plan(plan),
            (QStringList{"提取完成：Trip_1.mp3", "跳过（输出文件 Trip.mp3 已存在）：Trip.mp4"}));
  EXPECT_EQ(read_all(tmp.file("out/Trip.mp3")), "another machine's result");

  // The video jobs likewise: the disk is not looked at when naming.
  write_file(tmp.file("out/Trip.mp4"), "x");
  EXPECT_EQ(names_of(plan_mute_jobs(videos, out, {}, DiskCheck::AsIfEmpty)),
            (QStringList{"Trip.mp4", "Trip_1.mp4"}));
  const auto looked = plan_mute_jobs(videos, out, {});
  EXPECT_EQ(names_of(looked), (QStringList{"Trip_1.mp4", "Trip_2.mp4"}));
  // The first was numbered on past the file on disk, the second past the
  // first's name... which it wanted too: Trip.mp4, taken on disk.
  EXPECT_EQ(looked[0].name.why, NameReason::TakenOnDisk);
  EXPECT_EQ(looked[1].name.why, NameReason::TakenOnDisk);
  EXPECT_EQ(names_of(plan_replace_jobs({{videos[0], videos[1]}}, out, {})),
            (QStringList{"Trip_1.mp4"}));
}

// A folder with no free name left for one video's output: the batch still
// plans, that job fails with the reason when it runs, and the others go on.
TEST(Planning, AVideoJobWithNoFreeNameFailsAloneWhenItRuns) {
  TempDir tmp;
  const MediaPath out(tmp.file("out"));
  // Every name the planner may give Clip.mp4: the name itself, the numbered
  // ones, and the one with the process id (itself a numbered one when the
  // id is 9999 or less, as in a container).
  QSet<QString> taken{"Clip.mp4", QString("Clip_%1.mp4").arg(QCoreApplication::applicationPid())};
  for (int i = 1; i <= 9999; ++i)
    taken << QString("Clip_%1.mp4").arg(i);
  for (const QString &name : taken)
    write_file(out.joined(name).text(), "");
  const QList<MediaPath> videos{MediaPath(make_video(tmp.file("a/Clip.mp4"), {})),
                                MediaPath(make_video(tmp.file("b/Other.mp4"), {}))};

  const auto mute = plan_mute_jobs(videos, out, {});
  EXPECT_EQ(names_of(mute), (QStringList{"", "Other.mp4"}));
  const QStringList log = run_plan(mute);
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("出错：无法为输出文件找到可用的名称")))
      << log[0].toStdString();
  EXPECT_EQ(log[1], QStringLiteral("静音完成（优先保真）：Other.mp4"));

  const auto replace = plan_replace_jobs({{videos[0], videos[1]}, {videos[1], videos[0]}}, out, {});
  EXPECT_EQ(names_of(replace), (QStringList{"", "Other_1.mp4"})); // the mute wrote Other.mp4
  const JobResult no_name = run_planned(replace[0]);
  EXPECT_EQ(no_name.outcome, JobOutcome::Failed);
  EXPECT_EQ(no_name.fail_reason, FailReason::NoFreeName);
  EXPECT_EQ(replace[0].name.why, NameReason::NoFreeName);
  // Other.mp4 alone was added (the process id may repeat a numbered name).
  EXPECT_EQ(folder_entries(out.text()).size(),
            QSet<QString>(taken.begin(), taken.end()).size() + 1);
}

} // namespace
} // namespace avbatch
