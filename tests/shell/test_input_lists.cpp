/*
 * Drives the window's two file lists and its output-folder entry through the real buttons and
 * through hand-made drop events, then checks the rows, the output folder, the log and the boxes
 * shown. The answers for the file and folder choosers are queued on the fixture's seam before the
 * click that uses them; the seam also records chooser titles, start folders and message boxes. The
 * files are really written below the fixture's temporary folder, since the folder walks read the
 * disk. Each expected row is a full path, so a test compares both which files were taken and their
 * order.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace avbatch {
namespace {

using test::rows;

class InputLists : public test::WindowTest {
protected:
  // Drops have to be on, or the lists and the entry would refuse the events that drop() sends.
  InputLists() : WindowTest(test::Drops::On) {}

  // Creates the file with a single byte in it and returns its full path. The byte is no media, so
  // the tests rely on rows being taken by file name and not by content.
  QString touch(const QString &rel) {
    test::write_file(tmp.file(rel), "x");
    return tmp.file(rel);
  }
  // Drops local files (as file URLs) on a widget, as a file manager would.
  bool drop(QWidget *target, const QStringList &paths) {
    // The events only borrow the data, so it must outlive both of them and is deleted after the
    // second send.
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
      urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    // The enter event comes first, as in a real drag; its acceptance is the widget's answer to
    // whether it takes these paths.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent ev(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Sent even when the enter event was refused, which lets a test check that a refusing widget
    // changes nothing.
    QApplication::sendEvent(target, &ev);
    delete mime;
    // This is the answer to the enter event; the effect of the drop itself shows only in the rows
    // or the entry.
    return enter.isAccepted();
  }
};

TEST_F(InputLists, AddFilesKeepsTheChoosersOrderAndSuggestsTheOutputFolder) {
  const QString b = touch("in/b10.mp4"), a = touch("in/a2.mp4"), up = touch("in/CLIP.MP4");
  const QString notes = touch("in/notes.txt");
  set_out_dir("/chosen/before");
  // Five choices become three rows: notes.txt is no video and the second b is a repeat. The log
  // line counts only the repeat, hence 1 and not 2.
  seam->next_files.enqueue({notes, b, a, up, b});
  child<QPushButton>(app, "addVideoFilesButton")->click();
  // A file chosen twice is one row, as the planner counts it; the log says
  // how many were left out, and the count beside the list says how many
  // rows there are.
  EXPECT_EQ(rows(child<QListWidget>(app, "videoList")), QStringList({b, a, up}));
  EXPECT_EQ(log_lines(), QStringList{QStringLiteral("已在列表中的 1 个文件没有重复加入")});
  EXPECT_EQ(child<QLabel>(app, "videoListCount")->text(), QStringLiteral("视频 3 个"));
  // From the first chosen file, video or not.
  EXPECT_EQ(out_dir(), tmp.file("in/output"));
  EXPECT_EQ(seam->chooser_titles.last(), QStringLiteral("选择视频文件"));
  EXPECT_EQ(seam->chooser_starts.last(), QString()) << "the system's choice at first";

  seam->next_files.enqueue({}); // cancelled
  child<QPushButton>(app, "addVideoFilesButton")->click();
  EXPECT_EQ(child<QListWidget>(app, "videoList")->count(), 3);
  // The choosers open where the last addition to this list was.
  EXPECT_EQ(seam->chooser_starts.last(), tmp.file("in"));
  // The walk finds the same three videos again, so no row is added and the log reports 3;
  // notes.txt is again not counted.
  seam->next_folders.enqueue(tmp.file("in"));
  child<QPushButton>(app, "addVideoFolderButton")->click();
  EXPECT_EQ(seam->chooser_starts.last(), tmp.file("in"));
  EXPECT_EQ(child<QListWidget>(app, "videoList")->count(), 3)
      << "the folder's videos are all there";
  EXPECT_EQ(log_lines().last(), QStringLiteral("已在列表中的 3 个文件没有重复加入"));
  child<QPushButton>(app, "clearVideosButton")->click();
  EXPECT_EQ(child<QLabel>(app, "videoListCount")->text(), QStringLiteral("视频 0 个"));
}

// The order goes by file name with digits read as numbers and case ignored: A1, a2, a4, a10. The
// subfolder plays no part, or x/a10 would come before y/A1.
TEST_F(InputLists, AddFolderSortsByNameAcrossSubfoldersSkippingTheOutputFolder) {
  touch("v/x/a10.mp4");
  touch("v/a2.MKV");
  touch("v/y/A1.mp4");
  touch("v/output/a3.mp4"); // an earlier batch's result
  // Only a folder named exactly like the output folder is left out, so this one's video is
  // expected in the list.
  touch("v/outputs/a4.mp4");
  touch("v/song.mp3");
  seam->next_folders.enqueue(tmp.file("v"));
  child<QPushButton>(app, "addVideoFolderButton")->click();
  EXPECT_EQ(rows(child<QListWidget>(app, "videoList")),
            QStringList({tmp.file("v/y/A1.mp4"), tmp.file("v/a2.MKV"), tmp.file("v/outputs/a4.mp4"),
                         tmp.file("v/x/a10.mp4")}));
  EXPECT_EQ(out_dir(), tmp.file("v/output"));
  EXPECT_TRUE(seam->boxes.isEmpty());
}

#ifdef Q_OS_UNIX
// A file named in GBK ("第1集.mp4"), as an archive from a Chinese Windows
// unpacks it; removed by hand, since Qt cannot see it.
class GbkFile {
public:
  // The path is built as bytes, because B5 DA and BC AF are not valid UTF-8 and would not survive
  // in a QString. The literal is split around the "1" since a hex escape takes in each hex digit
  // that follows it: "\xDA1" would be read as one escape.
  explicit GbkFile(const QString &dir)
      : path_(QFile::encodeName(dir) + "/\xB5\xDA"
                                       "1"
                                       "\xBC\xAF.mp4") {
    QDir().mkpath(dir);
    if (FILE *f = std::fopen(path_.constData(), "wb"))
      std::fclose(f);
  }
  // Runs while the fixture's temporary folder still exists, since the object is local to the test
  // body.
  ~GbkFile() { ::unlink(path_.constData()); }
  // A copy would unlink the same path a second time.
  GbkFile(const GbkFile &) = delete;
  GbkFile &operator=(const GbkFile &) = delete;
  // A file system may refuse such a name, so the test asserts this before it expects a warning.
  bool made() const { return ::access(path_.constData(), F_OK) == 0; }

private:
  QByteArray path_;
};

TEST_F(InputLists, FolderWalksSkipTheOutputFolderAndNameTheFilesWhoseNamesCannotBeRead) {
  const QString a = touch("v/a.mp4"), b = touch("v/sub/b.mp4");
  touch("v/output/a.mp4");
  const GbkFile gbk(tmp.file("v"));
  ASSERT_TRUE(gbk.made());
  // The warning is expected to spell each unreadable byte as a backslash, an x and two hex digits,
  // and to leave the plain "1" and ".mp4" as they are.
  const QString unreadable = tmp.file("v") + "/\\xB5\\xDA1\\xBC\\xAF.mp4";

  seam->next_folders.enqueue(tmp.file("v"));
  child<QPushButton>(app, "addVideoFolderButton")->click();
  EXPECT_EQ(rows(child<QListWidget>(app, "videoList")), QStringList({a, b}));
  ASSERT_EQ(seam->boxes.size(), 1);
  EXPECT_EQ(seam->boxes[0].kind, "warning");
  EXPECT_EQ(seam->boxes[0].title, QStringLiteral("提示"));
  EXPECT_EQ(seam->boxes[0].text,
            QStringLiteral(
                "以下文件的名称不是 UTF-8 编码，本程序无法读取，未加入列表（改名后可再添加）：\n") +
                unreadable);

  // A drop of the folder: the same rows again, and one more warning.
  child<QListWidget>(app, "videoList")->clear();
  ASSERT_TRUE(drop(child<QListWidget>(app, "videoList")->viewport(), {tmp.file("v")}));
  EXPECT_EQ(rows(child<QListWidget>(app, "videoList")), QStringList({a, b}));
  ASSERT_EQ(seam->boxes.size(), 2);
  EXPECT_TRUE(seam->boxes[1].text.endsWith(unreadable));

  // Audio folders skip the output folder that is set too.
  const QString s = touch("aud/s.mp3");
  // This folder is not called "output", so it is skipped only because the next line sets it as the
  // output folder.
  touch("aud/out/s.mp3");
  set_out_dir(tmp.file("aud/out"));
  seam->next_folders.enqueue(tmp.file("aud"));
  child<QPushButton>(app, "addAudioFolderButton")->click();
  EXPECT_EQ(rows(child<QListWidget>(app, "audioList")), QStringList({s}));
  ASSERT_TRUE(drop(child<QListWidget>(app, "audioList")->viewport(), {tmp.file("aud")}));
  EXPECT_EQ(rows(child<QListWidget>(app, "audioList")), QStringList({s}));
  // Still the two boxes from the video folder: the audio folder holds no unreadable name.
  EXPECT_EQ(seam->boxes.size(), 2);
}
#endif

TEST_F(InputLists, AudioButtonsNeverTouchTheOutputFolder) {
  const QString s1 = touch("a/s10.mp3"), s2 = touch("a/sub/s9.FLAC");
  touch("a/clip.mp4");
  set_out_dir("/kept");
  seam->next_files.enqueue({s1, tmp.file("a/clip.mp4")});
  child<QPushButton>(app, "addAudioFilesButton")->click();
  // The folder holds s1 again and the new s2. s1 keeps its row and s2 goes below it, although s9
  // would sort before s10.
  seam->next_folders.enqueue(tmp.file("a"));
  child<QPushButton>(app, "addAudioFolderButton")->click();
  EXPECT_EQ(rows(child<QListWidget>(app, "audioList")), QStringList({s1, s2}));
  EXPECT_EQ(child<QLabel>(app, "audioListCount")->text(), QStringLiteral("音频 2 个"));
  // The audio list's choosers follow the audio list, not the videos'.
  EXPECT_EQ(seam->chooser_starts, QStringList({QString(), tmp.file("a")}));
  EXPECT_EQ(out_dir(), "/kept");
  child<QPushButton>(app, "clearAudiosButton")->click();
  EXPECT_EQ(child<QListWidget>(app, "audioList")->count(), 0);
  EXPECT_EQ(out_dir(), "/kept");
}

TEST_F(InputLists, DropOnTheVideoListAddsEachVideoOnceInNaturalOrder) {
  const QString f10 = touch("d/f10.mp4"), f2 = touch("d/sub/f2.mp4");
  touch("d/readme.txt");
  // f10 arrives three times, twice by itself and once through the folder, and gets one row.
  // Dropped files are sorted together, so f2 comes first, whereas the add button keeps the order
  // chosen.
  EXPECT_TRUE(drop(child<QListWidget>(app, "videoList")->viewport(), {f10, tmp.file("d"), f10}));
  EXPECT_EQ(rows(child<QListWidget>(app, "videoList")), QStringList({f2, f10}));
  EXPECT_EQ(out_dir(), tmp.file("d/output"));
}

TEST_F(InputLists, DropOfOnlyAudioOnTheVideoListSetsTheFolderButAddsNoRow) {
  const QString song = touch("m/song.mp3");
  // The missing path is passed over and the song, though no video, still decides the folder:
  // m/song.mp3 gives m/output.
  drop(child<QListWidget>(app, "videoList")->viewport(), {tmp.file("missing.mp4"), song});
  EXPECT_EQ(child<QListWidget>(app, "videoList")->count(), 0);
  EXPECT_EQ(out_dir(), tmp.file("m/output"));

  set_out_dir("/kept");
  // With no existing path in the drop there is nothing to take a folder from, so the entry keeps
  // its text.
  drop(child<QListWidget>(app, "videoList")->viewport(), {tmp.file("missing.mp4")});
  EXPECT_EQ(out_dir(), "/kept");
}

TEST_F(InputLists, DropOnTheAudioList) {
  const QString b = touch("s/b.wav"), a = touch("s/a.mp3");
  touch("s/v.mp4");
  set_out_dir("/kept");
  // b.wav comes both by itself and through the folder, and v.mp4 is no audio, which leaves a and b
  // in sorted order.
  drop(child<QListWidget>(app, "audioList")->viewport(), {b, tmp.file("s")});
  EXPECT_EQ(rows(child<QListWidget>(app, "audioList")), QStringList({a, b}));
  EXPECT_EQ(out_dir(), "/kept");
}

TEST_F(InputLists, DropOnTheOutputFolderEntryTakesTheFolderOrTheFilesFolder) {
  const QString file = touch("o/inner/clip.mp4");
  QFile::link(tmp.file("o/inner"), tmp.file("o/link"));
  drop(child<QLineEdit>(app, "outputFolderEdit"), {file});
  EXPECT_EQ(out_dir(), tmp.file("o/inner"));
  drop(child<QLineEdit>(app, "outputFolderEdit"),
       {tmp.file("o/link")}); // links resolved, no "output" added
  EXPECT_EQ(out_dir(), tmp.file("o/inner"));
  // A path that does not exist leaves the entry as it was.
  drop(child<QLineEdit>(app, "outputFolderEdit"), {tmp.file("nothing")});
  EXPECT_EQ(out_dir(), tmp.file("o/inner"));
}

TEST_F(InputLists, OnlyTheListsAndTheOutputEntryTakeDrops) {
  EXPECT_FALSE(child<QPlainTextEdit>(app, "logView")->acceptDrops());
  EXPECT_FALSE(child<QLineEdit>(app, "fadeOutEdit")->acceptDrops());
  EXPECT_FALSE(child<QLineEdit>(app, "bitrateEdit")->acceptDrops());
  const QString v = touch("z/v.mp4");
  const QString before = child<QPlainTextEdit>(app, "logView")->toPlainText();
  // The events go straight to the log's viewport, so this also checks that no path is inserted as
  // text.
  drop(child<QPlainTextEdit>(app, "logView")->viewport(), {v});
  EXPECT_EQ(child<QPlainTextEdit>(app, "logView")->toPlainText(), before);

  const test::TestWindow without(test::Drops::Off);
  EXPECT_FALSE(child<QListWidget>(without.app, "videoList")->viewport()->acceptDrops());
  EXPECT_FALSE(child<QListWidget>(without.app, "audioList")->viewport()->acceptDrops());
  EXPECT_FALSE(child<QLineEdit>(without.app, "outputFolderEdit")->acceptDrops());
}

} // namespace
} // namespace avbatch
