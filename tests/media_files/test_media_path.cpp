/*
 * Pins down how paths are normalised, split, compared, joined and folded as text under Posix and
 * Windows rules, and how a file's extension marks it as video or audio. Nearly all path cases name
 * their flavour, so both sets of rules are tested on whatever platform runs them. The inputs are
 * plain strings and no test creates a file, so the results rest on spelling alone.
 */
#include "media_files/extensions.h"
#include "media_files/media_path.h"
#include "media_files_support.h"

#include <QSet>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

constexpr PathFlavour Posix = PathFlavour::Posix;
constexpr PathFlavour Windows = PathFlavour::Windows;

struct NormalCase {
  PathFlavour flavour;
  QString input;
  QString text;
};

TEST(MediaPath, NormalForm) {
  // Normalising drops repeated slashes, "." parts and a trailing slash, but keeps the letter case.
  // An empty path becomes ".", and "C:" stays distinct from "C:\", since without the slash it
  // means the current folder on that drive.
  const NormalCase cases[] = {
      {Posix, "a//b/./c/", "a/b/c"},
      {Posix, "./a", "a"},
      {Posix, "a/../b", "a/../b"}, // ".." stays: folding it would bypass links
      {Posix, "", "."},
      {Posix, "//", "/"},
      {Posix, "/x/", "/x"},
      {Posix, "a\\b", "a\\b"}, // a backslash is an ordinary character here
      {Windows, "C:/a//b/", "C:\\a\\b"},
      {Windows, "c:\\a\\.\\..\\b", "c:\\a\\..\\b"},
      {Windows, "a/b\\c", "a\\b\\c"},
      {Windows, "C:", "C:"},
      {Windows, "C:/", "C:\\"},
      {Windows, "//server/share/x.mp4", "\\\\server\\share\\x.mp4"},
      {Windows, "\\x", "\\x"},
  };
  for (const NormalCase &c : cases)
    EXPECT_EQ(MediaPath(c.input, c.flavour).text(), c.text) << c.input.toStdString();
}

TEST(MediaPath, NameStemAndExtension) {
  struct Case {
    QString path, name, stem, ext;
  };
  // An extension needs a dot with something on both sides of it within the name; otherwise the
  // whole name is the stem.
  const Case cases[] = {
      {"dir/clip.final.MP4", "clip.final.MP4", "clip.final", ".MP4"},
      {"dir/.mp4", ".mp4", ".mp4", ""}, // the only dot comes first
      {"clip.", "clip.", "clip.", ""},  // the dot comes last
      {"archive.mp4.bak", "archive.mp4.bak", "archive.mp4", ".bak"},
      {"film.mp4/", "film.mp4", "film", ".mp4"},
      {"..", "..", "..", ""},
      {"/", "", "", ""},
  };
  for (const Case &c : cases) {
    const MediaPath p(c.path, Posix);
    EXPECT_EQ(p.name(), c.name) << c.path.toStdString();
    EXPECT_EQ(p.stem(), c.stem) << c.path.toStdString();
    EXPECT_EQ(p.extension(), c.ext) << c.path.toStdString();
  }
  EXPECT_EQ(MediaPath("C:\\Videos\\Talk.MOV", Windows).stem(), "Talk");
  EXPECT_EQ(MediaPath("C:/Videos/Talk.MOV", Windows).parent().text(), "C:\\Videos");
}

TEST(MediaPath, EqualityFollowsTheFlavour) {
  // On Windows letter case and the kind of slash do not matter.
  EXPECT_EQ(MediaPath("C:/Videos/A.MP4", Windows), MediaPath("c:\\videos\\a.mp4", Windows));
  EXPECT_NE(MediaPath("a/A.mp4", Posix), MediaPath("a/a.mp4", Posix));
  EXPECT_EQ(MediaPath("a//b/./", Posix), MediaPath("a/b", Posix));
  // Relative and absolute spellings of one file stay different paths.
  EXPECT_NE(MediaPath("/x/a.mp4", Posix), MediaPath("a.mp4", Posix));
  EXPECT_NE(MediaPath("a.mp4", Posix), MediaPath("a.mp4", Windows));

  // The two Windows spellings are equal and must also hash alike to collapse into one entry; the
  // two Posix paths differ by case and both stay, which makes three.
  QSet<MediaPath> set{MediaPath("C:/V/a.mp4", Windows), MediaPath("c:\\v\\A.MP4", Windows),
                      MediaPath("/v/a.mp4", Posix), MediaPath("/v/A.mp4", Posix)};
  EXPECT_EQ(set.size(), 3);
}

TEST(MediaPath, JoinParentAndFolding) {
  struct Case {
    PathFlavour flavour;
    QString base, other, joined;
  };
  // An absolute right side replaces the base. On Windows, "\b" keeps the base's drive, "c:b"
  // continues the base because the drive is the same apart from case, and "D:x" replaces it
  // because the drive differs.
  const Case cases[] = {
      {Posix, "/a", "b/c", "/a/b/c"},
      {Posix, "/a", "/b", "/b"},
      {Posix, ".", "x", "x"},
      {Posix, "/a", "", "/a"},
      {Windows, "C:\\a", "D:x", "D:x"},
      {Windows, "C:\\a", "\\b", "C:\\b"},
      {Windows, "C:\\a", "c:b", "C:\\a\\b"},
      {Windows, "C:\\a", "E:/b", "E:\\b"},
      {Windows, "\\\\srv\\share", "x", "\\\\srv\\share\\x"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MediaPath(c.base, c.flavour).joined(c.other).text(), c.joined)
        << c.base.toStdString() << " + " << c.other.toStdString();

  EXPECT_EQ(MediaPath("a", Posix).parent().text(), ".");
  // A root is its own parent, so a loop climbing parents must stop when the path no longer
  // changes.
  EXPECT_EQ(MediaPath("/", Posix).parent().text(), "/");
  EXPECT_EQ(MediaPath("C:\\a", Windows).parent().text(), "C:\\");
  // The first ".." cancels "a" and the second has nothing above the root to remove, so it is
  // dropped. In the relative path below, the leading ".." has to stay.
  EXPECT_EQ(MediaPath("/a/../../b", Posix).lexically_folded().text(), "/b");
  EXPECT_EQ(MediaPath("../a/../b", Posix).lexically_folded().text(), "../b");
  EXPECT_TRUE(MediaPath("C:\\a", Windows).is_absolute());
  // A leading backslash without a drive still depends on the current drive.
  EXPECT_FALSE(MediaPath("\\a", Windows).is_absolute());
  EXPECT_TRUE(MediaPath("\\\\srv\\share", Windows).is_absolute());
}

TEST(Extensions, ClassifiesByTheLastExtensionIgnoringCase) {
  struct Case {
    QString name;
    bool video, audio;
  };
  const Case cases[] = {
      {"Clip.MKV", true, false},
      {"clip.ts", false, false},
      {"clip.mpg", false, false},
      {"song.FLAC", false, true},
      {"archive.mp4.bak", false, false},
      {"movie.tar.mp4", true, false},
      {".mp4", false, false},
      {"clip.", false, false},
      {"film.mp4/voice.wav", false, true},
      {"CLIP.MP4", true, false},
      {"a.WeBm", true, false},
      {"x.opus", false, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(is_video(MediaPath(c.name)), c.video) << c.name.toStdString();
    EXPECT_EQ(is_audio(MediaPath(c.name)), c.audio) << c.name.toStdString();
  }
  // The counts make any added or removed extension a deliberate change here too.
  EXPECT_EQ(VIDEO_EXTS.size(), 8);
  EXPECT_EQ(AUDIO_EXTS.size(), 8);
  // No extension is in both sets, so a file can never count as video and audio at once.
  EXPECT_FALSE(VIDEO_EXTS.intersects(AUDIO_EXTS));
}

} // namespace
} // namespace avbatch
