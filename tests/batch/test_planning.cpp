#include "batch/batch_runner.h"
#include "batch/planning.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

namespace avbatch {
namespace {

using namespace test;

QStringList names_of(const std::vector<PlannedJob> &plan) {
  QStringList names;
  for (const PlannedJob &p : plan)
    names << p.output.name();
  return names;
}

QByteArray read_all(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a plan as the window does: four workers taking jobs in list order.
QStringList run_plan(const std::vector<PlannedJob> &plan) {
  auto batch = std::make_shared<Batch>(jobs_of(plan));
  StopEvent stop;
  MsgQueue queue;
  std::vector<std::thread> workers;
  for (int i = 0; i < DEFAULT_WORKERS; ++i)
    workers.emplace_back([&] { worker(*batch, stop, queue); });
  for (std::thread &w : workers)
    w.join();
  QStringList log;
  while (std::optional<Msg> m = queue.try_take())
    if (m->kind == Msg::Kind::Result)
      log << m->text;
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
  // The first video's earlier result, cut short: it still carries the
  // video's mark.
  run_plan(plan_extract_jobs({videos[0]}, out, "mp3", "192k", 44100));
  const QByteArray earlier = read_all(tmp.file("out/Trip.mp3"));
  write_file(tmp.file("out/Trip.mp3"), earlier.left(earlier.size() / 2));

  const auto plan = plan_extract_jobs(videos, out, "mp3", "192k", 44100);
  const QStringList expected{"Trip.mp3", "Trip_2.mp3", "Trip_3.mp3", "Other.mp3", "OTHER_1.mp3"};
  EXPECT_EQ(names_of(plan), expected);
  EXPECT_EQ(names_of(plan_extract_jobs(videos, out, "mp3", "192k", 44100)), expected);

  const QStringList log = run_plan(plan);
  ASSERT_EQ(log.size(), 5);
  EXPECT_TRUE(log[0].startsWith("出错：")) << log[0].toStdString();
  EXPECT_EQ(log.mid(1), (QStringList{"提取完成：OTHER_1.mp3", "提取完成：Other.mp3",
                                     "提取完成：Trip.mp3", "提取完成：Trip_3.mp3"}));
  EXPECT_EQ(read_all(tmp.file("out/Trip_1.mp3")), "an unrelated file");
  EXPECT_EQ(read_all(tmp.file("out/Trip.mp3")), earlier) << "replaced";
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
  const auto plan = plan_extract_jobs(videos, out, "mp3", "192k", 44100, DiskCheck::AsIfEmpty);
  EXPECT_EQ(names_of(plan), (QStringList{"Trip.mp3", "Trip_1.mp3"}));
  EXPECT_EQ(run_plan(plan),
            (QStringList{"提取完成：Trip_1.mp3", "跳过（输出文件 Trip.mp3 已存在）：Trip.mp4"}));
  EXPECT_EQ(read_all(tmp.file("out/Trip.mp3")), "another machine's result");

  // The video jobs likewise: the disk is not looked at when naming.
  write_file(tmp.file("out/Trip.mp4"), "x");
  EXPECT_EQ(names_of(plan_mute_jobs(videos, out, "fidelity", DiskCheck::AsIfEmpty)),
            (QStringList{"Trip.mp4", "Trip_1.mp4"}));
  EXPECT_EQ(names_of(plan_mute_jobs(videos, out, "fidelity")),
            (QStringList{"Trip_1.mp4", "Trip_2.mp4"}));
  EXPECT_EQ(names_of(plan_replace_jobs({{videos[0], videos[1]}}, out, 1.5, "fidelity")),
            (QStringList{"Trip_1.mp4"}));
}

// A folder with no free name left for one video's output: the batch still
// plans, that job fails with the reason when it runs, and the others go on.
TEST(Planning, AVideoJobWithNoFreeNameFailsAloneWhenItRuns) {
  TempDir tmp;
  const MediaPath out(tmp.file("out"));
  QStringList taken{"Clip.mp4", QString("Clip_%1.mp4").arg(QCoreApplication::applicationPid())};
  for (int i = 1; i <= 9999; ++i)
    taken << QString("Clip_%1.mp4").arg(i);
  for (const QString &name : taken)
    write_file(out.joined(name).text(), "");
  const QList<MediaPath> videos{MediaPath(make_video(tmp.file("a/Clip.mp4"), {})),
                                MediaPath(make_video(tmp.file("b/Other.mp4"), {}))};

  const auto mute = plan_mute_jobs(videos, out, "fidelity");
  EXPECT_EQ(names_of(mute), (QStringList{"", "Other.mp4"}));
  const QStringList log = run_plan(mute);
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("出错：无法为输出文件找到可用的名称")))
      << log[0].toStdString();
  EXPECT_EQ(log[1], QStringLiteral("静音完成（优先保真）：Other.mp4"));

  const auto replace =
      plan_replace_jobs({{videos[0], videos[1]}, {videos[1], videos[0]}}, out, 1.5, "fidelity");
  EXPECT_EQ(names_of(replace), (QStringList{"", "Other_1.mp4"})); // the mute wrote Other.mp4
  EXPECT_THROW(replace[0].run(), std::runtime_error);
  EXPECT_EQ(folder_entries(out.text()).size(), taken.size() + 1); // Other.mp4 alone was added
}

} // namespace
} // namespace avbatch
