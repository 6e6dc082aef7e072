#include "batch/pairing.h"

#include <algorithm>
#include <numeric>

namespace avbatch {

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
      // A uniform shuffle's first n entries are a uniform ordered selection.
      std::vector<std::size_t> order(m);
      std::iota(order.begin(), order.end(), 0);
      std::shuffle(order.begin(), order.end(), rng);
      for (std::size_t i = 0; i < n; ++i)
        pairs.emplace_back(videos[i], audios[order[i]]);
    } else {
      std::uniform_int_distribution<std::size_t> pick(0, m - 1);
      for (std::size_t i = 0; i < n; ++i)
        pairs.emplace_back(videos[i], audios[pick(rng)]);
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
