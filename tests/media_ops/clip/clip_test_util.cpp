/*
 * Helpers that drain a clip into one float vector for measuring, and that read or patch fixture
 * files whole in memory, throwing std::runtime_error when a file or byte pattern is not there.
 */
#include "clip_test_util.h"

#include "support/test_support.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace avbatch::test {

std::vector<float> read_all(const clip::ClipPtr &clip, int sample_rate, int channels) {
  std::vector<float> all;
  auto stream = clip->open(sample_rate, channels);
  std::vector<float> block(1000 * channels);
  while (const std::size_t n = stream->read(block.data(), 1000))
    all.insert(all.end(), block.begin(), block.begin() + n * channels);
  return all;
}

float peak(const std::vector<float> &samples, std::size_t from, std::size_t to) {
  float most = 0;
  // The range is clamped to the vector, so one that is empty or starts past the last sample gives
  // 0.
  for (std::size_t i = from; i < to && i < samples.size(); ++i)
    most = std::max(most, std::abs(samples[i]));
  return most;
}

qsizetype wav_data_offset(const QByteArray &wav) {
  const qsizetype at = wav.indexOf("data", 12);
  if (at < 0)
    throw std::runtime_error("no data chunk");
  return at + 8;
}

QByteArray read_bytes(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read fixture");
  return f.readAll();
}

void patch_file(const QString &path, const QByteArray &from, const QByteArray &to) {
  QByteArray bytes = read_bytes(path);
  // Without this check a pattern that is absent would leave the file unchanged and the test would
  // run on an unpatched fixture.
  if (!bytes.contains(from))
    throw std::runtime_error("patch target not found");
  write_file(path, bytes.replace(from, to));
}

} // namespace avbatch::test
