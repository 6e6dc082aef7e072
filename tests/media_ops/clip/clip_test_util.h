#pragma once

#include "media_ops/clip/audio_clip.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace avbatch::test {

// Every sample the clip gives at that rate and channel count, interleaved.
std::vector<float> read_all(const clip::ClipPtr &clip, int sample_rate, int channels);

// Frames in a sample vector of that channel count.
inline std::size_t frames(const std::vector<float> &samples, int channels) {
  return samples.size() / channels;
}

// The largest absolute sample in [from, to).
float peak(const std::vector<float> &samples, std::size_t from, std::size_t to);

// Where a WAV file's samples start: just past its "data" chunk header.
qsizetype wav_data_offset(const QByteArray &wav);

QByteArray read_bytes(const QString &path);

// Rewrites a media file with each occurrence of `from` replaced by `to`
// (same length), e.g. to name a codec the libraries do not know.
void patch_file(const QString &path, const QByteArray &from, const QByteArray &to);

} // namespace avbatch::test
