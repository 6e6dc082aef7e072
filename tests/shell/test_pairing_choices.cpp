// The third pairing box and the pairing table in the window: the three
// boxes exclude each other, and the preview shows who was paired with whom.

#include "shell/pairing_preview.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

class PairingChoices : public test::WindowTest {
protected:
  void SetUp() override { show(); }

  QCheckBox *box(const char *name) const { return child<QCheckBox>(app, name); }
  // Which of cyclic, random and by-name are ticked, as "010".
  QString ticked() const {
    QString t;
    for (const char *name : {"loopCheck", "randomCheck", "nameCheck"})
      t += box(name)->isChecked() ? u'1' : u'0';
    return t;
  }
  QStringList stand_ins(const QStringList &relative) {
    QStringList paths;
    for (const QString &r : relative) {
      test::write_file(tmp.file(r), "stand-in");
      paths << tmp.file(r);
    }
    return paths;
  }
  // The preview's rows as "video | audio".
  QStringList preview_rows() {
    child<QPushButton>(app, "previewPairingButton")->click();
    // The preview before it closed; it goes with the deferred deletions.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *dialog = app.findChild<PairingPreview *>(QStringLiteral("pairingPreview"));
    if (!dialog)
      return {};
    const QAbstractItemModel *m = dialog->findChild<QTableView *>("previewTable")->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r)
      rows << m->index(r, 0).data().toString() + " | " + m->index(r, 1).data().toString();
    return rows;
  }
  QString preview_text(const char *label) {
    auto *dialog = app.findChild<PairingPreview *>(QStringLiteral("pairingPreview"));
    return dialog ? dialog->findChild<QLabel *>(label)->text() : QString();
  }
  // Chooses `entry` in the audio list's menu opened below its rows.
  void choose_in_audio_menu(const QString &entry) {
    QListWidget *list = child<QListWidget>(app, "audioList");
    const QPoint at(5, list->viewport()->height() - 3);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &request);
    QApplication::processEvents();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction *a : menu->actions())
      if (a->text() == entry) {
        a->trigger();
        menu->close();
        QApplication::processEvents();
        return;
      }
    ADD_FAILURE() << "no entry " << entry.toStdString();
  }
};

TEST_F(PairingChoices, TheThreeBoxesExcludeEachOther) {
  EXPECT_EQ(box("nameCheck")->text(), QStringLiteral("按文件名配对"));
  EXPECT_EQ(ticked(), "000");
  // The two old boxes may still both be ticked; random then wins.
  box("loopCheck")->click();
  box("randomCheck")->click();
  EXPECT_EQ(ticked(), "110");
  box("nameCheck")->click();
  EXPECT_EQ(ticked(), "001");
  EXPECT_TRUE(box("loopCheck")->isEnabled()); // random is off again
  box("randomCheck")->click();
  EXPECT_EQ(ticked(), "010");
  box("nameCheck")->click();
  box("loopCheck")->click();
  EXPECT_EQ(ticked(), "100");
  box("loopCheck")->click();
  EXPECT_EQ(ticked(), "000");
  EXPECT_FALSE(app.settings().by_name);
  box("nameCheck")->click();
  EXPECT_TRUE(app.settings().by_name);
}

TEST_F(PairingChoices, ThePreviewShowsTheSameNamedPairsAndTheUnpaired) {
  for (const QString &v : stand_ins({"v/clip_02.mp4", "v/clip_01.mp4", "v/clip_03.mp4"}))
    child<QListWidget>(app, "videoList")->addItem(v);
  for (const QString &a : stand_ins({"a/CLIP-02.mp3", "a/Clip 01.wav", "a/other.wav"}))
    child<QListWidget>(app, "audioList")->addItem(a);
  set_out_dir(tmp.file("out"));
  box("nameCheck")->click();
  EXPECT_EQ(preview_rows(), QStringList({"clip_01.mp4 | Clip 01.wav", "clip_02.mp4 | CLIP-02.mp3",
                                         QStringLiteral("clip_03.mp4 | 未配对，不处理")}));
  EXPECT_TRUE(preview_text("previewSummary").contains(QStringLiteral("按文件名配对：共 2 个任务")))
      << preview_text("previewSummary").toStdString();
  EXPECT_TRUE(preview_text("previewHint").contains(QStringLiteral("1 个视频未配对，不处理")));
  EXPECT_TRUE(seam->boxes.isEmpty());
}

TEST_F(PairingChoices, StartingByNameSaysHowManyVideosAreUnpaired) {
  for (const QString &v : stand_ins({"v/a.mp4", "v/b.mp4", "v/c.mp4"}))
    child<QListWidget>(app, "videoList")->addItem(v);
  child<QListWidget>(app, "audioList")->addItem(stand_ins({"m/z.wav"}).first());
  set_out_dir(tmp.file("out"));
  box("nameCheck")->click();
  // Nothing pairs: told in a box, nothing runs.
  child<QPushButton>(app, "replaceButton")->click();
  ASSERT_TRUE(ended());
  ASSERT_EQ(seam->boxes.size(), 1);
  EXPECT_EQ(seam->boxes[0].text, QStringLiteral("没有一个视频找到同名的音频文件（按文件名配对），"
                                                "没有可处理的配对。"));
  seam->boxes.clear();
  // One pairs: its job runs (and fails on the stand-in), the log counts the
  // other two.
  child<QListWidget>(app, "audioList")->addItem(stand_ins({"m/B.wav"}).first());
  child<QPushButton>(app, "replaceButton")->click();
  ASSERT_TRUE(finished());
  const QStringList log = log_lines();
  EXPECT_TRUE(
      log.contains(QStringLiteral("按文件名配对：2 个视频没有同名的音频文件，未配对，不处理。")))
      << log.join('\n').toStdString();
  EXPECT_EQ(log.filter(QStringLiteral("b.mp4")).size(), 1) << log.join('\n').toStdString();
}

TEST_F(PairingChoices, AnImportedTableDecidesThePairsUntilABoxIsTicked) {
  stand_ins({"v/a.mp4", "v/b.mp4", "m/x.wav", "m/y.wav"});
  set_out_dir(tmp.file("out"));
  box("randomCheck")->click();
  // A bad row changes nothing and says where it is.
  test::write_file(tmp.file("bad.csv"), "video,audio\nv/a.mp4,m/x.wav\nv/b.mp4,m/z.wav\n");
  seam->next_files.enqueue({tmp.file("bad.csv")});
  choose_in_audio_menu(QStringLiteral("导入配对表…"));
  ASSERT_EQ(seam->boxes.size(), 1);
  EXPECT_EQ(seam->boxes[0].text, QStringLiteral("配对表第 3 行：找不到文件 m/z.wav"));
  EXPECT_EQ(child<QListWidget>(app, "videoList")->count(), 0);
  EXPECT_EQ(ticked(), "010");
  seam->boxes.clear();

  // Crosswise, against name order: the table is followed, not the names.
  test::write_file(tmp.file("pairs.csv"),
                   "video,audio,start\nv/a.mp4,m/y.wav,2\nv/b.mp4,m/x.wav,\n");
  seam->next_files.enqueue({tmp.file("pairs.csv")});
  choose_in_audio_menu(QStringLiteral("导入配对表…"));
  EXPECT_EQ(ticked(), "000");
  EXPECT_EQ(test::rows(child<QListWidget>(app, "videoList")),
            QStringList({tmp.file("v/a.mp4"), tmp.file("v/b.mp4")}));
  EXPECT_EQ(test::rows(child<QListWidget>(app, "audioList")),
            QStringList({tmp.file("m/y.wav"), tmp.file("m/x.wav")}));
  EXPECT_TRUE(child<QLabel>(app, "pairTableLabel")->isVisible());
  EXPECT_EQ(preview_rows(), QStringList({"a.mp4 | y.wav", "b.mp4 | x.wav"}));
  EXPECT_TRUE(preview_text("previewSummary").contains(QStringLiteral("按配对表 pairs.csv")));

  // A box ticked ends the table: in-order pairing again when it is unticked.
  box("loopCheck")->click();
  box("loopCheck")->click();
  EXPECT_FALSE(child<QLabel>(app, "pairTableLabel")->isVisible());
  EXPECT_EQ(preview_rows(), QStringList({"a.mp4 | x.wav", "b.mp4 | y.wav"}));
  EXPECT_TRUE(seam->boxes.isEmpty());
}

} // namespace
} // namespace avbatch
