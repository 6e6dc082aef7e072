#include "batch/pairing.h"

#include <QSet>
#include <gtest/gtest.h>

#include <map>

namespace avbatch {
namespace {

QList<MediaPath> names(const QString &prefix, int n) {
  QList<MediaPath> l;
  for (int i = 1; i <= n; ++i)
    l << MediaPath(QStringLiteral("%1%2").arg(prefix).arg(i));
  return l;
}

// The audio names paired with the videos, in video order.
QStringList audios_of(const std::vector<VideoAudioPair> &pairs) {
  QStringList out;
  for (const auto &[v, a] : pairs)
    out << a.text();
  return out;
}

TEST(Pairing, InOrderCyclicAndRandomCounts) {
  std::mt19937_64 rng(1);
  const struct {
    int n, m;
    bool random, cyclic;
    QStringList want; // empty: checked below by rule
  } cases[] = {
      {3, 2, false, false, {"a1", "a2"}}, // third video left out
      {2, 3, false, false, {"a1", "a2"}}, // third audio unused
      {5, 2, false, true, {"a1", "a2", "a1", "a2", "a1"}},
      {2, 3, false, true, {"a1", "a2"}}, // cyclic with m >= n is in order
  };
  for (const auto &c : cases) {
    const auto pairs =
        pair_videos_with_audios(names("v", c.n), names("a", c.m), c.random, c.cyclic, rng);
    EXPECT_EQ(audios_of(pairs), c.want) << c.n << " videos, " << c.m << " audios";
    for (std::size_t i = 0; i < pairs.size(); ++i)
      EXPECT_EQ(pairs[i].first.text(), QStringLiteral("v%1").arg(i + 1));
  }
}

TEST(Pairing, RandomWithEnoughAudiosGivesEveryVideoADifferentOne) {
  std::mt19937_64 rng(2);
  for (const auto &[n, m] : {std::pair{3, 5}, std::pair{3, 3}}) {
    for (int round = 0; round < 50; ++round) {
      // Both boxes ticked: random wins.
      const QStringList got =
          audios_of(pair_videos_with_audios(names("v", n), names("a", m), true, true, rng));
      ASSERT_EQ(got.size(), n);
      EXPECT_EQ(QSet<QString>(got.begin(), got.end()).size(), n) << got.join(',').toStdString();
    }
  }
}

TEST(Pairing, RandomSelectionsAreAllReachedAndRoughlyEven) {
  // 3 of 3: six orders, each about 1/6 of 6000 draws.
  std::mt19937_64 rng(3);
  std::map<QString, int> seen;
  for (int i = 0; i < 6000; ++i)
    ++seen[audios_of(pair_videos_with_audios(names("v", 3), names("a", 3), true, false, rng))
               .join(',')];
  ASSERT_EQ(seen.size(), 6u);
  for (const auto &[order, count] : seen)
    EXPECT_NEAR(count, 1000, 150) << order.toStdString();
}

TEST(Pairing, RandomWithFewerAudiosDrawsEachVideoIndependently) {
  std::mt19937_64 rng(4);
  std::map<QString, int> per_audio;
  bool repeat_seen = false;
  for (int round = 0; round < 200; ++round) {
    const QStringList got =
        audios_of(pair_videos_with_audios(names("v", 5), names("a", 2), true, false, rng));
    ASSERT_EQ(got.size(), 5);
    for (const QString &a : got)
      ++per_audio[a];
    repeat_seen = repeat_seen || got.count("a1") > 1;
  }
  EXPECT_TRUE(repeat_seen);
  EXPECT_NEAR(per_audio["a1"], 500, 100);
  EXPECT_NEAR(per_audio["a2"], 500, 100);
}

// The draws use the generator's numbers alone, not a standard library's
// distribution or shuffle, so one seed gives one pairing on every machine
// and with every compiler: a batch shared out over several machines relies
// on it.
TEST(Pairing, OneSeedGivesOneFixedPairingEverywhere) {
  std::mt19937_64 rng(42);
  EXPECT_EQ(audios_of(pair_videos_with_audios(names("v", 4), names("a", 6), true, false, rng)),
            (QStringList{"a4", "a2", "a6", "a3"}));
  EXPECT_EQ(audios_of(pair_videos_with_audios(names("v", 6), names("a", 3), true, false, rng)),
            (QStringList{"a3", "a2", "a1", "a2", "a2", "a2"}));
}

} // namespace
} // namespace avbatch
