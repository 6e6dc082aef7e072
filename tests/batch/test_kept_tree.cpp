// Outputs that keep the input folders' tree ("保持子文件夹结构"): videos of
// one name in three levels of folders need no numbers where a flat batch
// numbers them, in every command that writes outputs; a file given by itself
// goes to the output folder itself; a file that came both ways keeps the
// place it came from first.

#include "batch/command_plans.h"
#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace avbatch {
namespace {

using namespace test;

// A planner of one command, for the videos and their subfolders.
using Planner = std::function<std::vector<PlannedJob>(
    const QList<MediaPath> &videos, const QString &out, const OutputSubfolders &tree)>;

// The plan's outputs relative to `out`, sorted, each with "!" after it when
// its name is not the one it wanted.
QStringList outputs_below(const std::vector<PlannedJob> &plan, const QString &out) {
  QStringList names;
  for (const PlannedJob &job : plan)
    names << QDir(out).relativeFilePath(job.output().text()) +
                 (job.name.why == NameReason::Free ? "" : "!");
  names.sort();
  return names;
}

TEST(KeptTree, SameNamesInThreeLevelsNeedNoNumbersInEveryCommand) {
  TempDir tmp;
  for (const char *name :
       {"in/clip.mp4", "in/2024/clip.mp4", "in/2024/春/clip.mp4", "loose/solo.mp4", "song.mp3"})
    write_file(tmp.file(name), "x"); // planning names outputs without reading them
  const QString out = tmp.file("out");
  // The folder, and a file given by itself.
  const QStringList rows{tmp.file("in"), tmp.file("loose/solo.mp4")};
  const QList<MediaPath> audios{MediaPath(tmp.file("song.mp3"))};

  const struct {
    const char *command;
    QString ext;
    Planner plan;
  } cases[] = {
      {"extract", ".mp3",
       [](const QList<MediaPath> &v, const QString &o, const OutputSubfolders &t) {
         return plan_extract_command(v, {.out_dir = o}, DiskCheck::Look, t);
       }},
      {"mute", ".mp4",
       [](const QList<MediaPath> &v, const QString &o, const OutputSubfolders &t) {
         return plan_mute_command(v, {.out_dir = o}, DiskCheck::Look, t);
       }},
      {"normalize", ".mp4",
       [](const QList<MediaPath> &v, const QString &o, const OutputSubfolders &t) {
         return plan_normalize_command(v, {.out_dir = o}, DiskCheck::Look, t);
       }},
      {"replace", ".mp4",
       [&audios](const QList<MediaPath> &v, const QString &o, const OutputSubfolders &t) {
         std::mt19937_64 rng(1);
         return plan_replace_command(v, audios, {.out_dir = o, .cyclic = true}, rng,
                                     DiskCheck::Look, t);
       }},
  };
  for (const auto &c : cases) {
    const QString e = c.ext;
    // Flat, as ever: one folder, the same name numbered on.
    const QList<MediaPath> flat_videos = collect_videos(rows, MediaPath(out));
    EXPECT_EQ(outputs_below(c.plan(flat_videos, out, {}), out),
              QStringList({"clip" + e, "clip_1" + e + "!", "clip_2" + e + "!", "solo" + e}))
        << c.command;

    OutputSubfolders tree;
    const QList<MediaPath> videos = collect_videos(rows, {}, MediaPath(out), tree);
    EXPECT_EQ(videos, flat_videos) << c.command;
    EXPECT_EQ(
        outputs_below(c.plan(videos, out, tree), out),
        QStringList({"2024/clip" + e, QStringLiteral("2024/春/clip") + e, "clip" + e, "solo" + e}))
        << c.command;
  }
}

// A file listed twice, from its folder and by itself: the first row decides
// where its output goes. The window's rows bring the subfolder they were
// found in with them.
TEST(KeptTree, AFileThatCameTwiceKeepsThePlaceItCameFromFirst) {
  TempDir tmp;
  for (const char *name : {"in/clip.mp4", "in/2024/clip.mp4"})
    write_file(tmp.file(name), "x");
  const QString out = tmp.file("out");
  const QString in = tmp.file("in");
  const QString deep = tmp.file("in/2024/clip.mp4");
  const struct {
    const char *why;
    QStringList rows;
    QList<QStringList> row_subfolders;
    QStringList outputs;
  } cases[] = {
      {"the folder first", {in, deep}, {}, {"2024/clip.mp4", "clip.mp4"}},
      {"the file by itself first", {deep, in}, {}, {"clip.mp4", "clip_1.mp4!"}},
      {"a row that remembers its folder", {deep}, {{"2024"}}, {"2024/clip.mp4"}},
      {"that row before the folder", {deep, in}, {{"2024"}, {}}, {"2024/clip.mp4", "clip.mp4"}},
  };
  for (const auto &c : cases) {
    OutputSubfolders tree;
    const QList<MediaPath> videos = collect_videos(c.rows, c.row_subfolders, MediaPath(out), tree);
    EXPECT_EQ(
        outputs_below(plan_mute_command(videos, {.out_dir = out}, DiskCheck::Look, tree), out),
        c.outputs)
        << c.why;
  }
}

} // namespace
} // namespace avbatch
