/*
 * Runs the window's commands end to end on real media files. A test fills the video and audio
 * lists, sets the controls, starts a command and waits for its batch, then judges the log, the
 * status and the written files, whose streams, pitch, level or loudness it measures. Message boxes
 * and opened folders are collected in the fixture's seam, where they can be compared as data.
 * Tests that loop over cases reuse one window, so they clear the boxes or switch the output folder
 * wherever an earlier case could blur the result.
 */
#include "batch/pairing.h"
#include "media_files/natural_order.h"
#include "shell/sound_options_dialog.h"
#include "shell/sound_settings.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace avbatch {
namespace {

// Adds one-second source videos and two measures of decoded sound to the window fixture, so a test
// can judge what an output sounds like and not just that it exists.
class Commands : public test::WindowTest {
protected:
  // The extension in `rel` names the kind of file, and with `audio` false the video has no sound
  // of its own.
  QString video(const QString &rel, bool audio = true) {
    test::VideoSpec spec;
    spec.seconds = 1;
    spec.audio = audio;
    return test::make_video(tmp.file(rel), spec);
  }
  // The pitch of a steady tone from its zero crossings, measured in the
  // middle of the file, where no fade reaches.
  double pitch_hz(const QString &file) {
    const std::vector<float> s = test::decode_audio(file, 0.2, 0.3);
    int crossings = 0;
    // Zero counts as positive, so a sample of exactly 0 between a negative and a positive one
    // gives one crossing, not two.
    for (std::size_t i = 1; i < s.size(); ++i)
      crossings += (s[i - 1] < 0) != (s[i] < 0);
    // A tone crosses zero twice per cycle, hence the halving: 180 crossings in 13230 samples (0.3
    // s at 44100 Hz) give 90 / 0.3 = 300 Hz. An empty decode gives 0 instead of a division by
    // zero, and that fails the pitch checks.
    return s.empty() ? 0 : crossings / 2.0 / (s.size() / 44100.0);
  }
  // Root mean square of `n` samples starting at `from`. Samples past the end are left out of the
  // sum but still counted in `n`, so a window that overruns the data reads quieter; `n` = 0 gives
  // 0.
  static double rms(const std::vector<float> &s, std::size_t from, std::size_t n) {
    double sum = 0;
    for (std::size_t i = from; i < from + n && i < s.size(); ++i)
      sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0;
  }
};

TEST_F(Commands, NoUsableVideoGivesTheWarningAndStartsNothing) {
  // Made and then removed, so the row looks like a video by its name but has no file behind it.
  const QString gone = video("gone.mp4");
  QFile::remove(gone);
  test::write_file(tmp.file("notes.txt"), "x");
  // An empty list and a list with nothing but unusable rows must be treated alike.
  for (const QStringList &list : {QStringList{}, QStringList{gone, tmp.file("notes.txt")}}) {
    child<QListWidget>(app, "videoList")->clear();
    child<QListWidget>(app, "videoList")->addItems(list);
    seam->boxes.clear();
    app.extract();
    app.make_silent_copies();
    // One box for each of the two commands. Without the clearing above, the second list would find
    // four.
    ASSERT_EQ(seam->boxes.size(), 2);
    for (const auto &box : seam->boxes) {
      EXPECT_EQ(box.kind, "warning");
      EXPECT_EQ(box.title, QStringLiteral("提示"));
      EXPECT_EQ(box.text, QStringLiteral("请先添加视频文件。"));
    }
    EXPECT_EQ(status(), QStringLiteral("就绪"));
    EXPECT_FALSE(app.batch_running());
  }
}

// The video b stands in the list twice but gives one job, in the place of its first row, so b
// comes before a although a sorts first.
TEST_F(Commands, ExtractionFollowsTheListOrderOncePerVideoWithTrimmedSettings) {
  const QString b = video("in/b.mkv"), a = video("in/a.mp4");
  child<QListWidget>(app, "videoList")->addItems({b, a, b});
  set_out_dir("  " + tmp.file("out") + "  ");
  child<QComboBox>(app, "formatCombo")->setCurrentIndex(1); // wav
  child<QLineEdit>(app, "sampleRateEdit")->setText(" 22050 ");
  app.set_worker_limit(1); // log order is job order
  app.extract();
  EXPECT_EQ(status(), QStringLiteral("开始处理 2 个任务…"));
  child<QComboBox>(app, "formatCombo")->setCurrentIndex(0); // changing settings now changes nothing
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines(),
            QStringList({QStringLiteral("提取完成：b.wav"), QStringLiteral("提取完成：a.wav")}));
  EXPECT_EQ(status(), QStringLiteral("完成"));
  for (const char *name : {"a.wav", "b.wav"}) {
    const auto streams = test::probe_streams(tmp.file(QString("out/") + name), "audio");
    ASSERT_EQ(streams.size(), 1) << name;
    EXPECT_EQ(streams[0]["sample_rate"].toString(), "22050");
  }
  // The spaces typed around the folder are gone from the path that is opened, and it is opened
  // once for both files.
  EXPECT_EQ(seam->opened, QStringList{tmp.file("out")});
}

// A setting every job would fail on, or that the MP3 encoder would quietly
// change, is named in one message before anything starts; a sample rate
// that is no number still falls back to 44100 Hz.
TEST_F(Commands, ExtractionSettingsThatCannotWorkAreNamedBeforeAnythingStarts) {
  child<QListWidget>(app, "videoList")->addItem(video("in/a.mp4"));
  set_out_dir(tmp.file("out"));
  // The bitrate matters for mp3 only: "999zz" is refused there and ignored for wav. It is also
  // judged together with the sample rate, as 192k is fine at 44100 Hz but above the bitrates MP3
  // has at 22050 Hz. A rate of 7 is a number out of range and is refused, while "abc" is no number
  // and takes the fallback.
  const struct {
    const char *format_bitrate_rate[3];
    const char *warning; // empty: the batch runs
  } cases[] = {
      {{"mp3", "999zz", "44100"}, "比特率“999zz”无法使用：应为 MP3 可用的比特率：32k、40k"},
      {{"mp3", "99999k", "44100"}, "比特率“99999k”无法使用：应为 MP3 可用的比特率："},
      {{"mp3", "192k", "22050"}, "比特率“192k”无法使用：应为 MP3 可用的比特率：8k、16k"},
      {{"mp3", "192k", "7"}, "采样率Hz“7”无法使用：应为 8000 到 192000 之间的整数。"},
      {{"wav", "999zz", "7"}, "采样率Hz“7”无法使用：应为 8000 到 192000 之间的整数。"},
      {{"wav", "999zz", "44100"}, ""},
      {{"mp3", "160k", "abc"}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(
        QStringList({c.format_bitrate_rate[0], c.format_bitrate_rate[1], c.format_bitrate_rate[2]})
            .join(' ')
            .toStdString());
    seam->boxes.clear();
    child<QComboBox>(app, "formatCombo")
        ->setCurrentIndex(QString(c.format_bitrate_rate[0]) == "wav" ? 1 : 0);
    child<QLineEdit>(app, "bitrateEdit")->setText(c.format_bitrate_rate[1]);
    child<QLineEdit>(app, "sampleRateEdit")->setText(c.format_bitrate_rate[2]);
    app.extract();
    if (QString(c.warning).isEmpty()) {
      ASSERT_TRUE(finished());
      EXPECT_EQ(log_lines().size(), 1);
    } else {
      ASSERT_TRUE(ended());
      ASSERT_EQ(seam->boxes.size(), 1);
      EXPECT_EQ(seam->boxes[0].kind, "warning");
      // Looks for a part of the text, because the mp3 entries in the table stop before the end of
      // the list of bitrates.
      EXPECT_TRUE(seam->boxes[0].text.contains(QString::fromUtf8(c.warning)))
          << seam->boxes[0].text.toStdString();
      EXPECT_EQ(status(), QStringLiteral("就绪")) << "nothing started";
    }
  }
}

// Both names reduce to Clip.mp3 once the extension is replaced, so one of the outputs has to take
// the suffix _1.
TEST_F(Commands, TwoVideosWithOneStemNeverShareAnOutputFile) {
  const QString one = video("x/Clip.mp4"), two = video("y/Clip.mkv");
  child<QListWidget>(app, "videoList")->addItems({one, two});
  set_out_dir(tmp.file("out"));
  app.extract();
  ASSERT_TRUE(finished());
  EXPECT_TRUE(QFileInfo(tmp.file("out/Clip.mp3")).isFile());
  EXPECT_TRUE(QFileInfo(tmp.file("out/Clip_1.mp3")).isFile());
  EXPECT_EQ(log_lines().size(), 2);
}

TEST_F(Commands, SilentCopiesInCompatModeFromTheLabel) {
  const QString v = video("in/talk.mkv");
  child<QListWidget>(app, "videoList")
      ->addItem(tmp.file("in")); // a folder row stands for its videos
  set_out_dir(tmp.file("out"));
  child<QComboBox>(app, "videoModeCombo")->setCurrentIndex(1); // 兼容模式（重编码）
  app.make_silent_copies();
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines(), QStringList{QStringLiteral("静音完成（兼容重编码）：talk.mp4")});
  // The mkv source comes out as an mp4 with its picture kept; checking the video stream too rules
  // out a file that is silent because it is empty.
  EXPECT_EQ(test::probe_streams(tmp.file("out/talk.mp4"), "video").size(), 1);
  EXPECT_TRUE(test::probe_streams(tmp.file("out/talk.mp4"), "audio").isEmpty());
}

// 统一响度 takes the sound options' loudness, and -14 LUFS while it is off.
TEST_F(Commands, TheLoudnessButtonBringsEveryVideoToTheSoundOptionsTarget) {
  // Emptied at the start and again at the end, so stored choices neither reach this test from
  // outside nor remain after it.
  window_settings()->clear();
  const QString v = video("in/lecture.mkv");
  child<QListWidget>(app, "videoList")->addItem(v);
  const struct {
    int loudness_index; // in the dialog's list: 0 off, 2 -16 LUFS
    double lufs;
  } cases[] = {{0, -14}, {2, -16}};
  for (const auto &c : cases) {
    child<QPushButton>(app, "soundOptionsButton")->click();
    auto *dialog = child<SoundOptionsDialog>(app, "soundOptionsDialog");
    child<QComboBox>(*dialog, "loudnessCombo")->setCurrentIndex(c.loudness_index);
    dialog->accept();
    // Lets events posted while the dialog closed be handled before the window is used again.
    QApplication::processEvents();
    // A folder for each case keeps the two lecture.mp4 files apart, so each measurement reads the
    // file of its own run.
    set_out_dir(tmp.file(QString("out%1").arg(c.loudness_index)));
    child<QPushButton>(app, "normalizeButton")->click();
    ASSERT_TRUE(finished());
    EXPECT_EQ(log_lines(), QStringList{QStringLiteral("统一响度完成（优先保真）：lecture.mp4")});
    const QString out = tmp.file(QString("out%1/lecture.mp4").arg(c.loudness_index));
    // The targets lie 2 LU apart, so with a tolerance of 0.5 neither case can pass with the
    // other's loudness.
    EXPECT_NEAR(test::ffmpeg_loudness(out).integrated_lufs, c.lufs, 0.5) << c.lufs;
  }
  window_settings()->clear();
}

// The first call finds both lists empty and must name the videos only. The second has a usable
// video but an audio row whose file was never made, so the two calls together give exactly two
// boxes.
TEST_F(Commands, ReplacementWarnsForMissingVideosFirstThenForMissingAudio) {
  app.replace_audio();
  const QString v = video("v.mp4");
  child<QListWidget>(app, "videoList")->addItem(v);
  child<QListWidget>(app, "audioList")->addItem(tmp.file("gone.mp3"));
  app.replace_audio();
  ASSERT_EQ(seam->boxes.size(), 2);
  EXPECT_EQ(seam->boxes[0].text, QStringLiteral("请先添加视频文件。"));
  EXPECT_EQ(seam->boxes[1].title, QStringLiteral("提示"));
  EXPECT_EQ(seam->boxes[1].text, QStringLiteral("请添加至少一个音频文件。"));
  EXPECT_FALSE(app.batch_running());
}

// Natural order is ep1, ep2, ep10, so the two songs go to ep1 and ep2. Sorting the names as plain
// text would put ep10 before ep2 and give it the second song.
TEST_F(Commands, ReplacementPairsInNaturalOrderAndLeavesExtraVideosOut) {
  const QString v10 = video("in/ep10.mp4"), v2 = video("in/ep2.mp4", false),
                v1 = video("in/ep1.mkv");
  // One tone is shorter and one longer than the one-second videos, yet both outputs must keep the
  // video's length. The video ep2 has no sound of its own, so the audio stream found in its output
  // can only be the added one.
  const QString a2 = test::make_tone(tmp.file("a/song2.mp3"), 0.4);
  const QString a1 = test::make_tone(tmp.file("a/song1.wav"), 2.0);
  child<QListWidget>(app, "videoList")->addItems({v10, v2, v1});
  child<QListWidget>(app, "audioList")->addItems({a2, a1});
  set_out_dir(tmp.file("out"));
  child<QLineEdit>(app, "fadeOutEdit")->setText("abc"); // falls back to 1.5 s
  app.set_worker_limit(1);
  app.replace_audio();
  EXPECT_EQ(status(), QStringLiteral("开始处理 2 个任务…"));
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines(), QStringList({QStringLiteral("替换完成（优先保真）：ep1.mp4"),
                                      QStringLiteral("替换完成（优先保真）：ep2.mp4")}));
  EXPECT_FALSE(QFileInfo::exists(tmp.file("out/ep10.mp4")));
  for (const char *name : {"out/ep1.mp4", "out/ep2.mp4"}) {
    EXPECT_EQ(test::probe_streams(tmp.file(name), "audio").size(), 1) << name;
    EXPECT_NEAR(test::probe_duration(tmp.file(name)), 1.0, 0.15) << name;
  }
  EXPECT_EQ(QDir(tmp.file("out")).entryList(QDir::Files).size(), 2); // no temporary files left
}

// Tones of clearly different pitches, so the sound of each output tells which
// audio file it came from (the videos' own sound is 440 Hz).
struct Tone {
  const char *name;
  int hz;
};

TEST_F(Commands, CyclicPairingTickedInTheWindowReusesTheAudioFilesInNaturalOrder) {
  QStringList videos;
  for (const char *name : {"ep3.mp4", "ep1.mp4", "ep4.mp4", "ep2.mp4"})
    videos << video(QString("in/") + name);
  child<QListWidget>(app, "videoList")->addItems(videos);
  // Listed out of order; their natural order is s1, s2, s10.
  QStringList audios;
  for (const Tone &t : {Tone{"s10.wav", 1500}, Tone{"s2.wav", 700}, Tone{"s1.wav", 300}})
    audios << test::make_tone(tmp.file(QString("a/") + t.name), 0.6, 44100, 2, t.hz);
  child<QListWidget>(app, "audioList")->addItems(audios);
  // The process generator set to a seed whose random pairing differs from
  // the cyclic one: a box that chose random pairing instead could not pass
  // by chance (one time in 81 with any seed).
  const auto paths = [](const QStringList &texts) {
    QList<MediaPath> out;
    for (const QString &t : texts)
      out << MediaPath(t);
    return sorted_by_name(out);
  };
  // Tries seeds from 1 upwards, each with a fresh generator. The two flags of the pairing call are
  // random, then cyclic. The search has no upper limit: with a single audio file both rules would
  // give the same pairs and it would not end.
  std::uint64_t seed = 1;
  for (;; ++seed) {
    std::mt19937_64 probe(seed);
    if (pair_videos_with_audios(paths(videos), paths(audios), true, false, probe) !=
        pair_videos_with_audios(paths(videos), paths(audios), false, true, probe))
      break;
  }
  // The search used its own generators; this seeds the shared one, and must come before the click
  // that starts the pairing.
  pairing_rng().seed(seed);
  set_out_dir(tmp.file("out"));
  child<QCheckBox>(app, "loopCheck")->click();
  // A click toggles the box, so this also stops the test if the box was already ticked at the
  // start.
  ASSERT_TRUE(child<QCheckBox>(app, "loopCheck")->isChecked());
  child<QPushButton>(app, "replaceButton")->click();
  EXPECT_EQ(status(), QStringLiteral("开始处理 4 个任务…"));
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines().size(), 4);
  // With three audio files the fourth video wraps round to the first: index 3 modulo 3 is 0, so
  // ep4 gets s1 at 300 Hz.
  const struct {
    const char *out;
    int hz;
  } expected[] = {{"ep1.mp4", 300}, {"ep2.mp4", 700}, {"ep3.mp4", 1500}, {"ep4.mp4", 300}};
  for (const auto &e : expected) {
    const QString out = tmp.file(QString("out/") + e.out);
    ASSERT_TRUE(QFileInfo(out).isFile()) << e.out;
    // Ten percent keeps the ranges apart: 270 to 330, 630 to 770 and 1350 to 1650 Hz. The videos'
    // own 440 Hz lies in none of them, so sound that was not replaced fails too.
    EXPECT_NEAR(pitch_hz(out), e.hz, e.hz * 0.1) << e.out;
  }
}

TEST_F(Commands, RandomPairingTickedInTheWindowWinsOverCyclicAndDrawsFromTheProcessGenerator) {
  QList<MediaPath> vs, as;
  for (const char *name : {"ep2.mp4", "ep1.mp4", "ep3.mp4"}) {
    vs << MediaPath(video(QString("in/") + name));
    child<QListWidget>(app, "videoList")->addItem(vs.last().text());
  }
  const QList<Tone> tones{{"s2.wav", 700}, {"s1.wav", 300}};
  for (const Tone &t : tones) {
    as << MediaPath(test::make_tone(tmp.file(QString("a/") + t.name), 0.6, 44100, 2, t.hz));
    child<QListWidget>(app, "audioList")->addItem(as.last().text());
  }
  // A seed whose draws differ from cyclic pairing, so the test can tell the
  // two rules apart; the window draws from the process's own generator.
  std::vector<VideoAudioPair> want;
  std::uint64_t seed = 1;
  for (;; ++seed) {
    std::mt19937_64 probe(seed);
    // Drawn first from the freshly seeded generator, so the window, starting from the same seed
    // and the same sorted lists, must arrive at these pairs.
    want = pair_videos_with_audios(sorted_by_name(vs), sorted_by_name(as), true, false, probe);
    const auto cyclic =
        pair_videos_with_audios(sorted_by_name(vs), sorted_by_name(as), false, true, probe);
    if (want != cyclic)
      break;
  }
  pairing_rng().seed(seed);
  set_out_dir(tmp.file("out"));
  child<QCheckBox>(app, "loopCheck")->click();
  // Both boxes are now ticked, the state in which random pairing must win.
  child<QCheckBox>(app, "randomCheck")->click();
  child<QPushButton>(app, "replaceButton")->click();
  ASSERT_TRUE(finished());
  // Each of the three videos gets a partner although there are only two audio files.
  ASSERT_EQ(want.size(), 3u);
  EXPECT_EQ(log_lines().size(), 3);
  for (const auto &[v, a] : want) {
    const QString out = tmp.file("out/" + v.stem() + ".mp4");
    const int hz = a.name() == "s1.wav" ? 300 : 700;
    ASSERT_TRUE(QFileInfo(out).isFile()) << out.toStdString();
    EXPECT_NEAR(pitch_hz(out), hz, hz * 0.1) << out.toStdString();
  }
}

TEST_F(Commands, FadeAndVideoOutputModeFromTheWindowReachTheJobs) {
  const QString v = video("in/clip.mp4");
  // Twice as long as the video, so the music is cut at the video's end: without a fade it is still
  // at full level there.
  const QString a = test::make_tone(tmp.file("a/song.wav"), 2.0, 44100, 2, 500);
  child<QListWidget>(app, "videoList")->addItem(v);
  child<QListWidget>(app, "audioList")->addItem(a);
  // Each case changes the fade and the video mode together; the spaces around 0.5 must not turn it
  // into the fallback value.
  const struct {
    const char *fade;
    int mode;
    bool faded;
    QString done;
  } cases[] = {
      {" 0.5 ", 0, true, QStringLiteral("替换完成（优先保真）：clip.mp4")},
      {"0", 1, false, QStringLiteral("替换完成（兼容重编码）：clip.mp4")},
  };
  int run = 0;
  for (const auto &c : cases) {
    const QString out_dir = tmp.file(QString("out%1").arg(run++));
    set_out_dir(out_dir);
    child<QLineEdit>(app, "fadeOutEdit")->setText(c.fade);
    child<QComboBox>(app, "videoModeCombo")->setCurrentIndex(c.mode);
    child<QPushButton>(app, "replaceButton")->click();
    ASSERT_TRUE(finished());
    EXPECT_EQ(log_lines(), QStringList{c.done}) << c.fade;
    const std::vector<float> s = test::decode_audio(out_dir + "/clip.mp4", 0, -1);
    const std::size_t tail = 44100 / 20; // the last 50 ms
    // Ensures at least half a second of sound, so the two windows below cannot overlap and
    // `s.size() - tail` cannot wrap below zero.
    ASSERT_GT(s.size(), 10 * tail);
    // For one second of sound the middle window starts at 0.25 s, before a 0.5 s fade begins, so
    // it gives the unfaded level to compare the end with.
    const double middle = rms(s, s.size() / 4, tail), end = rms(s, s.size() - tail, tail);
    // The checks below are ratios and would mean little for a nearly silent file.
    ASSERT_GT(middle, 0.05);
    if (c.faded)
      EXPECT_LT(end, middle * 0.2) << "fade " << c.fade;
    else
      EXPECT_GT(end, middle * 0.5) << "fade " << c.fade;
  }
}

// The sound options chosen in the dialog reach the jobs: the loudness the
// extraction's and the replacement's files measure, and the video's own
// sound kept under the music.
TEST_F(Commands, SoundOptionsFromTheDialogReachTheJobs) {
  window_settings()->clear();
  const QString v = video("in/clip.mp4"); // its own sound: a 440 Hz tone
  // A pitch far from the video's 440 Hz, so the level of each sound can be measured separately in
  // the mix.
  const QString a = test::make_tone(tmp.file("a/song.wav"), 2.0, 44100, 2, 1000);
  child<QListWidget>(app, "videoList")->addItem(v);
  child<QListWidget>(app, "audioList")->addItem(a);
  child<QPushButton>(app, "soundOptionsButton")->click();
  auto *dialog = child<SoundOptionsDialog>(app, "soundOptionsDialog");
  child<QCheckBox>(*dialog, "keepOriginalCheck")->setChecked(true);
  child<QComboBox>(*dialog, "loudnessCombo")->setCurrentIndex(2); // -16 LUFS
  dialog->accept();
  QApplication::processEvents();
  // The store is emptied after the dialog was accepted, so the options checked below must come
  // from what the window holds.
  window_settings()->clear();

  set_out_dir(tmp.file("extracted"));
  child<QComboBox>(app, "formatCombo")->setCurrentText("wav");
  child<QPushButton>(app, "extractButton")->click();
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines(), QStringList{QStringLiteral("提取完成：clip.wav")});
  EXPECT_NEAR(test::ffmpeg_loudness(tmp.file("extracted/clip.wav")).integrated_lufs, -16, 0.5);

  set_out_dir(tmp.file("replaced"));
  // No fade, so nothing but the mixing and the loudness step changes the music's level.
  child<QLineEdit>(app, "fadeOutEdit")->setText("0");
  child<QPushButton>(app, "replaceButton")->click();
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines(), QStringList{QStringLiteral("替换完成（优先保真）：clip.mp4")});
  const QString out = tmp.file("replaced/clip.mp4");
  EXPECT_NEAR(test::ffmpeg_loudness(out).integrated_lufs, -16, 0.5);
  // The own sound kept beside the music, the music 12 dB further down than
  // the own sound (its default under it), both then raised alike.
  auto raised = [&](const QString &source, double hz) {
    return test::tone_level_db(out, 0.3, 0.5, hz) - test::tone_level_db(source, 0.3, 0.5, hz);
  };
  // Each term is a level relative to its own source, so the shared gain cancels out: if both are
  // raised by 5 dB and the music is lowered by 12, this is 5 - (-7) = 12.
  EXPECT_NEAR(raised(v, 440) - raised(a, 1000), 12, 1.5);
}

} // namespace
} // namespace avbatch
