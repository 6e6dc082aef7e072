// The pairing preview dialog: its table for each way of pairing, the videos
// left out, renamed outputs, the beds read from real files, and its buttons.

#include "batch/replace_preview.h"
#include "shell/pairing_preview.h"
#include "shell/pairing_preview_model.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::TempDir;

// The table as the user reads it: "video | audio | output" per row.
QStringList table_rows(const PairingPreview &d) {
  const QAbstractItemModel *m = d.findChild<QTableView *>("previewTable")->model();
  QStringList rows;
  for (int r = 0; r < m->rowCount(); ++r)
    rows << QStringList{m->index(r, 0).data().toString(), m->index(r, 1).data().toString(),
                        m->index(r, 3).data().toString()}
                .join(" | ");
  return rows;
}

// Gives the display text of one column, top row first. Columns count from 0: video, audio, length
// handling, output file.
QStringList column(const PairingPreview &d, int c) {
  const QAbstractItemModel *m = d.findChild<QTableView *>("previewTable")->model();
  QStringList cells;
  for (int r = 0; r < m->rowCount(); ++r)
    cells << m->index(r, c).data().toString();
  return cells;
}

// The label must exist under this object name, since the lookup's result is used directly.
QString label_text(const PairingPreview &d, const char *name) {
  return d.findChild<QLabel *>(name)->text();
}

// Each test gets its own fixture object and so its own folder: stand_ins() fills it with input
// files, dialog() plans over them with "out" as the output folder, and the test then reads the
// dialog's widgets and model.
class PreviewDialog : public ::testing::Test {
protected:
  // Writes small text files, not media, which is enough where only names and pairing matter. The
  // paths come back in the order given, so a test can hand them over unsorted.
  QList<MediaPath> stand_ins(const QStringList &relative) {
    QList<MediaPath> paths;
    for (const QString &r : relative) {
      test::write_file(tmp.file(r), "stand-in");
      paths << MediaPath(tmp.file(r));
    }
    return paths;
  }

  // The dialog for these lists, planned by the command's own planner.
  std::unique_ptr<PairingPreview> dialog(const QList<MediaPath> &videos,
                                         const QList<MediaPath> &audios, bool random, bool cyclic,
                                         std::uint64_t seed = 1) {
    // A fresh generator for each call makes the draw depend on the seed alone, so a test can
    // repeat it by running the planner with the same seed and settings.
    std::mt19937_64 rng(seed);
    // The 1.5 turns up again in the length column as the fade-out in seconds.
    const ReplaceSettings s{tmp.file("out"), 1.5, VideoMode::Fidelity, random, cyclic};
    auto d = std::make_unique<PairingPreview>(
        preview_replace_command(videos, audios, s, rng),
        PairingPreviewSource{int(videos.size()), int(audios.size()), random, cyclic});
    // A child widget reports isVisible() only while its window is shown, so the checks on the hint
    // label need this.
    d->show();
    return d;
  }

  TempDir tmp;
};

// Both lists are given out of order and come out sorted, with numbers compared as numbers: ep1,
// ep2, ep3, ep10. Two audio files serve the first two videos; the other two keep a row with an
// empty output cell.
TEST_F(PreviewDialog, InOrderPairsThenTheUnpairedVideosWithTheHint) {
  const auto videos = stand_ins({"v/ep10.mp4", "v/ep2.mp4", "v/ep1.mp4", "v/ep3.mov"});
  const auto audios = stand_ins({"a/b.mp3", "a/a.wav"});
  const auto d = dialog(videos, audios, false, false);
  EXPECT_EQ(table_rows(*d), QStringList({
                                "ep1.mp4 | a.wav | ep1.mp4",
                                "ep2.mp4 | b.mp3 | ep2.mp4",
                                "ep3.mov | 未配对，不处理 | ",
                                "ep10.mp4 | 未配对，不处理 | ",
                            }));
  EXPECT_EQ(d->model()->mark(2), PairingPreviewModel::Mark::Unpaired);
  const QLabel *hint = d->findChild<QLabel *>("previewHint");
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().contains(QStringLiteral("2 个视频未配对，不处理")))
      << hint->text().toStdString();
  EXPECT_TRUE(
      hint->text().contains(QStringLiteral("勾选“循环添加”或“随机分配”可为每个视频配上音频")));
  EXPECT_TRUE(label_text(*d, "previewSummary").contains(QStringLiteral("按顺序配对：共 2 个任务")));
  const QAbstractItemModel *m = d->findChild<QTableView *>("previewTable")->model();
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("视频"));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("音频"));
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("长度处理"));
  EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("输出文件"));
}

TEST_F(PreviewDialog, CyclicPairingGivesEveryVideoTheNextAudioInTurn) {
  // Sorted, the audio files are x, y, and row r takes number r mod 2: row 4, the video 5.mp4, gets
  // x again.
  const auto videos = stand_ins({"v/5.mp4", "v/4.mp4", "v/3.mp4", "v/2.mp4", "v/1.mp4"});
  const auto audios = stand_ins({"a/y.mp3", "a/x.mp3"});
  const auto d = dialog(videos, audios, false, true);
  EXPECT_EQ(column(*d, 0), QStringList({"1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4"}));
  EXPECT_EQ(column(*d, 1), QStringList({"x.mp3", "y.mp3", "x.mp3", "y.mp3", "x.mp3"}));
  EXPECT_FALSE(d->findChild<QLabel *>("previewHint")->isVisible());
  EXPECT_TRUE(label_text(*d, "previewSummary").contains(QStringLiteral("循环添加：共 5 个任务")));
}

TEST_F(PreviewDialog, SeededRandomPairingShowsThePlannersDrawRowByRow) {
  const auto videos =
      stand_ins({"v/a.mp4", "v/b.mp4", "v/c.mp4", "v/d.mp4", "v/e.mp4", "v/f.mp4", "v/g.mp4"});
  const auto audios = stand_ins({"a/1.mp3", "a/2.mp3", "a/3.mp3"});
  for (const std::uint64_t seed : {7u, 2024u}) {
    // Seed, settings and lists must match those dialog() uses below, or the expected draw would no
    // longer be the one shown.
    std::mt19937_64 rng(seed);
    const ReplaceSettings s{tmp.file("out"), 1.5, VideoMode::Fidelity, true, true};
    QStringList expected;
    for (const PlannedJob &job : plan_replace_command(videos, audios, s, rng))
      expected << QStringList{job.source().name(), job.audio()->name(), job.output().name()}.join(
          " | ");
    const auto d = dialog(videos, audios, true, true, seed);
    EXPECT_EQ(table_rows(*d), expected) << "seed " << seed;
    EXPECT_TRUE(label_text(*d, "previewSummary").contains(QStringLiteral("随机分配：共 7 个任务")));
    EXPECT_TRUE(label_text(*d, "previewSummary").contains(QStringLiteral("会重新随机抽取")));
  }
  // With more audio files than videos each video gets another one.
  const auto few = stand_ins({"w/1.mp4", "w/2.mp4", "w/3.mp4"});
  // Five audio files for three videos with cyclic off: three distinct names in the column mean
  // that none was drawn twice.
  const auto many = stand_ins({"b/1.mp3", "b/2.mp3", "b/3.mp3", "b/4.mp3", "b/5.mp3"});
  const auto d = dialog(few, many, true, false, 99);
  const QStringList chosen = column(*d, 1);
  EXPECT_EQ(QSet<QString>(chosen.begin(), chosen.end()).size(), 3)
      << chosen.join(',').toStdString();
}

TEST_F(PreviewDialog, OutputsWhoseNameWasTakenAreMarkedWithTheReason) {
  // One audio file with cyclic pairing gives all four videos a job. The two x.mp4 inputs want the
  // same output name, and y.mkv is written as y.mp4.
  const auto videos = stand_ins({"d1/x.mp4", "d2/x.mp4", "d3/y.mkv", "d4/z.mp4"});
  const auto audios = stand_ins({"a/a.mp3"});
  // Must be there before dialog() plans, since the planner picks y_1.mp4 only because y.mp4 is
  // already in the output folder.
  test::write_file(tmp.file("out/y.mp4"), "an earlier file");
  const auto d = dialog(videos, audios, false, true);
  EXPECT_EQ(column(*d, 3), QStringList({
                               "x.mp4",
                               "x_1.mp4（与第 1 行的输出重名，已改名）",
                               "y_1.mp4（y.mp4 已存在，已改名）",
                               "z.mp4",
                           }));
  using Mark = PairingPreviewModel::Mark;
  EXPECT_EQ(d->model()->mark(0), Mark::None);
  // Clash is a name claimed by an earlier row of the same plan, Taken one that exists on disk. The
  // cell text counts rows from 1, so its row 1 is index 0 here.
  EXPECT_EQ(d->model()->mark(1), Mark::Clash);
  EXPECT_EQ(d->model()->mark(2), Mark::Taken);
  EXPECT_EQ(d->model()->mark(3), Mark::None);
  EXPECT_TRUE(label_text(*d, "previewSummary").contains(QStringLiteral("标色的 2 行")));
  const QAbstractItemModel *m = d->findChild<QTableView *>("previewTable")->model();
  EXPECT_TRUE(m->index(1, 3).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(m->index(0, 3).data(Qt::BackgroundRole).isValid());
  // The cell shows only the file name and the reason; the tooltip holds the full path.
  EXPECT_EQ(m->index(2, 3).data(Qt::ToolTipRole).toString(),
            MediaPath(tmp.file("out/y_1.mp4")).text());
}

TEST_F(PreviewDialog, TheBedColumnFillsFromTheFilesLengths) {
  // Real media is needed here, as the column is worked out from measured lengths.
  test::VideoSpec three;
  three.seconds = 3;
  const QList<MediaPath> videos{MediaPath(test::make_video(tmp.file("v/1.mp4"), three)),
                                MediaPath(test::make_video(tmp.file("v/2.mp4"), three))};
  const QList<MediaPath> audios{MediaPath(test::make_tone(tmp.file("a/1.wav"), 1.0)),
                                MediaPath(test::make_tone(tmp.file("a/2.wav"), 5.0))};
  const auto d = dialog(videos, audios, false, false);
  // Lengths arrive after the dialog is shown, so the column is read only once the model reports
  // them. For the first row, three passes of 1.0 s reach only 3.0 s, short of 3.1 s, hence four;
  // the second cuts 5.0 s down to 3.0 s.
  ASSERT_TRUE(test::wait_until([&] { return d->model()->lengths_read(); }));
  EXPECT_EQ(column(*d, 2), QStringList({
                               "循环 4 遍，截至 3.1 秒（音频 1.0 秒），结尾淡出 1.5 秒",
                               "截取前 3.0 秒（音频 5.0 秒），结尾淡出 1.5 秒",
                           }));
}

TEST_F(PreviewDialog, StartAsksForTheJobsShownAndCloseDoesNot) {
  const auto videos = stand_ins({"v/1.mp4", "v/2.mp4"});
  const auto audios = stand_ins({"a/1.mp3"});
  // Either button closes the dialog, so each gets a new one.
  for (const char *button : {"previewStart", "previewClose"}) {
    const auto d = dialog(videos, audios, false, true);
    int asked = 0;
    QObject::connect(d.get(), &PairingPreview::start_requested, [&] { ++asked; });
    d->findChild<QPushButton *>(button)->click();
    EXPECT_EQ(asked, QString(button) == "previewStart" ? 1 : 0) << button;
    EXPECT_FALSE(d->isVisible()) << button;
    // The jobs stay readable after the dialog has closed. The size is asserted first because the
    // next line indexes the second job.
    ASSERT_EQ(d->jobs().size(), 2u);
    EXPECT_EQ(d->jobs()[1].source().name(), "2.mp4");
  }
}

TEST_F(PreviewDialog, AThousandVideosMakeAThousandRowsAtOnce) {
  QStringList names;
  // Without zero padding the names tell numeric order from text order: sorted as text, the third
  // row would be clip 100 and the last clip 999.
  for (int i = 1; i <= 1000; ++i)
    names << QStringLiteral("v/clip %1.mp4").arg(i);
  const auto videos = stand_ins(names);
  const auto audios = stand_ins({"a/1.mp3", "a/2.mp3", "a/3.mp3"});
  const auto d = dialog(videos, audios, false, false);
  // Three pairs, then 997 videos left out, in numeric order.
  const QStringList rows = table_rows(*d);
  // Read straight after dialog() returns, with no wait, so the rows must all be in the model by
  // then.
  ASSERT_EQ(rows.size(), 1000);
  EXPECT_EQ(rows[2], "clip 3.mp4 | 3.mp3 | clip 3.mp4");
  EXPECT_EQ(rows[999], "clip 1000.mp4 | 未配对，不处理 | ");
}

} // namespace
} // namespace avbatch
