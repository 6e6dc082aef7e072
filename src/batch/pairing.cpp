#include "batch/pairing.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace avbatch {

namespace {

// A uniform draw from 0 to n - 1 (n > 0). Written out rather than taken from
// std::uniform_int_distribution, whose algorithm each standard library
// chooses for itself: the same seed must give the same pairing on every
// machine of a batch spread over several.
std::uint64_t draw_below(std::uint64_t n, std::mt19937_64 &rng) {
  // 2^64 mod n: rejecting the draws below it leaves a range whose size is a
  // multiple of n, so every remainder is equally likely.
  const std::uint64_t threshold = (0 - n) % n;
  for (;;) {
    const std::uint64_t r = rng();
    if (r >= threshold)
      return r % n;
  }
}

} // namespace

std::vector<VideoAudioPair> pair_videos_with_audios(const QList<MediaPath> &videos,
                                                    const QList<MediaPath> &audios, bool random,
                                                    bool cyclic, std::mt19937_64 &rng) {
  const auto n = static_cast<std::size_t>(videos.size());
  const auto m = static_cast<std::size_t>(audios.size());
  std::vector<VideoAudioPair> pairs;
  if (n == 0 || m == 0)
    return pairs;
  if (random) {
    if (m >= n) {
      // A uniform shuffle's first n entries are a uniform ordered selection
      // (Fisher-Yates, for the same reason as draw_below).
      std::vector<std::size_t> order(m);
      std::iota(order.begin(), order.end(), 0);
      for (std::size_t i = m - 1; i > 0; --i)
        std::swap(order[i], order[draw_below(i + 1, rng)]);
      for (std::size_t i = 0; i < n; ++i)
        pairs.emplace_back(videos[i], audios[order[i]]);
    } else {
      for (std::size_t i = 0; i < n; ++i)
        pairs.emplace_back(videos[i], audios[draw_below(m, rng)]);
    }
  } else if (cyclic) {
    for (std::size_t i = 0; i < n; ++i)
      pairs.emplace_back(videos[i], audios[i % m]);
  } else {
    for (std::size_t i = 0; i < std::min(n, m); ++i)
      pairs.emplace_back(videos[i], audios[i]);
  }
  return pairs;
}

std::mt19937_64 &pairing_rng() {
  static std::mt19937_64 rng = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }();
  return rng;
}

} // namespace avbatch
