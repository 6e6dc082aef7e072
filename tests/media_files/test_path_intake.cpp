#include "media_files/extensions.h"
#include "media_files/path_intake.h"
#include "media_files_support.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace avbatch {
namespace {

using test::CwdGuard;
using test::mkdirs;
using test::symlink;
using test::TempDir;
using test::touch;

constexpr PathFlavour Posix = PathFlavour::Posix;
constexpr PathFlavour Windows = PathFlavour::Windows;

TEST(CoercePath, TableOfTexts) {
  struct Case {
    PathFlavour flavour;
    QString input;
    std::optional<QString> text; // nothing: the text names nothing
  };
  const Case cases[] = {
      {Posix, "  \"/home/u/a b.mp4\"  ", "/home/u/a b.mp4"},
      {Posix, "{/home/u/a b.mp4}", "/home/u/a b.mp4}"}, // only the left brace goes
      {Posix, "\\ {\"a.mp4\"} \\", "a.mp4\"}"},
      {Posix, "\ta.mp4\n", "\ta.mp4\n"}, // tabs and line breaks stay
      {Posix, "file:///home/u/a.mp4", "/home/u/a.mp4"},
      {Posix, "file://host/home/u/My%20Videos/%E7%AC%AC1%E9%9B%86.mp4?x=1#f",
       QString::fromUtf8("/home/u/My Videos/第1集.mp4")},
      {Posix, "\"file:///tmp/a%23b.mp4\"", "/tmp/a#b.mp4"},
      // A percent sign without two hex digits after it is an ordinary character.
      {Posix, "file:///tmp/100%.mp4", "/tmp/100%.mp4"},
      {Posix, "file:///tmp/a%zz%2.mp4", "/tmp/a%zz%2.mp4"},
      {Posix, "file:///tmp/%e7%ac%ac1%", QString::fromUtf8("/tmp/第1%")},
      {Posix, "FILE:///home/u/a.mp4", "FILE:/home/u/a.mp4"}, // not a URL
      {Posix, "file:///", "/"},
      {Posix, "", std::nullopt},
      {Posix, " {\"\\ ", std::nullopt},
      {Posix, "file://", std::nullopt},
      {Posix, "file://host", std::nullopt},
      {Posix, "file://host?q=/a", std::nullopt},
      {Windows, "file:///C:/My%20Videos/a.mp4", "C:\\My Videos\\a.mp4"},
      {Windows, "file:////C:/a.mp4", "C:\\a.mp4"}, // every leading slash goes
      {Windows, "\"C:\\Videos\\a.mp4\"", "C:\\Videos\\a.mp4"},
      {Windows, "{C:\\My Videos\\a.mp4}", "C:\\My Videos\\a.mp4}"},
      {Windows, "C:\\Videos\\", "C:\\Videos"},
      {Windows, "\\\\server\\share\\a.mp4", "\\\\server\\share\\a.mp4"},
      {Windows, "\" \\\\server\\share\\a.mp4\"", "\\\\server\\share\\a.mp4"},
      {Windows, "C:\\", "C:\\"},
      {Windows, "\"C:\\\"", "C:\\"},
      {Windows, "{C:\\", "C:\\"},
      {Windows, "\\a.mp4", "a.mp4"},
      {Windows, "FILE:///C:/a.mp4", "FILE:\\C:\\a.mp4"},
      {Windows, "file:///", std::nullopt},
      {Windows, "  ", std::nullopt},
  };
  for (const Case &c : cases) {
    const std::optional<MediaPath> p = path_from_input(c.input, c.flavour);
    ASSERT_EQ(p.has_value(), c.text.has_value()) << c.input.toStdString();
    if (p) {
      EXPECT_EQ(p->text(), *c.text) << c.input.toStdString();
      EXPECT_EQ(p->flavour(), c.flavour);
    }
  }
}

// The walked folder's files in the order the file system lists them, as the
// walk must yield them (the listing order is the system's, not ours).
QStringList listing(const QString &dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Unsorted);
}

class NormList : public ::testing::Test {
protected:
  TempDir tmp;
  QString root = tmp.file("videos");
};

TEST_F(NormList, TakesFilesAndWalksFoldersFilesFirstThenSubfoldersDepthFirst) {
  touch(root + "/a.mp4");
  touch(root + "/notes.txt");
  touch(root + "/.hidden.mp4");
  touch(root + "/sub/b.mp4");
  touch(root + "/sub/deep/c.mkv");
  touch(root + "/sub2/d.mov");
  mkdirs(root + "/film.mp4"); // a folder with a video's name is walked, not taken
  touch(root + "/film.mp4/e.webm");

  const QList<MediaPath> got = norm_list({root}, is_video);

  // Expected: the root's own videos in listing order, then each subfolder
  // (in listing order) walked depth first.
  QStringList expected;
  std::function<void(const QString &)> walk = [&](const QString &dir) {
    QStringList subs;
    for (const QString &n : listing(dir)) {
      const QFileInfo fi(dir + "/" + n);
      if (n.startsWith('.'))
        continue; // hidden: not walked
      if (fi.isDir())
        subs.append(fi.filePath());
      else if (is_video(MediaPath(n)))
        expected.append(fi.filePath());
    }
    for (const QString &s : subs)
      walk(s);
  };
  walk(root);
  EXPECT_EQ(texts(got), expected);
  EXPECT_EQ(got.size(), 5);
  // The root's files come before every file in a subfolder, and sub/deep's
  // right after sub's.
  EXPECT_TRUE(texts(got).indexOf(root + "/a.mp4") < 2);
  EXPECT_EQ(texts(got).indexOf(root + "/sub/deep/c.mkv"),
            texts(got).indexOf(root + "/sub/b.mp4") + 1);
}

TEST_F(NormList, SmallTreeWithIsVideo) {
  touch(root + "/a.mp4");
  touch(root + "/notes.txt");
  touch(root + "/sub/b.mp4");
  EXPECT_EQ(texts(norm_list({root}, is_video)),
            QStringList({root + "/a.mp4", root + "/sub/b.mp4"}));
}

TEST_F(NormList, DropsRepeatsAndWhatIsNotARegularFile) {
  const QString a = touch(root + "/a.mp4");
  touch(root + "/b.mp4");
  const QString song = touch(tmp.file("song.mp3"));
  const QString fifo = tmp.file("pipe.mp4");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  symlink(tmp.file("gone.mp4"), tmp.file("dangling.mp4"));

  const QList<MediaPath> got =
      norm_list({a, tmp.file("missing.mp4"), song, fifo, tmp.file("dangling.mp4"),
                 "\"" + root + "\"", a + "/", "", "file://"},
                is_video);
  // a.mp4 given directly stands at its first place; the folder adds only b.
  EXPECT_EQ(texts(got), QStringList({a, root + "/b.mp4"}));
  EXPECT_EQ(texts(norm_list({song, song}, is_audio)), QStringList({song}));
  EXPECT_EQ(norm_list({root}, is_audio).size(), 0);
}

// What a Mac leaves beside copied files ("._clip.mp4"), hidden folders and
// the program's own temporaries lie in the folders a batch reads and writes;
// none of them is a video the user chose. Named on its own, a hidden file is.
TEST_F(NormList, WalksPassOverHiddenEntriesAndTheProgramsTemporaries) {
  const QString video = touch(root + "/clip.mp4");
  test::write_file(root + "/._clip.mp4", QByteArray("\x00\x05\x16\x07junk", 8));
  touch(root + "/.hidden/v.mp4");
  touch(root + "/sub/.avbatch-1234abcd.mp4");
  const QString song = touch(root + "/song.m4a");
  touch(root + "/song_tmp_audio_0123abcd.m4a");
  touch(root + "/avbatch_tmp_audio_89abcdef.m4a");
  // Names that only look like a temporary audio file are the user's.
  const QString near = touch(root + "/song_tmp_audio_0123abc.m4a");

  EXPECT_EQ(texts(norm_list({root}, is_video)), QStringList{video});
  EXPECT_EQ(texts(walk_files(MediaPath(root), is_video)), QStringList{video});
  const QStringList audio = texts(norm_list({root}, is_audio));
  EXPECT_EQ(QSet<QString>(audio.begin(), audio.end()), QSet<QString>({song, near}));

  const QString hidden = root + "/._clip.mp4";
  EXPECT_EQ(texts(norm_list({hidden, root}, is_video)), QStringList({hidden, video}));
  EXPECT_EQ(texts(norm_list({root + "/.hidden"}, is_video)), QStringList{root + "/.hidden/v.mp4"});
}

TEST_F(NormList, LinksToFilesCountLinksToFoldersAreNotEntered) {
  touch(root + "/a.mp4");
  touch(tmp.file("elsewhere/far.mp4"));
  touch(tmp.file("elsewhere/near.mp4"));
  symlink(tmp.file("elsewhere"), root + "/linked_dir");
  symlink(tmp.file("elsewhere/near.mp4"), root + "/link.mp4");

  const QStringList got = texts(norm_list({root}, is_video));
  EXPECT_EQ(QSet<QString>(got.begin(), got.end()),
            QSet<QString>({root + "/a.mp4", root + "/link.mp4"}));
  // A link to a folder given directly is a folder.
  EXPECT_EQ(texts(norm_list({root + "/linked_dir"}, is_video)).size(), 2);
}

TEST_F(NormList, RelativeFolderGivesRelativeFiles) {
  touch(root + "/sub/b.mp4");
  CwdGuard cwd(tmp.path());
  EXPECT_EQ(texts(norm_list({"videos"}, is_video)), QStringList({"videos/sub/b.mp4"}));
  EXPECT_EQ(texts(norm_list({"./videos/sub/b.mp4", "videos//sub/b.mp4"}, is_video)),
            QStringList({"videos/sub/b.mp4"}));
}

TEST_F(NormList, WindowsFlavourMergesCaseAndSlashVariants) {
  // Two real files whose paths differ in case: as Windows paths they are one.
  touch(root + "/dir/a.mp4");
  touch(root + "/DIR/A.MP4");
  const QStringList given = {root + "/dir/a.mp4", root + "\\DIR\\A.MP4"};
  EXPECT_EQ(norm_list({root + "/dir/a.mp4", root + "/DIR/A.MP4"}, is_video, Posix).size(), 2);
  const QList<MediaPath> win = norm_list(given, is_video, Windows);
  ASSERT_EQ(win.size(), 1);
  EXPECT_EQ(win[0], MediaPath(root + "/dir/a.mp4", Windows));
}

TEST_F(NormList, UnreadableFolderIsSkipped) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "the superuser reads every folder";
  touch(root + "/a.mp4");
  touch(root + "/locked/b.mp4");
  ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked").constData(), 0), 0);
  const QStringList got = texts(norm_list({root}, is_video));
  ::chmod(QFile::encodeName(root + "/locked").constData(), 0700);
  EXPECT_EQ(got, QStringList({root + "/a.mp4"}));
}

// The output folder that is set is never walked into, however it is
// written; a folder that is walked itself is still walked.
TEST_F(NormList, TheOutputFolderIsNotEnteredHoweverItIsWritten) {
  const QString a = touch(root + "/a.mp4"), b = touch(root + "/sub/b.mp4");
  touch(root + "/output/a.mp4");
  touch(root + "/sub/output/b.mp4");
  symlink(root, tmp.file("link"));
  CwdGuard cwd(tmp.path());
  const struct {
    const char *how;
    QString skipped;
  } cases[] = {
      {"as it is", root + "/output"},
      {"relative", "videos/output"},
      {"through a link", tmp.file("link/output")},
      {"with a trailing slash and a dot", root + "/./output/"},
  };
  for (const auto &c : cases) {
    WalkScope scope{MediaPath(c.skipped)};
    EXPECT_EQ(texts(norm_list({root}, is_video, scope)),
              QStringList({a, b, root + "/sub/output/b.mp4"}))
        << c.how;
    EXPECT_EQ(scope.unreadable(), QStringList{}) << c.how;
  }
  // The output folder itself, given as an input, is walked.
  WalkScope scope{MediaPath(root + "/output")};
  EXPECT_EQ(texts(norm_list({root + "/output"}, is_video, scope)),
            QStringList({root + "/output/a.mp4"}));
  // Without a scope, or with none set, nothing is left out.
  WalkScope none;
  EXPECT_EQ(norm_list({root}, is_video, none).size(), 4);
  EXPECT_EQ(walk_files(MediaPath(root), is_video).size(), 4);
}

// Names that are not UTF-8: never taken (the platform cannot hand them
// back), but named, with the bytes that are not UTF-8 written as \xHH.
TEST_F(NormList, NamesThatAreNotUtf8AreNamedNotTaken) {
  const QString a = touch(root + "/a.mp4");
  const QByteArray dir = QFile::encodeName(root);
  // GBK "第1集.mp4"; Latin-1 "café.mp3" (not a video: not named); GBK
  // folder "第2集"; a valid UTF-8 name beside them.
  const QByteArray gbk_file = dir + "/\xB5\xDA"
                                    "1"
                                    "\xBC\xAF.mp4";
  const QByteArray latin = dir + "/caf\xE9.mp3";
  const QByteArray gbk_dir = dir + "/\xB5\xDA"
                                   "2"
                                   "\xBC\xAF";
  for (const QByteArray &f : {gbk_file, latin})
    ::close(::open(f.constData(), O_CREAT | O_WRONLY, 0644));
  ::mkdir(gbk_dir.constData(), 0755);
  const QString fine = touch(root + QString::fromUtf8("/第3集.mp4"));

  WalkScope scope;
  const QStringList got = texts(norm_list({root}, is_video, scope));
  EXPECT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>({a, fine}));
  QStringList named = scope.unreadable();
  named.sort();
  EXPECT_EQ(named,
            QStringList({root + "/\\xB5\\xDA1\\xBC\\xAF.mp4", root + "/\\xB5\\xDA2\\xBC\\xAF/"}));
  // A text whose name came in damaged (U+FFFD for the bytes) names nothing
  // and is noted as such; a missing name of plain text is not.
  WalkScope given;
  norm_list({root + QString::fromUtf8("/\uFFFD\uFFFD1\uFFFD\uFFFD.mp4"), root + "/gone.mp4"},
            is_video, given);
  EXPECT_EQ(given.unreadable().size(), 1);

  ::unlink(gbk_file.constData());
  ::unlink(latin.constData());
  ::rmdir(gbk_dir.constData());
}

TEST(ParseDropPaths, KeepsWhatExistsInOrderOnce) {
  TempDir tmp;
  const QString text = touch(tmp.file("notes.txt"));
  const QString dir = mkdirs(tmp.file("folder"));
  symlink(tmp.file("nowhere"), tmp.file("dangling"));
  const QList<MediaPath> got =
      parse_drop_paths({tmp.file("missing.mp4"), "{" + dir, text, "file://" + text,
                        tmp.file("dangling"), dir + "/", ""});
  EXPECT_EQ(texts(got), QStringList({dir, text}));
}

TEST(SafeMkdir, CreatesParentsAndToleratesWhatExists) {
  TempDir tmp;
  const QString deep = tmp.file("a/b/c");
  safe_mkdir(MediaPath(deep));
  EXPECT_TRUE(QFileInfo(deep).isDir());
  const QString kept = touch(deep + "/kept.txt");
  safe_mkdir(MediaPath(deep));
  EXPECT_TRUE(QFileInfo::exists(kept));

  // Many jobs making one folder at the same moment.
  const QString shared = tmp.file("x/y/z");
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      try {
        safe_mkdir(MediaPath(shared));
      } catch (...) {
        ++failures;
      }
    });
  for (std::thread &t : threads)
    t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(QFileInfo(shared).isDir());
}

TEST(SafeMkdir, FailsWhereAFileStandsAndNamesTheFolder) {
  TempDir tmp;
  const QString file = touch(tmp.file("taken"));
  for (const QString &target : {file, file + "/below"}) {
    try {
      safe_mkdir(MediaPath(target));
      ADD_FAILURE() << "no failure for " << target.toStdString();
    } catch (const std::runtime_error &e) {
      const QString message = QString::fromUtf8(e.what());
      EXPECT_TRUE(message.contains(QString::fromUtf8("无法创建文件夹"))) << e.what();
      EXPECT_TRUE(message.contains(target)) << e.what();
    }
  }
  EXPECT_TRUE(QFileInfo(file).isFile());
}

} // namespace
} // namespace avbatch
