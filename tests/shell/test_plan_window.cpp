// The window's pairing preview, "跳过已完成" and the end-of-batch notice:
// where the controls stand, the plan "按此计划开始" runs, a batch run again
// over its own results, and the counts a batch ends with.

#include "shell/pairing_preview.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>

#include <map>

namespace avbatch {
namespace {

class PlanWindow : public test::WindowTest {
protected:
  void SetUp() override { show(); }

  QListWidget *videos() const { return child<QListWidget>(app, "videoList"); }
  QListWidget *audios() const { return child<QListWidget>(app, "audioList"); }
  QPushButton *preview_button() const { return child<QPushButton>(app, "previewPairingButton"); }
  QCheckBox *skip_finished() const { return child<QCheckBox>(app, "skipFinishedCheck"); }
  PairingPreview *open_preview() const {
    return app.findChild<PairingPreview *>(QStringLiteral("pairingPreview"));
  }
};

TEST_F(PlanWindow, TheNewControlsStandAtTheFreeRightEndsOfTheirRows) {
  // "跳过已完成" right after "完成后自动打开" on the output row, off.
  EXPECT_EQ(skip_finished()->text(), QStringLiteral("跳过已完成"));
  EXPECT_FALSE(skip_finished()->isChecked());
  const QRect auto_open = geom(child<QCheckBox>(app, "openWhenDoneCheck"));
  const QRect skip = geom(skip_finished());
  EXPECT_GT(skip.left(), auto_open.right());
  EXPECT_EQ(skip.center().y(), auto_open.center().y());
  // "预览配对…" at the right end of the row of "添加音频", "添加文件夹",
  // "清空音频", which keep their places at its left end.
  QPushButton *preview_btn = preview_button();
  QPushButton *add_audios = child<QPushButton>(app, "addAudioFilesButton");
  EXPECT_EQ(preview_btn->text(), QStringLiteral("预览配对…"));
  const QRect preview = geom(preview_btn);
  const QRect clear = geom(child<QPushButton>(app, "clearAudiosButton"));
  EXPECT_EQ(preview.center().y(), clear.center().y());
  EXPECT_EQ(preview.right(), geom(preview_btn->parentWidget()).right());
  EXPECT_EQ(geom(add_audios).left(), geom(add_audios->parentWidget()).left());
  EXPECT_GT(preview.left(), clear.right() + 100);
}

TEST_F(PlanWindow, ThePreviewAsksForTheListsLikeTheCommand) {
  preview_button()->click();
  ASSERT_EQ(seam->boxes.size(), 1);
  EXPECT_EQ(seam->boxes[0].text, QStringLiteral("请先添加视频文件。"));
  test::write_file(tmp.file("a.mp4"), "stand-in");
  videos()->addItem(tmp.file("a.mp4"));
  preview_button()->click();
  ASSERT_EQ(seam->boxes.size(), 2);
  EXPECT_EQ(seam->boxes[1].text, QStringLiteral("请添加至少一个音频文件。"));
  EXPECT_EQ(open_preview(), nullptr);
}

// Random pairing: the batch that "按此计划开始" starts gives each video the
// audio file the table showed beside it, heard by its pitch.
TEST_F(PlanWindow, StartRunsExactlyThePairsShown) {
  const std::map<QString, int> pitch_of{
      {"a.wav", 300}, {"b.wav", 500}, {"c.wav", 700}, {"d.wav", 900}, {"e.wav", 1100}};
  for (const auto &[name, hz] : pitch_of)
    audios()->addItem(test::make_tone(tmp.file("a/" + name), 3.0, 44100, 1, hz));
  for (int i = 1; i <= 5; ++i) {
    test::VideoSpec spec;
    spec.seconds = 1;
    spec.audio = false;
    spec.width = 160;
    spec.height = 96;
    videos()->addItem(test::make_video(tmp.file(QStringLiteral("v/%1.mp4").arg(i)), spec));
  }
  set_out_dir(tmp.file("out"));
  child<QCheckBox>(app, "randomCheck")->setChecked(true);

  preview_button()->click();
  PairingPreview *dialog = open_preview();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  const QAbstractItemModel *table = dialog->findChild<QTableView *>("previewTable")->model();
  ASSERT_EQ(table->rowCount(), 5);
  std::map<QString, QString> shown; // output -> audio
  for (int r = 0; r < 5; ++r)
    shown[table->index(r, 3).data().toString()] = table->index(r, 1).data().toString();
  dialog->findChild<QPushButton *>("previewStart")->click();
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines().size(), 5) << log_lines().join('\n').toStdString();
  for (const auto &[output, audio] : shown)
    EXPECT_NEAR(test::dominant_frequency(tmp.file("out/" + output), 0.2, 0.5), pitch_of.at(audio),
                15)
        << output.toStdString() << " should carry " << audio.toStdString();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(open_preview(), nullptr); // the dialog closed and went
}

// The same silent-copy batch run twice: with the box ticked the second run
// logs each finished output and writes nothing; as the window starts (the
// box off) it writes numbered copies, as it always has.
TEST_F(PlanWindow, RunAgainWithTheBoxTickedSkipsTheFinishedOutputs) {
  for (const char *name : {"x.mp4", "y.mp4"}) {
    test::VideoSpec spec;
    spec.seconds = 1;
    spec.width = 160;
    spec.height = 96;
    videos()->addItem(test::make_video(tmp.file(QString("v/") + name), spec));
  }
  set_out_dir(tmp.file("out"));
  child<QCheckBox>(app, "openWhenDoneCheck")->setChecked(false);
  app.make_silent_copies();
  ASSERT_TRUE(finished());
  ASSERT_EQ(test::folder_entries(tmp.file("out")), QStringList({"x.mp4", "y.mp4"}));

  skip_finished()->setChecked(true);
  app.make_silent_copies();
  ASSERT_TRUE(finished());
  QStringList lines = log_lines();
  lines.sort();
  EXPECT_EQ(lines, QStringList({"跳过（已完成）：x.mp4", "跳过（已完成）：y.mp4"}));
  EXPECT_EQ(test::folder_entries(tmp.file("out")), QStringList({"x.mp4", "y.mp4"}));

  skip_finished()->setChecked(false);
  app.make_silent_copies();
  ASSERT_TRUE(finished());
  EXPECT_EQ(test::folder_entries(tmp.file("out")),
            QStringList({"x.mp4", "x_1.mp4", "y.mp4", "y_1.mp4"}));
}

// Jobs that report a set outcome at once.
std::vector<Job> jobs_ending(int done, int failed, int skipped) {
  std::vector<Job> jobs;
  for (int i = 0; i < done; ++i)
    jobs.push_back([] { return JobResult::done(MediaPath("/out/a.mp4"), "完成：a.mp4"); });
  for (int i = 0; i < failed; ++i)
    jobs.push_back([] { return JobResult::failed(FailReason::Error, "失败：b.mp4"); });
  for (int i = 0; i < skipped; ++i)
    jobs.push_back([] { return JobResult::skipped(SkipReason::OutputTaken, "跳过：c.mp4"); });
  return jobs;
}

// The end of a batch while another window is the active one: one notice
// with the counts, the same counts on the status line's tooltip, the
// status text and the log as they always were.
TEST_F(PlanWindow, ABatchEndingBehindAnotherWindowIsNoticedOnceWithItsCounts) {
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_FALSE(app.isActiveWindow());
  child<QCheckBox>(app, "openWhenDoneCheck")->setChecked(false);
  ASSERT_TRUE(app.run_batch(jobs_ending(3, 2, 1)));
  ASSERT_TRUE(finished());
  const QString counted = QStringLiteral("批处理完成：成功 3，失败 2，跳过 1");
  EXPECT_EQ(seam->notices, QStringList({counted}));
  // The body names the failures and the folder the "打开目录" action shows.
  const QString folder = QDir(out_dir()).absolutePath();
  EXPECT_EQ(seam->notice_bodies,
            QStringList({QStringLiteral("失败 2 个文件\n输出目录：") + folder}));
  EXPECT_EQ(seam->notice_folders, QStringList({folder}));
  auto *status = child<QLabel>(app, "statusLabel");
  EXPECT_EQ(status->text(), QStringLiteral("完成：成功 3 个，失败 2 个，跳过 1 个"));
  EXPECT_EQ(status->toolTip(), counted);
  EXPECT_EQ(log_lines().size(), 6);
  // A new batch clears the last one's counts until it ends.
  ASSERT_TRUE(app.run_batch(jobs_ending(1, 0, 0)));
  EXPECT_EQ(status->toolTip(), QString());
  ASSERT_TRUE(finished());
  EXPECT_EQ(seam->notices.size(), 2);
}

TEST_F(PlanWindow, ABatchEndingInTheActiveWindowIsNotNoticed) {
  app.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app));
  child<QCheckBox>(app, "openWhenDoneCheck")->setChecked(false);
  ASSERT_TRUE(app.run_batch(jobs_ending(2, 0, 0)));
  ASSERT_TRUE(finished());
  EXPECT_TRUE(seam->notices.isEmpty()) << seam->notices.join(' ').toStdString();
  EXPECT_EQ(child<QLabel>(app, "statusLabel")->toolTip(),
            QStringLiteral("批处理完成：成功 2，失败 0，跳过 0"));
}

TEST_F(PlanWindow, AStoppedBatchIsNoticedAsStopped) {
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  app.set_worker_limit(1);
  std::atomic<bool> started{false}, release{false};
  std::vector<Job> jobs{[&] {
    started = true;
    while (!release)
      QThread::msleep(2);
    return JobResult::done(MediaPath("/out/a.mp4"), "完成：a.mp4");
  }};
  for (Job &j : jobs_ending(2, 0, 0))
    jobs.push_back(std::move(j));
  ASSERT_TRUE(app.run_batch(std::move(jobs)));
  ASSERT_TRUE(test::wait_until([&] { return started.load(); }));
  app.stop();
  release = true;
  ASSERT_TRUE(finished());
  EXPECT_EQ(seam->notices, QStringList({QStringLiteral("已停止：成功 1，失败 0，跳过 0")}));
}

} // namespace
} // namespace avbatch
