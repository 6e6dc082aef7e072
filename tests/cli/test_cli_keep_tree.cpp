// --keep-tree through the real program and the real ffmpeg: a tree of three
// levels with one file name kept below the output folder where a flat run
// numbers the name on; a folder of the tree whose name a file holds fails
// only its own jobs, saying why; and the tree held through --shard, a plan
// file run elsewhere, and a rerun with --skip-existing.

#include "cli_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

using namespace test;

// in/clip.mp4, in/2024/clip.mp4 and in/2024/春/clip.mp4, three videos of one
// name three levels deep, and loose/solo.mp4 to be given by itself.
class KeepTree : public ::testing::Test {
protected:
  void SetUp() override {
    int frequency = 300;
    for (const QString &name :
         {QStringLiteral("in/clip.mp4"), QStringLiteral("in/2024/clip.mp4"),
          QStringLiteral("in/2024/春/clip.mp4"), QStringLiteral("loose/solo.mp4")}) {
      VideoSpec spec;
      spec.seconds = 1;
      spec.width = 160;
      spec.height = 96;
      spec.frequency = frequency += 100; // each its own file
      make_video(tmp.file(name), spec);
    }
  }

  // The inputs: the folder, and the file by itself.
  QStringList inputs() const { return {tmp.file("in"), tmp.file("loose/solo.mp4")}; }

  TempDir tmp;
  const QStringList tree{"2024/clip.mp4", QStringLiteral("2024/春/clip.mp4"), "clip.mp4",
                         "solo.mp4"};
};

TEST_F(KeepTree, SameNamesThreeLevelsDeepKeepTheirNamesWhereAFlatRunNumbersThem) {
  const CliResult flat = run_cli(QStringList{"mute", "-o", tmp.file("flat")} + inputs());
  ASSERT_EQ(flat.status, 0) << flat.err.toStdString();
  EXPECT_EQ(files_below(tmp.file("flat")),
            QStringList({"clip.mp4", "clip_1.mp4", "clip_2.mp4", "solo.mp4"}));

  const CliResult kept =
      run_cli(QStringList{"mute", "--keep-tree", "--json", "-o", tmp.file("kept")} + inputs());
  ASSERT_EQ(kept.status, 0) << kept.err.toStdString();
  EXPECT_EQ(files_below(tmp.file("kept")), tree);
  // Each written from the video in the same place of the tree.
  int done = 0;
  for (const QJsonObject &o : json_lines(kept.out)) {
    if (o.contains("summary"))
      continue;
    ++done;
    EXPECT_EQ(o["outcome"].toString(), "done");
    const QString source = o["source"].toString();
    const QString from = source.startsWith(tmp.file("in/"))
                             ? QDir(tmp.file("in")).relativeFilePath(source)
                             : QFileInfo(source).fileName();
    EXPECT_EQ(QDir(tmp.file("kept")).relativeFilePath(o["output"].toString()), from);
  }
  EXPECT_EQ(done, 4);
}

TEST_F(KeepTree, AFolderOfTheTreeThatAFileHoldsFailsItsJobsWithTheReason) {
  write_file(tmp.file("out/2024"), "someone's file");
  const CliResult r =
      run_cli(QStringList{"mute", "--keep-tree", "--json", "-o", tmp.file("out")} + inputs());
  EXPECT_EQ(r.status, 1) << r.err.toStdString();
  QStringList failed;
  for (const QJsonObject &o : json_lines(r.out)) {
    if (o.contains("summary") || o["outcome"].toString() != "failed")
      continue;
    failed << QDir(tmp.file("in")).relativeFilePath(o["source"].toString());
    EXPECT_TRUE(o["log"].toString().startsWith(QStringLiteral("出错：无法创建文件夹：")))
        << o["log"].toString().toStdString();
    EXPECT_TRUE(o["log"].toString().contains(
        QStringLiteral("（%1 已存在，但不是文件夹）").arg(tmp.file("out/2024"))))
        << o["log"].toString().toStdString();
  }
  failed.sort();
  EXPECT_EQ(failed, QStringList({"2024/clip.mp4", QStringLiteral("2024/春/clip.mp4")}));
  // The others ran; the file is as it was.
  EXPECT_EQ(files_below(tmp.file("out")), QStringList({"2024", "clip.mp4", "solo.mp4"}));
  QFile held(tmp.file("out/2024"));
  ASSERT_TRUE(held.open(QIODevice::ReadOnly));
  EXPECT_EQ(held.readAll(), QByteArray("someone's file"));
}

// Two shares of one batch, each planned on its own as if the folder were
// empty, write one tree between them.
TEST_F(KeepTree, SharesOfOneBatchWriteOneTree) {
  for (const char *share : {"1/2", "2/2"}) {
    const CliResult r = run_cli(
        QStringList{"mute", "--keep-tree", "--shard", share, "-o", tmp.file("out")} + inputs());
    ASSERT_EQ(r.status, 0) << share << r.err.toStdString();
  }
  EXPECT_EQ(files_below(tmp.file("out")), tree);
}

// The plan names each output in its subfolder; run in another folder, it
// makes the same tree.
TEST_F(KeepTree, APlanFileCarriesTheTree) {
  const CliResult planned = run_cli(
      QStringList{"extract", "--keep-tree", "--plan", "--json", "-o", tmp.file("out")} + inputs());
  ASSERT_EQ(planned.status, 0) << planned.err.toStdString();
  QStringList outputs;
  for (const QJsonObject &line : plan_lines(planned.out))
    outputs << QDir(tmp.file("out")).relativeFilePath(line["output"].toString());
  outputs.sort();
  const QStringList mp3s{"2024/clip.mp3", QStringLiteral("2024/春/clip.mp3"), "clip.mp3",
                         "solo.mp3"};
  EXPECT_EQ(outputs, mp3s);
  EXPECT_FALSE(QFileInfo::exists(tmp.file("out"))); // planning makes nothing

  write_file(tmp.file("plan.jsonl"), planned.out.toUtf8());
  QDir().mkpath(tmp.file("elsewhere"));
  const CliResult ran = run_cli({"run", tmp.file("plan.jsonl")}, tmp.file("elsewhere"));
  ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
  EXPECT_EQ(files_below(tmp.file("out")), mp3s);
  EXPECT_TRUE(files_below(tmp.file("elsewhere")).isEmpty());
}

// A rerun finds every finished result in its own subfolder: nothing runs
// again and no copy is made.
TEST_F(KeepTree, ARerunWithSkipExistingFindsTheResultsInTheTree) {
  const QStringList command = QStringList{"mute", "--keep-tree", "-o", tmp.file("out")} + inputs();
  const CliResult first = run_cli(command);
  ASSERT_EQ(first.status, 0) << first.err.toStdString();
  const CliResult again = run_cli(command + QStringList{"--skip-existing"});
  ASSERT_EQ(again.status, 0) << again.err.toStdString();
  EXPECT_EQ(again.out_lines().last(),
            QStringLiteral("共 4 个任务：完成 0 个，跳过 4 个（其中已完成 4 个），失败 0 个"));
  EXPECT_EQ(files_below(tmp.file("out")), tree);
}

} // namespace
} // namespace avbatch
