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

// Runs ffmpeg (like run_ffmpeg) with its output written to its standard
// output, "pipe:1", and stores what it wrote at path: a file written as a
// stream, the way browser recorders write theirs, whose header states no
// length. Returns path.
QString run_ffmpeg_to_pipe(const QStringList &args, const QString &path);

// The frequency in Hz of a steady tone in mono samples at that rate, from
// its zero crossings.
double pitch_hz(const std::vector<float> &mono, int sample_rate);

// Samples at full scale or beyond: floats of magnitude 1 or more.
std::size_t full_scale_samples(const std::vector<float> &samples);

// Samples at full scale (32767 or -32768) in a 16-bit PCM WAV file.
std::size_t full_scale_samples(const QByteArray &wav16);

} // namespace avbatch::test
