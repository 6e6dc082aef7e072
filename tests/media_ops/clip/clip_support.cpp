/*
 * Helpers that turn clips and files into plain vectors and bytes the clip tests can measure. A
 * clip is drained through its stream into one interleaved float vector, which the level and pitch
 * functions then scan. File helpers work on whole files in memory. A missing file, an absent
 * pattern or a failed ffmpeg run throws std::runtime_error, so a test stops there instead of
 * measuring a bad fixture.
 */
#include "clip_support.h"

#include "support/test_support.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace avbatch::test {

std::vector<float> read_all(const clip::ClipPtr &clip, int sample_rate, int channels) {
  std::vector<float> all;
  auto stream = clip->open(sample_rate, channels);
  std::vector<float> block(1000 * channels);
  // read counts frames while the vectors count samples, hence n * channels. A short block is kept
  // as it is; only a read of 0 ends the loop.
  while (const std::size_t n = stream->read(block.data(), 1000))
    all.insert(all.end(), block.begin(), block.begin() + n * channels);
  return all;
}

float peak(const std::vector<float> &samples, std::size_t from, std::size_t to) {
  float most = 0;
  for (std::size_t i = from; i < to && i < samples.size(); ++i)
    most = std::max(most, std::abs(samples[i]));
  return most;
}

// The search starts past the 12-byte RIFF/WAVE header, and 8 skips the chunk's id and size: "data"
// at 36 gives 44.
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
  if (!bytes.contains(from))
    throw std::runtime_error("patch target not found");
  write_file(path, bytes.replace(from, to));
}

QString run_ffmpeg_to_pipe(const QStringList &args, const QString &path) {
  QProcess p;
  p.setStandardOutputFile(path);
  p.start("ffmpeg", QStringList{"-y", "-hide_banner", "-loglevel", "error", "-nostdin"} + args +
                        QStringList{"pipe:1"});
  // Standard output goes to the file, so standard error holds just the messages for the exception.
  if (!p.waitForStarted(-1) || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
      p.exitCode() != 0)
    throw std::runtime_error("ffmpeg failed: " + p.readAllStandardError().toStdString());
  return path;
}

double pitch_hz(const std::vector<float> &mono, int sample_rate) {
  // A crossing counts once the signal is clearly past zero, so that coding
  // noise around zero adds none; the time between the first and the last
  // crossing leaves out any silence before and after the tone.
  const float clear = peak(mono, 0, mono.size()) / 8;
  std::size_t crossings = 0, first = 0, last = 0;
  int side = 0;
  for (std::size_t i = 0; i < mono.size(); ++i) {
    // Samples within the threshold leave `side` as it was, so a slow pass through zero still
    // counts as one crossing.
    const int now = mono[i] > clear ? 1 : mono[i] < -clear ? -1 : 0;
    if (now != 0 && side != 0 && now != side) {
      if (crossings++ == 0)
        first = i;
      last = i;
    }
    if (now != 0)
      side = now;
  }
  if (crossings < 2)
    return 0;
  // n crossings span n - 1 half periods: 5 crossings over 160 samples at 8000 Hz give 4 / 2 * 8000
  // / 160 = 100 Hz.
  return (crossings - 1) / 2.0 * sample_rate / double(last - first);
}

std::size_t full_scale_samples(const std::vector<float> &samples) {
  return std::count_if(samples.begin(), samples.end(), [](float s) { return std::abs(s) >= 1.0f; });
}

std::size_t full_scale_samples(const QByteArray &wav16) {
  std::size_t count = 0;
  for (qsizetype i = wav_data_offset(wav16); i + 1 < wav16.size(); i += 2) {
    // Little-endian pair, low byte first: FF 7F becomes 32767. Going through quint8 stops a
    // negative char from spreading its sign into the high byte.
    const auto s = qint16(quint16(quint8(wav16[i])) | quint16(quint8(wav16[i + 1])) << 8);
    if (s == 32767 || s == -32768)
      ++count;
  }
  return count;
}

} // namespace avbatch::test
