// Files that pose as media or lie about themselves: playlists and scripts
// under a media name, headers that tell a length the data never reaches, a
// sound whose start is damaged, and the way out of the program in the middle
// of a read. Also the accepted extensions, each of which must still open.

#include "clip_support.h"
#include "media_files/extensions.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/read_interrupt.h"
#include "media_ops/clip/video_info.h"
#include "support/playlist_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <random>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

class HostileFiles : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    // The file every playlist and script below names: four seconds of a
    // 1000 Hz tone with a picture, and the same sound alone.
    VideoSpec spec;
    spec.seconds = 4;
    spec.frequency = 1000;
    make_video(file("media/named.mp4"), spec);
    make_tone(file("media/named.mp3"), 4.0, 44100, 2, 1000);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static QString file(const QString &name) { return dir->file(name); }

  static TempDir *dir;
};

TempDir *HostileFiles::dir = nullptr;

TEST_F(HostileFiles, PlaylistsAndScriptsUnderAMediaNameAreRefusedNotFollowed) {
  // A live playlist that names itself: the library would read it again and
  // again, waiting for more.
  write_file(file("self.mp3"), hls_naming_itself(file("self.mp3")));
  write_file(file("hls.mp3"), hls_playlist(file("media/named.mp3"), 50));
  write_file(file("hls.mp4"), hls_playlist(file("media/named.mp4"), 50));
  write_file(file("concat.mp4"), concat_script("media/named.mp4", 50));
  write_file(file("concat.m4a"), concat_script("media/named.mp3", 50));

  const struct {
    const char *name;
    const char *demuxer;
  } cases[] = {
      {"self.mp3", "hls"},      {"hls.mp3", "hls"},       {"hls.mp4", "hls"},
      {"concat.mp4", "concat"}, {"concat.m4a", "concat"},
  };
  const std::pair<const char *, std::function<void(const QString &)>> opens[] = {
      {"open_audio", [](const QString &p) { open_audio(p); }},
      {"open_video", [](const QString &p) { open_video(p); }},
      {"probe_video", [](const QString &p) { probe_video(p); }},
  };
  for (const auto &c : cases) {
    for (const auto &[how, open] : opens) {
      const QString path = file(c.name);
      try {
        open(path);
        ADD_FAILURE() << how << " read " << c.name << " as media";
      } catch (const ClipError &e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("无法打开媒体文件") + quoted_path(path)))
            << how << ": " << e.what();
        EXPECT_TRUE(
            message.contains(QStringLiteral("不是可用的媒体文件（播放列表、脚本或不支持的格式）")))
            << how << ": " << e.what();
        EXPECT_TRUE(
            message.endsWith(QStringLiteral("（%1: Format not on whitelist）").arg(c.demuxer)))
            << how << ": " << e.what();
      }
    }
  }
}

TEST_F(HostileFiles, EveryAcceptedExtensionOpensAsMedia) {
  // One file of every accepted extension, in the container ffmpeg writes
  // for it, with the codecs such files usually hold.
  const struct {
    const char *name;
    QStringList codecs;
  } videos[] = {
      {"a.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
      {"a.flv", {"-c:v", "flv", "-c:a", "libmp3lame"}},
      {"a.m4v", {"-c:v", "libx264", "-c:a", "aac"}},
      {"a.mkv", {"-c:v", "libx264", "-c:a", "aac"}},
      {"a.mov", {"-c:v", "libx264", "-c:a", "aac"}},
      {"a.mp4", {"-c:v", "libx264", "-c:a", "aac"}},
      {"a.webm", {"-c:v", "libvpx", "-c:a", "libopus"}},
      {"a.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}},
  };
  const struct {
    const char *name;
    QStringList codec;
  } audios[] = {
      {"a.aac", {"-c:a", "aac"}},       {"a.flac", {"-c:a", "flac"}},
      {"a.m4a", {"-c:a", "aac"}},       {"a.mp3", {"-c:a", "libmp3lame"}},
      {"a.ogg", {"-c:a", "libvorbis"}}, {"a.opus", {"-c:a", "libopus"}},
      {"a.wav", {"-c:a", "pcm_s16le"}}, {"a.wma", {"-c:a", "wmav2"}},
  };
  QDir().mkpath(file("exts"));
  QStringList covered;
  for (const auto &v : videos) {
    const QString path = file(QStringLiteral("exts/") + v.name);
    run_ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f",
                           "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
                           "-pix_fmt", "yuv420p"} +
               v.codecs + QStringList{path});
    try {
      const VideoClip clip = open_video(path);
      EXPECT_TRUE(clip.picture().has_video) << v.name;
      ASSERT_TRUE(clip.audio()) << v.name;
      EXPECT_NEAR(pitch_hz(read_all(clip.audio(), 44100, 1), 44100), 440, 20) << v.name;
    } catch (const ClipError &e) {
      ADD_FAILURE() << v.name << ": " << e.what();
    }
    covered << QString(v.name).mid(1);
  }
  for (const auto &a : audios) {
    const QString path = file(QStringLiteral("exts/") + a.name);
    run_ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"} +
               a.codec + QStringList{path});
    try {
      EXPECT_NEAR(pitch_hz(read_all(open_audio(path), 44100, 1), 44100), 440, 20) << a.name;
    } catch (const ClipError &e) {
      ADD_FAILURE() << a.name << ": " << e.what();
    }
    covered << QString(a.name).mid(1);
  }
  // The table covers every accepted extension.
  QStringList accepted = (VIDEO_EXTS + AUDIO_EXTS).values();
  accepted.sort();
  covered.sort();
  EXPECT_EQ(covered, accepted);
}

// Rewrites the Duration of a Matroska file's header (a big-endian double, in
// milliseconds at the usual time scale) to `seconds`.
void claim_length(const QString &path, double seconds) {
  QByteArray bytes = read_bytes(path);
  const qsizetype at = bytes.indexOf(QByteArray("\x44\x89\x88", 3));
  ASSERT_GE(at, 0) << "no 8-byte Duration element in " << path.toStdString();
  const quint64 bits = std::bit_cast<quint64>(seconds * 1000.0);
  qToBigEndian(bits, bytes.data() + at + 3);
  write_file(path, bytes);
}

// Where the last video packet of a file ends, in seconds, as ffprobe reads
// the packets that are there.
double last_picture_packet_end(const QString &path) {
  QProcess ffprobe;
  ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=pts_time,duration_time", "-of", "csv=p=0", path});
  if (!ffprobe.waitForFinished(60000))
    return -1;
  double end = -1;
  for (const QByteArray &line : ffprobe.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> fields = line.split(',');
    if (fields.size() >= 2)
      end = std::max(end, fields[0].toDouble() + fields[1].toDouble());
  }
  return end;
}

TEST_F(HostileFiles, AVideoWhoseHeaderClaimsMoreLastsAsLongAsItsPicture) {
  VideoSpec five;
  five.seconds = 5;
  make_video(file("claims/twenty.mkv"), five);
  claim_length(file("claims/twenty.mkv"), 20);
  make_video(file("claims/two_hours.mkv"), five);
  claim_length(file("claims/two_hours.mkv"), 7200);
  // An MP4 with its index in front, cut off after 40% of its bytes: the
  // index still lists every frame of the six seconds.
  VideoSpec six;
  six.seconds = 6;
  make_video(file("claims/whole.mp4"), six);
  run_ffmpeg({"-i", file("claims/whole.mp4"), "-c", "copy", "-movflags", "+faststart",
              file("claims/front.mp4")});
  const QByteArray front = read_bytes(file("claims/front.mp4"));
  write_file(file("claims/cut.mp4"), front.left(front.size() * 40 / 100));
  const double cut_end = last_picture_packet_end(file("claims/cut.mp4"));
  ASSERT_GT(cut_end, 1.0);
  ASSERT_LT(cut_end, 4.0);

  const struct {
    const char *name;
    double stated, real;
  } cases[] = {
      {"twenty.mkv", 20, 5},
      {"two_hours.mkv", 7200, 5},
      {"cut.mp4", 6, cut_end},
  };
  for (const auto &c : cases) {
    const QString path = file(QStringLiteral("claims/") + c.name);
    ASSERT_NEAR(probe_duration(path), c.stated, 0.1) << c.name << ": the header tells the truth";
    const VideoClip video = open_video(path);
    ASSERT_TRUE(video.duration()) << c.name;
    EXPECT_NEAR(*video.duration(), c.real, 0.1) << c.name;
  }
}

// Overwrites the payload of the first `count` ADTS frames of an AAC file with
// bytes that decode to nothing (the headers stay, so the frames are found).
void damage_first_frames(const QString &path, int count) {
  QByteArray bytes = read_bytes(path);
  std::mt19937 rng(5);
  qsizetype at = 0;
  for (int n = 0; n < count; ++n) {
    ASSERT_LT(at + 7, bytes.size());
    ASSERT_EQ(uchar(bytes[at]), 0xFF) << "no ADTS frame at " << at;
    const int length = ((uchar(bytes[at + 3]) & 3) << 11) | (uchar(bytes[at + 4]) << 3) |
                       (uchar(bytes[at + 5]) >> 5);
    for (qsizetype i = at + 7; i < at + length; ++i)
      bytes[i] = char(rng() & 0xFF);
    at += length;
  }
  write_file(path, bytes);
}

TEST_F(HostileFiles, ASoundWhoseFirstFewDozenPacketsAreDamagedStillDecodes) {
  const QString path = file("damaged_start.aac");
  run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-c:a", "aac",
              path});
  constexpr int damaged = 40; // of about 172 frames
  damage_first_frames(path, damaged);

  const std::vector<float> samples = read_all(open_audio(path), 44100, 1);
  // Every good frame after the damage is heard: about 4 s less 40 frames of
  // 1024 samples.
  const double heard = double(samples.size()) / 44100;
  EXPECT_GT(heard, 4.0 - damaged * 1024.0 / 44100 - 0.1);
  EXPECT_NEAR(pitch_hz({samples.end() - 44100, samples.end()}, 44100), 440, 10);
}

TEST_F(HostileFiles, TheProgramsEndEndsAReadUnderWay) {
  // Two minutes of sound in one file: the read must stop inside it.
  const QString path = file("long.wav");
  make_tone(path, 120.0, 8000, 1);
  const ChildOutcome outcome =
      run_in_child([] { return QString(); },
                   [&] {
                     const ClipPtr clip = open_audio(path);
                     auto stream = clip->open(8000, 1);
                     std::vector<float> block(8000);
                     for (int second = 0; second < 5; ++second)
                       if (stream->read(block.data(), 8000) == 0)
                         return QStringLiteral("the sound ended early");
                     end_media_reads();
                     try {
                       for (int second = 5; second < 120; ++second)
                         if (stream->read(block.data(), 8000) == 0)
                           return QStringLiteral("read to the end after the program's end");
                       return QStringLiteral("still reading at the end");
                     } catch (const ClipError &e) {
                       const QString message = QString::fromUtf8(e.what());
                       if (!message.contains(QStringLiteral("程序正在退出")))
                         return message;
                     }
                     // And no file opens any more.
                     try {
                       open_audio(path);
                       return QStringLiteral("a file opened after the end");
                     } catch (const ClipError &) {
                       return QString();
                     }
                   });
  if (outcome.skipped)
    GTEST_SKIP() << outcome.text.toStdString();
  EXPECT_EQ(outcome.text, QString());
}

} // namespace
