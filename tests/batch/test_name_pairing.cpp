/*
 * Checks how videos find their audio files by name. Each table row goes through paths into
 * pair_videos_by_name, and shown turns the pairs back into text, so a row compares plain lists of
 * strings. The last test looks at the key itself, which decides when two names count as equal.
 */
#include "batch/name_pairing.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace avbatch {
namespace {

QList<MediaPath> paths(const QStringList &texts) {
  QList<MediaPath> out;
  for (const QString &t : texts)
    out << MediaPath(t);
  return out;
}

// "video -> audio" per pair, in the videos' order.
QStringList shown(const std::vector<VideoAudioPair> &pairs) {
  QStringList out;
  for (const auto &[v, a] : pairs)
    out << v.text() + " -> " + a.text();
  return out;
}

// A wanted list shorter than the videos means some stayed unpaired, and an empty one means no pair
// at all. The audios' order matters: with /b/clip_1.wav listed before /a/clip1.wav and neither
// beside the video, the /b file is taken.
TEST(NamePairing, TableOfNames) {
  const struct {
    const char *rule;
    QStringList videos;
    QStringList audios; // in natural order, as the planner sorts them
    QStringList want;
  } cases[] = {
      {"letter case",
       {"/v/Clip01.mp4"},
       {"/a/clip02.wav", "/a/CLIP01.mp3"},
       {"/v/Clip01.mp4 -> /a/CLIP01.mp3"}},
      {"full-width letters, digits and separators",
       {"/v/clip_01.mp4"},
       {"/a/ＣＬＩＰ－０１.wav"},
       {"/v/clip_01.mp4 -> /a/ＣＬＩＰ－０１.wav"}},
      {"separators and white space, full-width space too",
       {"/v/clip_01.mp4", "/v/my.trip-2.mov"},
       {"/a/Clip 01.wav", "/a/My\u3000Trip 2.m4a"},
       {"/v/clip_01.mp4 -> /a/Clip 01.wav", "/v/my.trip-2.mov -> /a/My\u3000Trip 2.m4a"}},
      {"the extension does not count",
       {"/v/song.mp4"},
       {"/a/song.mp3.wav", "/a/song.wav"},
       {"/v/song.mp4 -> /a/song.wav"}},
      {"two matches: the one beside the video wins",
       {"/v/clip1.mp4"},
       {"/a/clip1.wav", "/v/Clip 1.mp3"},
       {"/v/clip1.mp4 -> /v/Clip 1.mp3"}},
      {"two matches, neither beside the video: the first in order",
       {"/v/clip1.mp4"},
       {"/b/clip_1.wav", "/a/clip1.wav"},
       {"/v/clip1.mp4 -> /b/clip_1.wav"}},
      {"no match: the video is left out, the others keep their pairs",
       {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"},
       {"/a/c.wav", "/a/a.wav", "/a/b1.wav"},
       {"/v/a.mp4 -> /a/a.wav", "/v/c.mp4 -> /a/c.wav"}},
      {"digits are not numbers: 1 is not 01", {"/v/clip1.mp4"}, {"/a/clip01.wav"}, {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shown(pair_videos_by_name(paths(c.videos), paths(c.audios))), c.want) << c.rule;
}

// Full-width Ｃｌｉｐ and ０１ fold to clip and 01, while the underscore, spaces, hyphen and dot drop
// out, which joins the rest to clip01take2.
TEST(NamePairing, KeyFoldsWidthCaseAndSeparators) {
  EXPECT_EQ(name_pairing_key(QStringLiteral("Ｃｌｉｐ＿０１ - Take.2")),
            QStringLiteral("clip01take2"));
  // Characters outside the Latin alphabet stay in the key; only the spaces around the 1 go.
  EXPECT_EQ(name_pairing_key(QStringLiteral("第 1 集")), QStringLiteral("第1集"));
}

} // namespace
} // namespace avbatch
