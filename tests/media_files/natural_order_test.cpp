/*
 * Checks the natural ordering of file names at two levels: the sort of whole lists of paths, and
 * the key a name is turned into. The table test sends bare names through a helper that sorts them
 * as paths and hands the names back, so a row reads as input order and expected order. The second
 * test compares keys directly, for code points, unusual digits and the shape of a key, which a
 * sorted list would not show.
 */
#include "media_files/natural_order.h"
#include "media_files_test_util.h"

#include <gtest/gtest.h>

namespace avbatch {
namespace {

QStringList sort_names(const QStringList &names) {
  QList<MediaPath> paths;
  // The shared folder leaves only the names to decide the order.
  for (const QString &n : names)
    paths.append(MediaPath("dir/" + n));
  QStringList out;
  for (const MediaPath &p : sorted_by_name(paths))
    out.append(p.name());
  return out;
}

TEST(NaturalOrder, SortsNamesByTheirNumbersAndKeepsEqualKeysInPlace) {
  struct Case {
    const char *rule;
    QStringList input, expected;
  };
  const QString fw2 = QString::fromUtf8("第２集.mp4"); // full-width digit two
  // Rows with equal keys come in both input orders, so an unstable sort or a hidden tie-break
  // fails one of them. x1.mp4 precedes x.mp4 because the text before the first number is compared
  // first, and "x" is a prefix of "x.mp".
  const Case cases[] = {
      {"episode numbers",
       {"第10集.mp4", "第2集.mp4", "第1集.mp4"},
       {"第1集.mp4", "第2集.mp4", "第10集.mp4"}},
      {"numbers by value", {"a10.mp4", "a2.mp4"}, {"a2.mp4", "a10.mp4"}},
      {"case and leading zeros equal, stable", {"A1.mp4", "a01.mp4"}, {"A1.mp4", "a01.mp4"}},
      {"same, other input order", {"a01.mp4", "A1.mp4"}, {"a01.mp4", "A1.mp4"}},
      {"full-width digit equals ascii, stable", {fw2, "第2集.mp4"}, {fw2, "第2集.mp4"}},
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

TEST(NaturalOrder, KeyComparesCodePointsAndDigitsBeyondUtf16Units) {
  // U+FF41 (full-width a) is below U+1F600 as a code point, though its UTF-16
  // unit is above the surrogate that encodes U+1F600.
  EXPECT_LT(_natural_key(QString::fromUtf8("ａ")), _natural_key(QString::fromUtf8("😀")));
  // Mathematical bold digits (outside the basic plane) are decimal digits:
  // "a𝟏𝟎" is a10, after a9.
  EXPECT_LT(_natural_key("a9"), _natural_key(QString::fromUtf8("a𝟏𝟎")));
  EXPECT_EQ(_natural_key(QString::fromUtf8("a𝟏𝟎")), _natural_key("A010"));
  EXPECT_EQ(_natural_key("A1.mp4"), _natural_key("a01.mp4"));
  EXPECT_NE(_natural_key("a1.mp4"), _natural_key("a1.mp4x"));

  // Text and numbers alternate, beginning and ending with a text.
  EXPECT_EQ(_natural_key("12").elements().size(), 3u);
  // The parts are "a", 12, "b", 3 and an empty closing text.
  EXPECT_EQ(_natural_key("a12b3").elements().size(), 5u);
  EXPECT_EQ(_natural_key("").elements().size(), 1u);
}

} // namespace
} // namespace avbatch
