// Which finished result a job of a plan recognises as its own when the
// batch runs again (ExistingOutput::SkipFinished): real media made by
// ffmpeg, jobs run one by one in a chosen order.

#include "batch/planning.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using namespace test;

MediaPath video(const TempDir &tmp, const QString &rel, double seconds = 2) {
  VideoSpec spec;
  spec.seconds = seconds;
  spec.width = 160;
  spec.height = 96;
  return MediaPath(make_video(tmp.file(rel), spec));
}

// The silent-copy job's finished result for `source`, moved to `out`.
void silent_copy(const MediaPath &source, const QString &out) {
  static int made = 0;
  const MediaPath aside(QFileInfo(out).dir().filePath(QStringLiteral("../aside%1").arg(++made)));
  const JobResult r = run_planned(plan_mute_jobs({source}, aside, {})[0]);
  ASSERT_TRUE(r.written) << r.log_text.toStdString();
  ASSERT_TRUE(QFile::rename(r.written->qt_text(), out));
}

// What the job reported: its log text, and the finished result it left as
// it was when it was skipped for one.
struct Reported {
  QString log_text;
  std::optional<QString> finished_before;
  bool operator==(const Reported &) const = default;
};

Reported run(const PlannedJob &job) {
  const JobResult r = run_planned(job);
  return {r.log_text, r.finished_before ? std::optional(r.finished_before->name()) : std::nullopt};
}

void PrintTo(const Reported &r, std::ostream *os) {
  *os << r.log_text.toStdString() << " / "
      << (r.finished_before ? r.finished_before->toStdString() : std::string("-"));
}

TEST(FinishedSkip, OneFinishedFileAnswersForOneJobOnly) {
  TempDir tmp;
  // Two copies of one video under one name: each would make the same
  // file, and only one result is there.
  const QList<MediaPath> videos{video(tmp, "d1/x.mp4"), video(tmp, "d2/x.mp4")};
  const MediaPath out(tmp.file("out"));
  QDir().mkpath(out.qt_text());
  silent_copy(videos[0], tmp.file("out/x.mp4"));
  const std::vector<PlannedJob> plan =
      plan_mute_jobs(videos, out, {}, DiskCheck::Look, FinishedOutputs::Skip);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(run(plan[0]), (Reported{QStringLiteral("跳过（已完成）：x.mp4"), "x.mp4"}));
  EXPECT_EQ(run(plan[1]), (Reported{QStringLiteral("静音完成（优先保真）：x_2.mp4"), {}}));
  EXPECT_EQ(folder_entries(out.qt_text()), QStringList({"x.mp4", "x_2.mp4"}));
}

TEST(FinishedSkip, WithoutTheChoiceAFinishedResultIsMadeAgain) {
  TempDir tmp;
  const QList<MediaPath> videos{video(tmp, "v/x.mp4")};
  const MediaPath beside(tmp.file("v"));
  silent_copy(videos[0], tmp.file("v/x_mute.mp4"));
  // Into its own folder the output carries the suffix; the plan numbers on
  // past the finished file, as it always has.
  const std::vector<PlannedJob> plan = plan_mute_jobs(videos, beside, {});
  EXPECT_EQ(run(plan[0]), (Reported{QStringLiteral("静音完成（优先保真）：x_mute_1.mp4"), {}}));
}

TEST(FinishedSkip, AnotherJobsFreshOutputIsNotTakenForOnesOwnResult) {
  TempDir tmp;
  // Two videos of one name and one length, nothing in the folder yet: the
  // first job writes x.mp4, which the second, planned to write x_1.mp4,
  // could take for its own finished result were it not the first one's.
  const QList<MediaPath> videos{video(tmp, "d1/x.mp4"), video(tmp, "d2/x.mp4")};
  const MediaPath out(tmp.file("out"));
  const std::vector<PlannedJob> plan =
      plan_mute_jobs(videos, out, {}, DiskCheck::Look, FinishedOutputs::Skip);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(run(plan[0]), (Reported{QStringLiteral("静音完成（优先保真）：x.mp4"), {}}));
  EXPECT_EQ(run(plan[1]), (Reported{QStringLiteral("静音完成（优先保真）：x_1.mp4"), {}}));
}

TEST(FinishedSkip, AnExtractedFileIsOnlyItsOwnVideosResult) {
  TempDir tmp;
  // One name, two videos: the mark in the file tells whose it is,
  // whichever job looks first.
  const QList<MediaPath> videos{video(tmp, "a/Trip.mp4"), video(tmp, "b/Trip.mp4", 3)};
  const MediaPath out(tmp.file("out"));
  const ExtractOptions wav{AudioFormat::Wav};
  ASSERT_EQ(run_planned(plan_extract_jobs({videos[1]}, out, wav)[0]).log_text,
            QStringLiteral("提取完成：Trip.wav"));
  const std::vector<PlannedJob> plan =
      plan_extract_jobs(videos, out, wav, DiskCheck::Look, FinishedOutputs::Skip);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(run(plan[0]), (Reported{QStringLiteral("提取完成：Trip_1.wav"), {}}));
  EXPECT_EQ(run(plan[1]), (Reported{QStringLiteral("跳过（已完成）：Trip.wav"), "Trip.wav"}));
}

TEST(FinishedSkip, AShareLooksUnderItsPlannedNameOnly) {
  TempDir tmp;
  const QList<MediaPath> videos{video(tmp, "v/a.mp4"), video(tmp, "v/b.mp4")};
  const MediaPath out(tmp.file("out"));
  QDir().mkpath(out.qt_text());
  silent_copy(videos[0], tmp.file("out/a.mp4"));
  // A result under a numbered name is not where a share looks: its names
  // never number on.
  silent_copy(videos[1], tmp.file("out/b_1.mp4"));
  const std::vector<PlannedJob> plan =
      plan_mute_jobs(videos, out, {}, DiskCheck::AsIfEmpty, FinishedOutputs::Skip);
  EXPECT_EQ(run(plan[0]), (Reported{QStringLiteral("跳过（已完成）：a.mp4"), "a.mp4"}));
  EXPECT_EQ(run(plan[1]), (Reported{QStringLiteral("静音完成（优先保真）：b.mp4"), {}}));
}

} // namespace
} // namespace avbatch
