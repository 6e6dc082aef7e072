/*
 * Makes small media files, sound and damaged, by running ffmpeg on its generated test picture and
 * sine tone or by writing bytes directly. Functions that call ffmpeg create the target folder
 * first, and each returns the path it was given so that calls can be nested in a test's file list.
 * Nothing is shared between calls but the encoder options.
 */
#include "fault_media_support.h"

#include "playlist_support.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>

namespace avbatch::test {

namespace {

// The format yuv420p needs an even width and height, so odd_sized_video() spells out its own
// options with yuv444p instead.
const QStringList X264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

QString layout(int channels) {
  return channels == 1 ? "mono" : channels == 2 ? "stereo" : channels == 6 ? "5.1" : "";
}

QString sine(int rate, int seconds = 1) {
  return QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds);
}

// The standard fixes the sequence of mt19937 for a given seed, so the bytes are equal on every
// platform and run.
QByteArray noise(int size, unsigned seed) {
  std::mt19937 gen(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char &c : bytes)
    c = static_cast<char>(gen() & 0xff);
  return bytes;
}

} // namespace

QString good_video(const QString &path) {
  return video_with_sound(path, 2, 44100);
}

QString empty_file(const QString &path) {
  write_file(path, {});
  return path;
}

QString text_file(const QString &path) {
  write_file(path, QStringLiteral("这不是视频，只是几行文字。\nnot a video at all\n").toUtf8());
  return path;
}

QString noise_file(const QString &path) {
  write_file(path, noise(64 * 1024, 20261216));
  return path;
}

QString truncated_mp4(const QString &path) {
  // The added ending makes ffmpeg write MP4 whatever ending `path` has.
  const QString whole = path + ".whole.mp4";
  good_video(whole);
  QFile f(whole);
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  f.close();
  QFile::remove(whole);
  // Of 1000 bytes the first 400 are kept.
  write_file(path, bytes.left(bytes.size() * 2 / 5));
  return path;
}

QString playlist_naming(const QString &path, const QString &target) {
  write_file(path, hls_playlist(target, 50));
  return path;
}

QString script_naming(const QString &path, const QString &target) {
  write_file(path, concat_script(QFileInfo(target).fileName(), 50));
  return path;
}

QString audio_only_mp4(const QString &path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  run_ffmpeg({"-f", "lavfi", "-i", sine(44100), "-c:a", "aac", path});
  return path;
}

QString odd_sized_video(const QString &path, int width, int height) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  run_ffmpeg({"-f", "lavfi", "-i",
              QStringLiteral("testsrc=size=%1x%2:rate=25:duration=1").arg(width).arg(height), "-f",
              "lavfi", "-i", sine(44100), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
              "yuv444p", "-c:a", "aac", path});
  return path;
}

QString variable_rate_video(const QString &path, const QString &scratch) {
  QDir().mkpath(scratch);
  const QString a = QDir(scratch).filePath("part25.mp4"), b = QDir(scratch).filePath("part60.mp4"),
                list = QDir(scratch).filePath("parts.txt");
  run_ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.5"} + X264 +
             QStringList{a});
  run_ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=60:duration=0.5"} + X264 +
             QStringList{b});
  write_file(list, QStringLiteral("file '%1'\nfile '%2'\n").arg(a, b).toUtf8());
  QDir().mkpath(QFileInfo(path).absolutePath());
  // The script names its parts by the paths built above, which may be absolute, and the concat
  // reader refuses those unless "-safe" is 0. Copying the streams keeps each part's frame times;
  // encoding again could even out the two rates.
  run_ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", path});
  return path;
}

QString video_with_sound(const QString &path, int channels, int rate, int seconds) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QString picture = QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds);
  run_ffmpeg(QStringList{"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", sine(rate, seconds),
                         "-ac", QString::number(channels), "-channel_layout", layout(channels)} +
             X264 + QStringList{"-c:a", "aac", "-shortest", path});
  return path;
}

// The length 10 is passed because the header holds zero bytes, at which a plain C string would
// end.
QString corrupt_mp3(const QString &path) {
  // ID3v2.4 header announcing an empty tag, then junk.
  QByteArray bytes("ID3\x04\x00\x00\x00\x00\x00\x00", 10);
  write_file(path, bytes + noise(16 * 1024, 7));
  return path;
}

} // namespace avbatch::test
