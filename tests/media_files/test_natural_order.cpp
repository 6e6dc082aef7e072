#include "media_files/natural_order.h"
#include "media_files_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace avbatch {
namespace {

QStringList sort_names(const QStringList &names) {
  QList<MediaPath> paths;
  for (const QString &n : names)
    paths.append(MediaPath("dir/" + n));
  QStringList out;
  for (const MediaPath &p : sorted_by_name(paths))
    out.append(p.name());
  return out;
}

TEST(NaturalOrder, SortsNamesByTheirNumbersAndBreaksTiesByTheirBytes) {
  struct Case {
    const char *rule;
    QStringList input, expected;
  };
  const QString fw2 = QString::fromUtf8("第２集.mp4"); // full-width digit two
  const Case cases[] = {
      {"episode numbers",
       {"第10集.mp4", "第2集.mp4", "第1集.mp4"},
       {"第1集.mp4", "第2集.mp4", "第10集.mp4"}},
      {"numbers by value", {"a10.mp4", "a2.mp4"}, {"a2.mp4", "a10.mp4"}},
      {"case and leading zeros equal: bytes decide", {"a01.mp4", "A1.mp4"}, {"A1.mp4", "a01.mp4"}},
      {"same, other input order", {"A1.mp4", "a01.mp4"}, {"A1.mp4", "a01.mp4"}},
      {"full-width digit equals ascii: bytes decide", {fw2, "第2集.mp4"}, {"第2集.mp4", fw2}},
      {"same, other input order", {"第2集.mp4", fw2}, {"第2集.mp4", fw2}},
      {"full-width digits are numbers", {"第１０集.mp4", fw2}, {fw2, "第１０集.mp4"}},
      {"shorter key first", {"x.mp4", "x1.mp4"}, {"x1.mp4", "x.mp4"}},
      {"leading digit before anything",
       {"!a.mp4", "_b.mp4", "9z.mp4", " c.mp4"},
       {"9z.mp4", " c.mp4", "!a.mp4", "_b.mp4"}},
      {"text ignores case", {"b.mp4", "A.mp4", "c.mp4"}, {"A.mp4", "b.mp4", "c.mp4"}},
      {"extension takes part", {"a.mp4", "a.avi"}, {"a.avi", "a.mp4"}},
      {"30-digit runs by value",
       {"v100000000000000000000000000000.mp4", "v99999999999999999999999999999.mp4",
        "v000000000000000000000000000007.mp4"},
       {"v000000000000000000000000000007.mp4", "v99999999999999999999999999999.mp4",
        "v100000000000000000000000000000.mp4"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sort_names(c.input), c.expected)
        << c.rule << ": " << c.input.join(", ").toStdString();
}

QStringList sort_paths(const QStringList &given) {
  QList<MediaPath> paths;
  for (const QString &t : given)
    paths.append(MediaPath(t));
  return texts(sorted_by_name(paths));
}

// One name in many folders: the folders decide, by natural order of the
// whole path and then by its bytes, whatever order the file system listed
// them in, so every machine pairs, numbers and shares them out alike.
TEST(NaturalOrder, TheSameNameInManyFoldersFollowsTheWholePathInAnyInputOrder) {
  QStringList expected;
  for (int i = 1; i <= 20; ++i)
    expected << QString("lessons/lesson%1/video.mp4").arg(i);
  // Names whose keys are equal, under folders whose keys are equal too:
  // only the bytes tell them apart.
  expected << "lessons/Lesson21/video.mp4"
           << "lessons/lesson021/video.mp4"
           << "lessons/lesson21/Video.mp4"
           << "lessons/lesson21/video.mp4";
  std::mt19937 rng(17);
  QStringList input = expected;
  for (int round = 0; round < 20; ++round) {
    std::shuffle(input.begin(), input.end(), rng);
    EXPECT_EQ(sort_paths(input), expected) << "from " << input.join(", ").toStdString();
  }
  // The name still comes first: a.mp4 in z/ before b.mp4 in a/.
  EXPECT_EQ(sort_paths({"a/b.mp4", "z/a.mp4"}), (QStringList{"z/a.mp4", "a/b.mp4"}));
}

TEST(NaturalOrder, KeyComparesCodePointsAndDigitsBeyondUtf16Units) {
  // U+FF41 (full-width a) is below U+1F600 as a code point, though its UTF-16
  // unit is above the surrogate that encodes U+1F600.
  EXPECT_LT(natural_key(QString::fromUtf8("ａ")), natural_key(QString::fromUtf8("😀")));
  // Mathematical bold digits (outside the basic plane) are decimal digits:
  // "a𝟏𝟎" is a10, after a9.
  EXPECT_LT(natural_key("a9"), natural_key(QString::fromUtf8("a𝟏𝟎")));
  EXPECT_EQ(natural_key(QString::fromUtf8("a𝟏𝟎")), natural_key("A010"));
  EXPECT_EQ(natural_key("A1.mp4"), natural_key("a01.mp4"));
  EXPECT_NE(natural_key("a1.mp4"), natural_key("a1.mp4x"));

  // Text and numbers alternate, beginning and ending with a text.
  EXPECT_EQ(natural_key("12").elements().size(), 3u);
  EXPECT_EQ(natural_key("a12b3").elements().size(), 5u);
  EXPECT_EQ(natural_key("").elements().size(), 1u);
}

} // namespace
} // namespace avbatch
