// "保持子文件夹结构" in the window: the box after the output row's others,
// off at first and remembered; ticked, the videos of a folder added or
// dropped are written to the same subfolders of the output folder, a file
// added by itself to the folder itself; off, the same lists give the flat
// batch.

#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

class KeptTreeWindow : public test::WindowTest {
protected:
  KeptTreeWindow() : WindowTest(test::Drops::On) {}
  ~KeptTreeWindow() override { box()->setChecked(false); } // as the next window expects
  QCheckBox *box() { return child<QCheckBox>(app, "keepTreeCheck"); }
  void video(const QString &rel) {
    test::VideoSpec spec;
    spec.seconds = 1;
    spec.width = 160;
    spec.height = 96;
    test::make_video(tmp.file(rel), spec);
  }
  // Drops a folder on the video list, as a file manager would.
  void drop_folder(const QString &folder) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(folder)});
    QWidget *list = child<QListWidget>(app, "videoList")->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &drop);
  }
  // "生成静音视频" into `out`, to its end.
  void make_silent_copies(const QString &out) {
    set_out_dir(out);
    child<QPushButton>(app, "muteButton")->click();
    ASSERT_TRUE(finished());
  }
};

TEST_F(KeptTreeWindow, TheBoxIsRememberedAndTickedKeepsTheAddedFoldersTree) {
  show();
  auto *dates = child<QCheckBox>(app, "keepDatesCheck");
  EXPECT_EQ(box()->text(), QStringLiteral("保持子文件夹结构"));
  EXPECT_FALSE(box()->isChecked());
  EXPECT_EQ(box()->parentWidget(), dates->parentWidget());
  EXPECT_GT(geom(box()).left(), geom(dates).right());
  EXPECT_LE(geom(box()).right(), app.width());

  for (const char *name : {"in/clip.mp4", "in/2024/clip.mp4", "in/2024/春/clip.mp4",
                           "loose/solo.mp4", "more/2025/clip.mp4"})
    video(QString::fromUtf8(name));
  seam->next_folders.enqueue(tmp.file("in"));
  child<QPushButton>(app, "addVideoFolderButton")->click();
  drop_folder(tmp.file("more"));
  // A file by itself, and one of the folder's again: that one keeps its
  // row, and its place in the tree.
  seam->next_files.enqueue({tmp.file("loose/solo.mp4"), tmp.file("in/2024/clip.mp4")});
  child<QPushButton>(app, "addVideoFilesButton")->click();

  box()->setChecked(true);
  make_silent_copies(tmp.file("kept"));
  EXPECT_EQ(test::files_below(tmp.file("kept")),
            QStringList({"2024/clip.mp4", QStringLiteral("2024/春/clip.mp4"), "2025/clip.mp4",
                         "clip.mp4", "solo.mp4"}));
  {
    test::TestWindow again;
    EXPECT_TRUE(child<QCheckBox>(again.app, "keepTreeCheck")->isChecked());
  }

  box()->setChecked(false);
  make_silent_copies(tmp.file("flat"));
  EXPECT_EQ(test::files_below(tmp.file("flat")),
            QStringList({"clip.mp4", "clip_1.mp4", "clip_2.mp4", "clip_3.mp4", "solo.mp4"}));
  test::TestWindow later;
  EXPECT_FALSE(child<QCheckBox>(later.app, "keepTreeCheck")->isChecked());
}

} // namespace
} // namespace avbatch
