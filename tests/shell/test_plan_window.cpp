// The window's pairing preview and "跳过已完成": where they stand, the plan
// "按此计划开始" runs, and a batch run again over its own results.

#include "fake_seam.h"
#include "media_ops/ffmpeg_tool.h"
#include "shell/app.h"
#include "shell/pairing_preview.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <gtest/gtest.h>

#include <map>

namespace avbatch {
namespace {

class PlanWindow : public ::testing::Test {
protected:
  test::FakeSeam *seam = new test::FakeSeam;
  App app{false, std::unique_ptr<UiSeam>(seam)};
  test::TempDir tmp;
  std::optional<QString> old_bin = ffmpeg_bin();

  void SetUp() override {
    if (!ffmpeg_bin())
      set_ffmpeg_bin(QStandardPaths::findExecutable("ffmpeg"));
    app.root->show();
    QApplication::processEvents();
  }
  void TearDown() override { set_ffmpeg_bin(old_bin); }

  QRect geom(const QWidget *w) const { return QRect(w->mapTo(app.root, QPoint(0, 0)), w->size()); }
  bool finished() {
    for (const auto &box : seam->boxes)
      ADD_FAILURE() << "box: " << box.text.toStdString();
    return test::wait_until([&] { return !app.batch_running(); }, 180000);
  }
  QStringList log_lines() const { return app.log->toPlainText().split('\n', Qt::SkipEmptyParts); }
};

TEST_F(PlanWindow, TheNewControlsStandAtTheFreeRightEndsOfTheirRows) {
  // "跳过已完成" right after "完成后自动打开" on the output row, off.
  EXPECT_EQ(app.cb_skip_finished->text(), QStringLiteral("跳过已完成"));
  EXPECT_FALSE(app.skip_finished_var());
  const QRect auto_open = geom(app.cb_auto_open);
  const QRect skip = geom(app.cb_skip_finished);
  EXPECT_GT(skip.left(), auto_open.right());
  EXPECT_EQ(skip.center().y(), auto_open.center().y());
  // "预览配对…" at the right end of the row of "添加音频", "添加文件夹",
  // "清空音频", which keep their places at its left end.
  EXPECT_EQ(app.preview_btn->text(), QStringLiteral("预览配对…"));
  const QRect preview = geom(app.preview_btn);
  const QRect clear = geom(app.clear_audio_btn);
  EXPECT_EQ(preview.center().y(), clear.center().y());
  EXPECT_EQ(preview.right(), geom(app.preview_btn->parentWidget()).right());
  EXPECT_EQ(geom(app.add_audios_btn).left(), geom(app.add_audios_btn->parentWidget()).left());
  EXPECT_GT(preview.left(), clear.right() + 100);
}

TEST_F(PlanWindow, ThePreviewAsksForTheListsLikeTheCommand) {
  app.preview_btn->click();
  ASSERT_EQ(seam->boxes.size(), 1);
  EXPECT_EQ(seam->boxes[0].text, QStringLiteral("请先添加视频文件。"));
  test::write_file(tmp.file("a.mp4"), "stand-in");
  app.vlist_main->addItem(tmp.file("a.mp4"));
  app.preview_btn->click();
  ASSERT_EQ(seam->boxes.size(), 2);
  EXPECT_EQ(seam->boxes[1].text, QStringLiteral("请添加至少一个音频文件。"));
  EXPECT_TRUE(app.pairing_preview.isNull());
}

// Random pairing: the batch that "按此计划开始" starts gives each video the
// audio file the table showed beside it, heard by its pitch.
TEST_F(PlanWindow, StartRunsExactlyThePairsShown) {
  const std::map<QString, int> pitch_of{
      {"a.wav", 300}, {"b.wav", 500}, {"c.wav", 700}, {"d.wav", 900}, {"e.wav", 1100}};
  for (const auto &[name, hz] : pitch_of)
    app.audio_box->addItem(test::make_tone(tmp.file("a/" + name), 3.0, 44100, 1, hz));
  for (int i = 1; i <= 5; ++i) {
    test::VideoSpec spec;
    spec.seconds = 1;
    spec.audio = false;
    spec.width = 160;
    spec.height = 96;
    app.vlist_main->addItem(test::make_video(tmp.file(QStringLiteral("v/%1.mp4").arg(i)), spec));
  }
  app.set_out_dir_var(tmp.file("out"));
  app.cb_random->setChecked(true);

  app.preview_btn->click();
  auto *dialog = qobject_cast<PairingPreview *>(app.pairing_preview.data());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  const QAbstractItemModel *table = dialog->findChild<QTableView *>("previewTable")->model();
  ASSERT_EQ(table->rowCount(), 5);
  std::map<QString, QString> shown; // output -> audio
  for (int r = 0; r < 5; ++r)
    shown[table->index(r, 3).data().toString()] = table->index(r, 1).data().toString();
  dialog->findChild<QPushButton *>("previewStart")->click();
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines().size(), 5) << app.log->toPlainText().toStdString();
  for (const auto &[output, audio] : shown)
    EXPECT_NEAR(test::dominant_frequency(tmp.file("out/" + output), 0.2, 0.5), pitch_of.at(audio),
                15)
        << output.toStdString() << " should carry " << audio.toStdString();
  QApplication::processEvents();
  EXPECT_TRUE(app.pairing_preview.isNull()); // the dialog closed and went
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
    app.vlist_main->addItem(test::make_video(tmp.file(QString("v/") + name), spec));
  }
  app.set_out_dir_var(tmp.file("out"));
  app.cb_auto_open->setChecked(false);
  app.on_mute_from_main();
  ASSERT_TRUE(finished());
  ASSERT_EQ(test::folder_entries(tmp.file("out")), QStringList({"x.mp4", "y.mp4"}));

  app.cb_skip_finished->setChecked(true);
  app.on_mute_from_main();
  ASSERT_TRUE(finished());
  QStringList lines = log_lines();
  lines.sort();
  EXPECT_EQ(lines, QStringList({"跳过（已完成）：x.mp4", "跳过（已完成）：y.mp4"}));
  EXPECT_EQ(test::folder_entries(tmp.file("out")), QStringList({"x.mp4", "y.mp4"}));

  app.cb_skip_finished->setChecked(false);
  app.on_mute_from_main();
  ASSERT_TRUE(finished());
  EXPECT_EQ(test::folder_entries(tmp.file("out")),
            QStringList({"x.mp4", "x_1.mp4", "y.mp4", "y_1.mp4"}));
}

} // namespace
} // namespace avbatch
