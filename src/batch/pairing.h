#pragma once

// Which audio file goes with which video in a replacement batch.

#include "media_files/media_path.h"

#include <QList>

#include <random>
#include <utility>
#include <vector>

namespace avbatch {

using VideoAudioPair = std::pair<MediaPath, MediaPath>;

// Pairs the videos (in their order) with the audio files:
// - random: with at least as many audio files as videos, every video gets a
//   different one, drawn uniformly among all ordered selections; with fewer,
//   each video draws one independently;
// - otherwise cyclic: video i gets audio i modulo their number;
// - otherwise in order: video i gets audio i while both last.
// Random takes precedence when both are chosen. Both lists non-empty. The
// draws depend on the generator's numbers alone, so one seed gives one
// pairing with every compiler and standard library.
std::vector<VideoAudioPair> pair_videos_with_audios(const QList<MediaPath> &videos,
                                                    const QList<MediaPath> &audios, bool random,
                                                    bool cyclic, std::mt19937_64 &rng);

// The process's one generator for random pairing, seeded from the system's
// entropy source the first time it is used. Window's thread only.
std::mt19937_64 &pairing_rng();

} // namespace avbatch
