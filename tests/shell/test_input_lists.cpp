#include "fake_seam.h"
#include "shell/app.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::rows;

class InputLists : public ::testing::Test {
protected:
  test::FakeSeam *seam = new test::FakeSeam;
  App app{true, std::unique_ptr<UiSeam>(seam)};
  test::TempDir tmp;

  QString touch(const QString &rel) {
    test::write_file(tmp.file(rel), "x");
    return tmp.file(rel);
  }
  // Drops local files (as file URLs) on a widget, as a file manager would.
  bool drop(QWidget *target, const QStringList &paths) {
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
      urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent ev(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &ev);
    delete mime;
    return enter.isAccepted();
  }
};

TEST_F(InputLists, AddFilesKeepsTheChoosersOrderAndSuggestsTheOutputFolder) {
  const QString b = touch("in/b10.mp4"), a = touch("in/a2.mp4"), up = touch("in/CLIP.MP4");
  const QString notes = touch("in/notes.txt");
  app.set_out_dir_var("/chosen/before");
  seam->next_files.enqueue({notes, b, a, up, b});
  app._add_files(app.vlist_main);
  EXPECT_EQ(rows(app.vlist_main), QStringList({b, a, up, b}));
  // From the first chosen file, video or not.
  EXPECT_EQ(app.out_dir_var(), tmp.file("in/output"));
  EXPECT_EQ(seam->chooser_titles.last(), QStringLiteral("选择视频文件"));

  seam->next_files.enqueue({}); // cancelled
  app._add_files(app.vlist_main);
  EXPECT_EQ(app.vlist_main->count(), 4);
}

// The output folder the addition suggests is not walked: its files are
// results of earlier batches, not new videos.
TEST_F(InputLists, AddFolderSortsByNameAcrossSubfoldersButNotTheOutputFolder) {
  touch("v/x/a10.mp4");
  touch("v/a2.MKV");
  touch("v/y/A1.mp4");
  touch("v/output/a3.mp4");
  touch("v/song.mp3");
  seam->next_folders.enqueue(tmp.file("v"));
  app._add_folder(app.vlist_main);
  EXPECT_EQ(rows(app.vlist_main),
            QStringList({tmp.file("v/y/A1.mp4"), tmp.file("v/a2.MKV"), tmp.file("v/x/a10.mp4")}));
  EXPECT_EQ(app.out_dir_var(), tmp.file("v/output"));
}

TEST_F(InputLists, AudioButtonsNeverTouchTheOutputFolder) {
  const QString s1 = touch("a/s10.mp3"), s2 = touch("a/sub/s9.FLAC");
  touch("a/clip.mp4");
  app.set_out_dir_var("/kept");
  seam->next_files.enqueue({s1, tmp.file("a/clip.mp4")});
  app._add_audios();
  seam->next_folders.enqueue(tmp.file("a"));
  app._add_audio_folder();
  EXPECT_EQ(rows(app.audio_box), QStringList({s1, s2, s1}));
  EXPECT_EQ(app.out_dir_var(), "/kept");
  app._clear_list(app.audio_box);
  EXPECT_EQ(app.audio_box->count(), 0);
  EXPECT_EQ(app.out_dir_var(), "/kept");
}

TEST_F(InputLists, DropOnTheVideoListAddsEachVideoOnceInNaturalOrder) {
  const QString f10 = touch("d/f10.mp4"), f2 = touch("d/sub/f2.mp4");
  touch("d/readme.txt");
  EXPECT_TRUE(drop(app.vlist_main->viewport(), {f10, tmp.file("d"), f10}));
  EXPECT_EQ(rows(app.vlist_main), QStringList({f2, f10}));
  EXPECT_EQ(app.out_dir_var(), tmp.file("d/output"));
}

TEST_F(InputLists, DropOfOnlyAudioOnTheVideoListSetsTheFolderButAddsNoRow) {
  const QString song = touch("m/song.mp3");
  drop(app.vlist_main->viewport(), {tmp.file("missing.mp4"), song});
  EXPECT_EQ(app.vlist_main->count(), 0);
  EXPECT_EQ(app.out_dir_var(), tmp.file("m/output"));

  app.set_out_dir_var("/kept");
  drop(app.vlist_main->viewport(), {tmp.file("missing.mp4")});
  EXPECT_EQ(app.out_dir_var(), "/kept");
}

TEST_F(InputLists, DropOnTheAudioList) {
  const QString b = touch("s/b.wav"), a = touch("s/a.mp3");
  touch("s/v.mp4");
  app.set_out_dir_var("/kept");
  drop(app.audio_box->viewport(), {b, tmp.file("s")});
  EXPECT_EQ(rows(app.audio_box), QStringList({a, b}));
  EXPECT_EQ(app.out_dir_var(), "/kept");
}

TEST_F(InputLists, DropOnTheOutputFolderEntryTakesTheFolderOrTheFilesFolder) {
  const QString file = touch("o/inner/clip.mp4");
  QFile::link(tmp.file("o/inner"), tmp.file("o/link"));
  drop(app.out_dir_entry, {file});
  EXPECT_EQ(app.out_dir_var(), tmp.file("o/inner"));
  drop(app.out_dir_entry, {tmp.file("o/link")}); // links resolved, no "output" added
  EXPECT_EQ(app.out_dir_var(), tmp.file("o/inner"));
  drop(app.out_dir_entry, {tmp.file("nothing")});
  EXPECT_EQ(app.out_dir_var(), tmp.file("o/inner"));
}

TEST_F(InputLists, OnlyTheListsAndTheOutputEntryTakeDrops) {
  EXPECT_FALSE(app.log->acceptDrops());
  EXPECT_FALSE(app.fade_out_entry->acceptDrops());
  EXPECT_FALSE(app.extract_bitrate_entry->acceptDrops());
  const QString v = touch("z/v.mp4");
  const QString before = app.log->toPlainText();
  drop(app.log->viewport(), {v});
  EXPECT_EQ(app.log->toPlainText(), before);

  auto *seam2 = new test::FakeSeam;
  App without(false, std::unique_ptr<UiSeam>(seam2));
  EXPECT_FALSE(without.vlist_main->viewport()->acceptDrops());
  EXPECT_FALSE(without.audio_box->viewport()->acceptDrops());
  EXPECT_FALSE(without.out_dir_entry->acceptDrops());
}

} // namespace
} // namespace avbatch
