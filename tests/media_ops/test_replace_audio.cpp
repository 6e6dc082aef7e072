#include "media_ops/replace_audio.h"

#include "media_ops/clip/media_file.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/tool_texts.h"
#include "media_ops/tools_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::ADVICE;
using test::run_replace;
using test::run_replace_list;
using test::shown;

using test::TempDir;

using test::folder_entries;
using test::read_lines;

// The name the temporary audio file of a video with this stem must have.
QRegularExpression temp_audio_name(const QString &stem) {
  return QRegularExpression("^" + QRegularExpression::escape(stem) +
                            "_tmp_audio_[0-9a-f]{8}\\.m4a$");
}

// Every sample of an audio file, mono at 44100 Hz, decoded by the clip layer.
std::vector<float> decode_mono(const QString &path) {
  std::vector<float> all;
  auto stream = clip::open_audio(path)->open(44100, 1);
  float block[4096];
  while (const std::size_t n = stream->read(block, 4096))
    all.insert(all.end(), block, block + n);
  return all;
}

float peak(const std::vector<float> &s, std::size_t from, std::size_t to) {
  float most = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i)
    most = std::max(most, std::abs(s[i]));
  return most;
}

// The pitches of the test media, far enough apart to tell which is heard.
constexpr double OWN_PITCH = 440;   // the videos' own sound
constexpr double TONE_PITCH = 1000; // tone.wav
constexpr double LONG_PITCH = 660;  // long.wav

// MPEG-4 Part 2 pictures: copying keeps them, re-encoding makes H.264.
test::VideoSpec spec_of(double seconds, bool audio) {
  test::VideoSpec spec;
  spec.seconds = seconds;
  spec.audio = audio;
  spec.frequency = int(OWN_PITCH);
  spec.video_codec = "mpeg4";
  return spec;
}

// Media shared by the suite, each made when a test first asks for it (CTest
// runs every test in a process of its own): videos of 1.2 s with and without
// sound of their own, a raw H.264 stream that states no length, a tone of 1 s
// at 48000 Hz (so that the temporary audio's 44100 Hz is the job's choice),
// one of 2 s, and 1 s of noise at 48000 Hz (which, unlike a tone, takes the
// whole bitrate it is given).
class ReplaceAudio : public ::testing::Test {
protected:
  static void TearDownTestSuite() {
    delete media;
    media = nullptr;
  }
  static QString media_file(const QString &name) {
    if (!media)
      media = new TempDir;
    const QString path = media->file(name);
    if (QFile::exists(path))
      return path;
    if (name == "clip.mp4")
      test::make_video(path, spec_of(1.2, true));
    else if (name == "quiet.mkv")
      test::make_video(path, spec_of(1.2, false));
    else if (name == "empty.avi") // a picture stream that never got a frame: no length
      test::run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-frames:v",
                        "0", "-c:v", "mpeg4", path});
    else if (name == "tone.wav")
      test::make_tone(path, 1.0, 48000, 2, int(TONE_PITCH));
    else if (name == "long.wav")
      test::make_tone(path, 2.0, 44100, 2, int(LONG_PITCH));
    else if (name == "noise.wav")
      test::run_ffmpeg({"-f", "lavfi", "-i",
                        "anoisesrc=duration=1:sample_rate=48000:amplitude=0.3:seed=1", "-ac", "2",
                        path});
    else
      throw std::logic_error("no such test media");
    return path;
  }
  static QList<MediaPath> tone() { return {MediaPath(media_file("tone.wav"))}; }

  void TearDown() override { set_ffmpeg_bin(std::nullopt); }

  // A fake ffmpeg (see write_recording_tool), located as the program's tool.
  QString fake_tool(int status, const QString &stderr_file = {}) {
    // The fixture's videos last 1.2 s: so does what the stand-in writes.
    return test::locate_recording_tool(tmp.file("tools/ffmpeg"), args_log, status, stderr_file,
                                       1.2);
  }

  static TempDir *media;
  TempDir tmp;
  QString args_log = tmp.file("args.log");
};

TempDir *ReplaceAudio::media = nullptr;

// What every input of the tool is preceded by: the local file protocol and
// the demuxers of the accepted extensions only, so that a playlist or a
// script is refused instead of followed.
#define MEDIA_ONLY                                                                                 \
  "-protocol_whitelist", "file", "-format_whitelist",                                              \
      "aac,asf,avi,flac,flv,m4v,matroska,mov,mp3,ogg,wav"

TEST(ReplaceAudioCommand, CompatAndFidelityVectors) {
  EXPECT_EQ(
      replace_audio_command("/t/ffmpeg", "/in/a b.mkv", "/out/a b_tmp_audio_0123abcd.m4a",
                            "/out/a b.mp4", true),
      (QStringList{"/t/ffmpeg",   "-y",        MEDIA_ONLY,   "-i",
                   "/in/a b.mkv", MEDIA_ONLY,  "-i",         "/out/a b_tmp_audio_0123abcd.m4a",
                   "-map",        "0:v:0",     "-map",       "1:a:0",
                   "-c:v",        "libx264",   "-preset",    "medium",
                   "-crf",        "18",        "-pix_fmt",   "yuv420p",
                   "-c:a",        "aac",       "-shortest",  "-map_metadata",
                   "0",           "-movflags", "+faststart", "/out/a b.mp4"}));
  EXPECT_EQ(
      replace_audio_command("ffmpeg", "in.mkv", "t.m4a", "out.mp4", false),
      (QStringList{"ffmpeg", "-y",        MEDIA_ONLY,   "-i",     "in.mkv",    MEDIA_ONLY,
                   "-i",     "t.m4a",     "-map",       "0:v:0",  "-map",      "1:a:0",
                   "-c:v",   "copy",      "-c:a",       "aac",    "-shortest", "-map_metadata",
                   "0",      "-movflags", "+faststart", "out.mp4"}));
}

TEST(TempAudioPath, StemRandomDigitsAndM4aInTheOutputFolder) {
  const MediaPath a = temp_audio_path(MediaPath("/in/My Clip.v2.MOV"), MediaPath("/out/dir"));
  const MediaPath b = temp_audio_path(MediaPath("/in/My Clip.v2.MOV"), MediaPath("/out/dir"));
  EXPECT_EQ(a.parent(), MediaPath("/out/dir"));
  EXPECT_TRUE(temp_audio_name("My Clip.v2").match(a.name()).hasMatch()) << a.text().toStdString();
  EXPECT_NE(a, b) << "each job draws its own digits";
}

TEST_F(ReplaceAudio, RealToolGivesOneVideoAndOneAacStreamInBothModes) {
  set_ffmpeg_bin(std::nullopt); // the bare name, found on the search path
  QDir().mkpath(tmp.file("src"));
  const QString own = test::make_video(tmp.file("src/Talk.mkv"), spec_of(1.2, true));
  const struct {
    const char *why;
    QString video;
    const char *audio;
    double fade;
    QString out_dir;
    VideoMode mode;
    QString text;
    QString picture; // the output's video codec
    double pitch;    // of the sound heard
    bool faded;
  } cases[] = {
      {"own sound replaced, picture copied, short audio looped and faded", media_file("clip.mp4"),
       "tone.wav", 0.5, tmp.file("out1"), VideoMode::Fidelity, "替换完成（优先保真）：clip.mp4",
       "mpeg4", TONE_PITCH, true},
      {"sound added, picture re-encoded, long audio cut and faded", media_file("quiet.mkv"),
       "long.wav", 0.5, tmp.file("out2"), VideoMode::Compat, "替换完成（兼容重编码）：quiet.mp4",
       "h264", LONG_PITCH, true},
      {"sound added, picture copied, fade as long as the video", media_file("quiet.mkv"),
       "tone.wav", 1.5, tmp.file("out3"), VideoMode::Fidelity, "替换完成（优先保真）：quiet.mp4",
       "mpeg4", TONE_PITCH, false},
      {"own sound replaced in the video's own folder, re-encoded", own, "long.wav", 0,
       tmp.file("src"), VideoMode::Compat, "替换完成（兼容重编码）：Talk_replace_audio.mp4", "h264",
       LONG_PITCH, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    const JobResult r = run_replace(c.video, media_file(c.audio), c.out_dir, {c.mode, c.fade});
    EXPECT_EQ(r.outcome, JobOutcome::Done);
    EXPECT_EQ(r.log_text, c.text);
    const QString name = c.text.section(QStringLiteral("："), 1);
    const QString out = QDir(c.out_dir).filePath(name);
    EXPECT_EQ(r.written.value_or(MediaPath()).text(), out);
    const auto video_streams = test::probe_streams(out, "video");
    const auto audio_streams = test::probe_streams(out, "audio");
    ASSERT_EQ(video_streams.size(), 1);
    ASSERT_EQ(audio_streams.size(), 1);
    EXPECT_EQ(video_streams[0]["codec_name"].toString(), c.picture);
    EXPECT_EQ(audio_streams[0]["codec_name"].toString(), "aac");
    EXPECT_NEAR(test::probe_duration(out), 1.2, 0.1);
    // The new sound is heard, not the video's own.
    EXPECT_NEAR(test::dominant_frequency(out, 0.2, 0.4), c.pitch, c.pitch * 0.02);
    const double middle = test::rms_level(out, 0.2, 0.4);
    const double last_50ms = test::rms_level(out, test::probe_audio_duration(out) - 0.05, 0.05);
    EXPECT_GT(middle, 0.05);
    if (c.faded)
      EXPECT_LT(last_50ms, middle * 0.3) << "the end fades out";
    else
      EXPECT_GT(last_50ms, middle * 0.8) << "no fade";
    // No temporary audio or video is left beside the output.
    QStringList expected{name};
    if (c.out_dir == tmp.file("src"))
      expected = QStringList{"Talk.mkv", name};
    EXPECT_EQ(folder_entries(c.out_dir), expected);
  }
}

TEST_F(ReplaceAudio, FadeOnlyWhenSetAndShorterThanTheVideo) {
  // A failing run in fidelity mode keeps the temporary audio, which shows
  // what was encoded.
  fake_tool(1);
  const double video_seconds = *clip::open_video(media_file("clip.mp4")).duration();
  ASSERT_NEAR(video_seconds, 1.2, 0.05);
  const struct {
    const char *why;
    const char *audio;
    double fade;
    bool faded;
    double length; // of the encoded audio
  } cases[] = {
      {"short audio looped past the video, faded", "tone.wav", 0.5, true, video_seconds + 0.1},
      {"long audio cut to the video, faded", "long.wav", 0.5, true, video_seconds},
      {"fade longer than the video", "tone.wav", 1.5, false, video_seconds + 0.1},
      {"fade as long as the video", "tone.wav", video_seconds, false, video_seconds + 0.1},
      {"fade 0", "tone.wav", 0.0, false, video_seconds + 0.1},
      {"negative fade", "tone.wav", -1.0, false, video_seconds + 0.1},
      {"no fade", "tone.wav", NO_FADE, false, video_seconds + 0.1},
  };
  int n = 0;
  for (const auto &c : cases) {
    const QString out_dir = tmp.file(QString("out%1").arg(++n));
    run_replace(media_file("clip.mp4"), media_file(c.audio), out_dir,
                {VideoMode::Fidelity, c.fade});
    const QStringList left = folder_entries(out_dir);
    ASSERT_EQ(left.size(), 1) << c.why;
    const QString temp_audio = QDir(out_dir).filePath(left.front());
    EXPECT_NEAR(clip::open_audio(temp_audio)->duration(), c.length, 0.03) << c.why;

    const std::vector<float> s = decode_mono(temp_audio);
    ASSERT_GT(s.size(), 44100u) << c.why;
    EXPECT_GT(peak(s, 4410, 13230), 0.08) << c.why << ": loud before any fade";
    const float tail = peak(s, s.size() - 2205, s.size()); // the last 50 ms
    if (c.faded)
      EXPECT_LT(tail, 0.03) << c.why;
    else
      EXPECT_GT(tail, 0.08) << c.why;
  }
}

TEST_F(ReplaceAudio, VideoWithoutALengthIsSkippedBeforeAnyAudioWork) {
  fake_tool(0);
  ASSERT_FALSE(clip::open_video(media_file("empty.avi")).duration().has_value());
  // The audio list is not even looked at: an empty one gives no failure.
  for (const QList<MediaPath> &audio : {tone(), QList<MediaPath>{}}) {
    const JobResult r = run_replace_list(media_file("empty.avi"), audio, tmp.file("out"));
    EXPECT_EQ(r.outcome, JobOutcome::Skipped);
    EXPECT_EQ(r.log_text, "跳过（时长异常）：empty.avi");
    EXPECT_TRUE(QFileInfo(tmp.file("out")).isDir());
    EXPECT_TRUE(folder_entries(tmp.file("out")).isEmpty());
    EXPECT_FALSE(QFile::exists(args_log)) << "the tool is not run";
  }
}

TEST_F(ReplaceAudio, ToolFailureTextsAndWhatHappensToTheTemporaryAudio) {
  QString error_text = "  \n";
  for (int i = 0; error_text.size() < 5000; ++i)
    error_text += QString("[line %1] Could not write header\n").arg(i, 4, 10, QChar('0'));
  error_text = error_text.left(5000) + "\n\n";
  test::write_file(tmp.file("stderr.txt"), error_text.toUtf8());
  // Whole lines of 35 characters after a last one cut short: as many as fit
  // in 800 characters.
  const QStringList lines = error_text.trimmed().split('\n');
  const QString tail = lines.mid(lines.size() - 23).join('\n');
  ASSERT_LE(tail.size(), 800);
  ASSERT_GT(tail.size() + 36, 800);
  fake_tool(1, tmp.file("stderr.txt"));

  const QString compat_dir = tmp.file("compat");
  const JobResult compat =
      run_replace(media_file("clip.mp4"), media_file("tone.wav"), compat_dir, {VideoMode::Compat});
  EXPECT_EQ(compat.outcome, JobOutcome::Failed);
  EXPECT_FALSE(compat.written);
  EXPECT_EQ(compat.log_text, "替换失败（兼容重编码出错）：clip.mp4\n" + tail);
  EXPECT_TRUE(folder_entries(compat_dir).isEmpty())
      << folder_entries(compat_dir).join(", ").toStdString();

  const QString fidelity_dir = tmp.file("fidelity");
  EXPECT_EQ(shown(run_replace(media_file("clip.mp4"), media_file("noise.wav"), fidelity_dir)),
            "替换失败（优先保真 mux 出错）：clip.mp4\n" + tail + "\n" + ADVICE);
  // Only the temporary audio stays; the broken video the tool wrote does not.
  const QStringList left = folder_entries(fidelity_dir);
  ASSERT_EQ(left.size(), 1) << left.join(", ").toStdString();
  EXPECT_TRUE(temp_audio_name("clip").match(left.front()).hasMatch()) << left.front().toStdString();

  // It holds the new sound as AAC at 192 kbit/s and 44100 Hz.
  const QString temp_audio = QDir(fidelity_dir).filePath(left.front());
  const auto streams = test::probe_streams(temp_audio, "audio");
  ASSERT_EQ(streams.size(), 1);
  EXPECT_EQ(streams[0]["codec_name"].toString(), QString("aac"));
  EXPECT_EQ(streams[0]["sample_rate"].toString(), QString("44100"));
  EXPECT_NEAR(streams[0]["bit_rate"].toString().toDouble(), 192000, 192000 * 0.05);
  EXPECT_NEAR(test::probe_audio_duration(temp_audio), 1.3, 0.05) << "the noise looped";
}

TEST_F(ReplaceAudio, ToolThatCannotStartFailsAfterTheAudioIsWritten) {
  set_ffmpeg_bin(tmp.file("nowhere/ffmpeg"));
  const struct {
    const char *mode;
    VideoMode video_mode;
    bool temp_audio_left;
  } cases[] = {{"compat", VideoMode::Compat, false}, {"fidelity", VideoMode::Fidelity, true}};
  for (const auto &c : cases) {
    const QString out_dir = tmp.file(c.mode);
    try {
      run_replace(media_file("clip.mp4"), media_file("tone.wav"), out_dir, {c.video_mode});
      ADD_FAILURE() << c.mode << ": no failure";
    } catch (const std::runtime_error &e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(tmp.file("nowhere/ffmpeg")))
          << c.mode << ": " << e.what();
    }
    const QStringList left = folder_entries(out_dir);
    if (c.temp_audio_left) {
      ASSERT_EQ(left.size(), 1) << c.mode;
      EXPECT_TRUE(temp_audio_name("clip").match(left.front()).hasMatch()) << c.mode;
    } else {
      EXPECT_TRUE(left.isEmpty()) << c.mode << ": " << left.join(", ").toStdString();
    }
  }
}

TEST_F(ReplaceAudio, TheToolGetsTheVideoTheTemporaryAudioAndATemporaryOutput) {
  const QString tool = fake_tool(0);
  const struct {
    const char *mode;
    bool compat;
    int elements;
    const char *text;
  } cases[] = {{"compat", true, 34, "替换完成（兼容重编码）：quiet.mp4"},
               {"fidelity", false, 28, "替换完成（优先保真）：quiet_1.mp4"}};
  const QString out_dir = tmp.file("new/deeper/out");
  const QString video = media_file("quiet.mkv");
  for (const auto &c : cases) {
    EXPECT_EQ(run_replace(video, media_file("tone.wav"), out_dir,
                          {c.compat ? VideoMode::Compat : VideoMode::Fidelity})
                  .log_text,
              QString::fromUtf8(c.text))
        << c.mode;
    const QStringList args = read_lines(args_log);
    ASSERT_EQ(args.size(), c.elements) << c.mode;
    const QString prefix = QDir::toNativeSeparators(out_dir) + QDir::separator();
    const QString audio = args[13];
    EXPECT_TRUE(audio.startsWith(prefix)) << audio.toStdString();
    EXPECT_TRUE(temp_audio_name("quiet").match(audio.mid(prefix.size())).hasMatch())
        << audio.toStdString();
    const QString out = args.last();
    EXPECT_TRUE(out.startsWith(prefix) && out.endsWith(".mp4")) << out.toStdString();
    EXPECT_EQ(args,
              replace_audio_command(tool, QDir::toNativeSeparators(video), audio, out, c.compat))
        << c.mode;
    EXPECT_FALSE(QFile::exists(audio)) << c.mode << ": temporary audio removed";
    EXPECT_FALSE(QFile::exists(out)) << c.mode << ": temporary output renamed";
  }
  EXPECT_EQ(folder_entries(out_dir), (QStringList{"quiet.mp4", "quiet_1.mp4"}));
}

TEST_F(ReplaceAudio, TwoVideosOfOneStemInOneBatchGetTwoNames) {
  fake_tool(0);
  // quiet.mkv and a copy elsewhere: the second job never takes the first's
  // name, though the first has not written its file when it is planned.
  QDir().mkpath(tmp.file("b"));
  QFile::copy(media_file("quiet.mkv"), tmp.file("b/quiet.mkv"));
  const MediaPath audio(media_file("tone.wav"));
  const auto plan = plan_replace_jobs(
      {{MediaPath(media_file("quiet.mkv")), audio}, {MediaPath(tmp.file("b/quiet.mkv")), audio}},
      MediaPath(tmp.file("out")), {});
  const QList<JobResult> results = test::run_all(plan);
  ASSERT_EQ(results.size(), 2);
  EXPECT_EQ(results[0].log_text, "替换完成（优先保真）：quiet.mp4");
  EXPECT_EQ(results[1].log_text, "替换完成（优先保真）：quiet_1.mp4");
}

TEST_F(ReplaceAudio, AudioFailuresPassOnAndTheToolIsNotRun) {
  fake_tool(0);
  // An audio file whose codec the libraries do not know: it opens, but
  // encoding it fails.
  test::run_ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", tmp.file("odd.mka")});
  QFile f(tmp.file("odd.mka"));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  ASSERT_TRUE(bytes.contains("A_AAC"));
  f.seek(0);
  f.write(bytes.replace("A_AAC", "A_ZZZ"));
  f.close();

  const struct {
    const char *why;
    QList<MediaPath> audio;
    QString message; // contained in the failure's message
  } cases[] = {
      {"no audio file", {}, "未选择音频文件。"},
      {"audio file missing", {MediaPath(tmp.file("gone.wav"))}, "gone.wav"},
      {"audio that cannot be decoded", {MediaPath(tmp.file("odd.mka"))}, "odd.mka"},
  };
  for (const auto &c : cases) {
    const QString out_dir = tmp.file("out");
    try {
      run_replace_list(media_file("clip.mp4"), c.audio, out_dir, {VideoMode::Compat});
      ADD_FAILURE() << c.why << ": no failure";
    } catch (const std::runtime_error &e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.message)) << c.why << ": " << e.what();
    }
    EXPECT_TRUE(folder_entries(out_dir).isEmpty()) << c.why;
    EXPECT_FALSE(QFile::exists(args_log)) << c.why << ": the tool is not run";
  }
}

} // namespace
} // namespace avbatch
