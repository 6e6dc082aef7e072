// Every command of the window run as one whole batch over a table of good
// and bad inputs, on real files and the real ffmpeg. Whatever a file does to
// the tools, each job reports once what became of it (and the log shows
// that), the inputs and the files already in the output folder keep their
// bytes, no tool runs on and no temporary file stays behind.

#include "fault_media_support.h"
#include "fault_support.h"
#include "media_files/natural_order.h"
#include "media_ops/process_runner.h"
#include "shell/result_words.h"
#include "test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace avbatch {
namespace {

using namespace test;

enum class Cmd { Extract, MuteFidelity, MuteCompat, ReplaceFidelity, ReplaceCompat };

const char *name_of(Cmd c) {
  switch (c) {
  case Cmd::Extract:
    return "Extract";
  case Cmd::MuteFidelity:
    return "MuteFidelity";
  case Cmd::MuteCompat:
    return "MuteCompat";
  case Cmd::ReplaceFidelity:
    return "ReplaceFidelity";
  case Cmd::ReplaceCompat:
    return "ReplaceCompat";
  }
  return "Unknown";
}

// The command's name, in test names and failure messages.
void PrintTo(Cmd c, std::ostream *os) {
  *os << name_of(c);
}
enum class Out { Done, Failed, Skipped };
constexpr Out D = Out::Done, F = Out::Failed, S = Out::Skipped;

// The audio file a row's video is paired with in the replacement batches.
enum class Sound { Tone, Corrupt, SixChannels, Mono8k };

struct Row {
  const char *label;
  QString file; // in the input folder
  std::function<void(const QString &path, const QString &scratch)> make;
  // Extract, mute fidelity, mute compat, replace fidelity, replace compat.
  std::array<Out, 5> expect;
  Sound sound = Sound::Tone;
};

const QList<Row> &rows() {
  static const QList<Row> table = {
      {"zero_bytes", "zero.mp4", [](auto p, auto) { empty_file(p); }, {F, F, F, F, F}},
      {"text_named_mp4", "notes.mp4", [](auto p, auto) { text_file(p); }, {F, F, F, F, F}},
      {"random_bytes_mkv", "noise.mkv", [](auto p, auto) { noise_file(p); }, {F, F, F, F, F}},
      {"truncated_mp4", "cut.mp4", [](auto p, auto) { truncated_mp4(p); }, {F, F, F, F, F}},
      {"audio_only_mp4", "voice.mp4", [](auto p, auto) { audio_only_mp4(p); }, {D, F, F, F, F}},
      {"odd_size", "odd.mkv", [](auto p, auto) { odd_sized_video(p); }, {D, D, D, D, D}},
      {"odd_width_only",
       "uneven.mkv",
       [](auto p, auto) { odd_sized_video(p, 161, 120); },
       {D, D, D, D, D}},
      {"playlist_named_mp4",
       "playlist.mp4",
       [](auto p, auto) { playlist_naming(p, QFileInfo(p).dir().filePath("-dash.mp4")); },
       {F, F, F, F, F}},
      {"script_named_mkv",
       "script.mkv",
       [](auto p, auto) { script_naming(p, QFileInfo(p).dir().filePath("-dash.mp4")); },
       {F, F, F, F, F}},
      {"variable_rate_silent",
       "vfr.mp4",
       [](auto p, auto s) { variable_rate_video(p, s); },
       {S, D, D, D, D}},
      {"six_channel_sound",
       "surround.mp4",
       [](auto p, auto) { video_with_sound(p, 6, 48000); },
       {D, D, D, D, D}},
      {"mono_8k_sound",
       "phone.mp4",
       [](auto p, auto) { video_with_sound(p, 1, 8000); },
       {D, D, D, D, D}},
      {"quotes_in_name",
       QStringLiteral("say \"hi\" it's.mp4"),
       [](auto p, auto) { good_video(p); },
       {D, D, D, D, D}},
      {"leading_dash", "-dash.mp4", [](auto p, auto) { good_video(p); }, {D, D, D, D, D}},
      {"chinese_name",
       QStringLiteral("第一集 海边.mp4"),
       [](auto p, auto) { good_video(p); },
       {D, D, D, D, D}},
      {"name_of_180_characters",
       "long_" + QString(171, 'x') + ".mp4",
       [](auto p, auto) { good_video(p); },
       {D, D, D, D, D}},
      {"corrupt_mp3_as_audio",
       "host_a.mp4",
       [](auto p, auto) { good_video(p); },
       {D, D, D, F, F},
       Sound::Corrupt},
      {"six_channel_audio",
       "host_b.mp4",
       [](auto p, auto) { good_video(p); },
       {D, D, D, D, D},
       Sound::SixChannels},
      {"mono_8k_audio",
       "host_c.mp4",
       [](auto p, auto) { good_video(p); },
       {D, D, D, D, D},
       Sound::Mono8k},
  };
  return table;
}

// Files that were in every output folder before its batch: an unrelated
// file, a file under the name a good video's output wants, and files under
// the names a failing video's outputs want.
const QStringList EARLIER = {"keep.txt", "odd.mp4", "notes.mp4", "notes.mp3"};

bool extracting(Cmd c) {
  return c == Cmd::Extract;
}
bool replacing(Cmd c) {
  return c == Cmd::ReplaceFidelity || c == Cmd::ReplaceCompat;
}
bool compat(Cmd c) {
  return c == Cmd::MuteCompat || c == Cmd::ReplaceCompat;
}

QString done_phrase(Cmd c) {
  switch (c) {
  case Cmd::Extract:
    return QStringLiteral("提取完成：");
  case Cmd::MuteFidelity:
    return QStringLiteral("静音完成（优先保真）：");
  case Cmd::MuteCompat:
    return QStringLiteral("静音完成（兼容重编码）：");
  case Cmd::ReplaceFidelity:
    return QStringLiteral("替换完成（优先保真）：");
  case Cmd::ReplaceCompat:
    return QStringLiteral("替换完成（兼容重编码）：");
  }
  return {};
}

QString failure_phrase(Cmd c) {
  switch (c) {
  case Cmd::Extract:
    return QStringLiteral("出错："); // extraction has no failure text of its own
  case Cmd::MuteFidelity:
    return QStringLiteral("静音失败（优先保真 copy 出错）：");
  case Cmd::MuteCompat:
    return QStringLiteral("静音失败（兼容重编码出错）：");
  case Cmd::ReplaceFidelity:
    return QStringLiteral("替换失败（优先保真 mux 出错）：");
  case Cmd::ReplaceCompat:
    return QStringLiteral("替换失败（兼容重编码出错）：");
  }
  return {};
}

QString stem(const QString &name) {
  return name.left(name.lastIndexOf('.'));
}

// The output's name when the row's job succeeds: the plain name, numbered
// on where an earlier file stands under it.
QString output_name(const Row &row, Cmd c) {
  if (extracting(c))
    return stem(row.file) + ".mp3";
  const QString wanted = row.file.endsWith(".mp4") ? row.file : stem(row.file) + ".mp4";
  return EARLIER.contains(wanted) ? stem(wanted) + "_1.mp4" : wanted;
}

class FaultTable : public ::testing::TestWithParam<Cmd> {
protected:
  static void SetUpTestSuite() {
    tmp = new TempDir;
    for (const Row &row : rows())
      row.make(input(row.file), tmp->file("scratch"));
    QDir(tmp->file("scratch")).removeRecursively();
    make_tone(tmp->file("sounds/tone.mp3"), 1.5, 44100, 2, 660);
    corrupt_mp3(tmp->file("sounds/corrupt.mp3"));
    make_tone(tmp->file("sounds/six.wav"), 1.5, 48000, 6, 660);
    make_tone(tmp->file("sounds/mono8k.wav"), 1.5, 8000, 1, 660);
  }
  static void TearDownTestSuite() {
    delete tmp;
    tmp = nullptr;
  }
  static QString input(const QString &name) { return tmp->file("in/" + name); }

  // The replacement's audio files, one per video in the order the command
  // pairs them (natural order of the names), so that pairing in order gives
  // each video the sound of its row. Returns the audio file's name per row.
  QMap<QString, QString> audio_for_rows(const QString &folder, QStringList *paths) {
    QList<MediaPath> videos;
    for (const Row &row : rows())
      videos << MediaPath(input(row.file));
    videos = sorted_by_name(videos);
    QDir().mkpath(folder);
    QMap<QString, QString> by_file;
    for (int i = 0; i < videos.size(); ++i) {
      const Row &row = *std::find_if(rows().begin(), rows().end(),
                                     [&](const Row &r) { return r.file == videos[i].name(); });
      const char *source = row.sound == Sound::Corrupt       ? "corrupt.mp3"
                           : row.sound == Sound::SixChannels ? "six.wav"
                           : row.sound == Sound::Mono8k      ? "mono8k.wav"
                                                             : "tone.mp3";
      const QString name = QStringLiteral("a%1_%2").arg(i, 2, 10, QChar('0')).arg(source);
      QFile::copy(tmp->file(QString("sounds/") + source), QDir(folder).filePath(name));
      *paths << QDir(folder).filePath(name);
      by_file.insert(row.file, name);
    }
    return by_file;
  }

  static TempDir *tmp;
};

TempDir *FaultTable::tmp = nullptr;

TEST_P(FaultTable, EveryJobIsToldOnceAndNothingElseIsTouched) {
  const Cmd cmd = GetParam();
  const QString out = tmp->file(QStringLiteral("out%1").arg(int(cmd)));
  for (const QString &name : EARLIER)
    write_file(QDir(out).filePath(name), ("earlier file " + name).toUtf8());
  QStringList audio_paths;
  const QMap<QString, QString> audio_of =
      replacing(cmd)
          ? audio_for_rows(tmp->file(QStringLiteral("audio%1").arg(int(cmd))), &audio_paths)
          : QMap<QString, QString>{};
  const auto inputs_before = snapshot(tmp->file("in"));
  const auto out_before = snapshot(out);

  Window w;
  for (const Row &row : rows())
    child<QListWidget>(w.app, "videoList")->addItem(input(row.file));
  child<QListWidget>(w.app, "audioList")->addItems(audio_paths);
  w.set_out_dir(out);
  child<QComboBox>(w.app, "videoModeCombo")->setCurrentIndex(compat(cmd) ? 1 : 0);
  if (extracting(cmd))
    w.app.extract();
  else if (replacing(cmd))
    w.app.replace_audio();
  else
    w.app.make_silent_copies();
  ASSERT_TRUE(w.seam->boxes.isEmpty()) << w.seam->boxes.front().text.toStdString();
  ASSERT_TRUE(w.ended()) << "the batch did not end";

  // The jobs' sources in the order the command planned them: the list's
  // for extraction and silent copies, the names' natural order for the
  // replacement, which pairs by it.
  QList<MediaPath> planned;
  for (const Row &row : rows())
    planned << MediaPath(input(row.file));
  if (replacing(cmd))
    planned = sorted_by_name(planned);
  ASSERT_EQ(w.reports.size(), std::size_t(rows().size()));
  EXPECT_EQ(w.status(), w.end_status());
  EXPECT_EQ(child<QProgressBar>(w.app, "progressBar")->value(), rows().size());

  QString shown; // what the log must show: each job's text, in report order
  QMap<QString, const FinishedJob *> by_file;
  for (const FinishedJob &job : w.reports) {
    shown += window_log_text(job.result) + '\n';
    const QString file = planned.value(qsizetype(job.index)).name();
    EXPECT_FALSE(by_file.contains(file)) << "reported twice: " << file.toStdString();
    by_file.insert(file, &job);
  }
  // Then the batch's summary closes it.
  BatchCounts counts;
  counts.planned = int(w.reports.size());
  for (const FinishedJob &job : w.reports)
    counts.add(job.result);
  shown += summary_line(counts, false) + '\n';
  EXPECT_EQ(child<QPlainTextEdit>(w.app, "logView")->toPlainText(), shown);

  QStringList kept_temp_audio; // allowed: fidelity runs of the tool that failed
  for (const Row &row : rows()) {
    SCOPED_TRACE(row.label);
    ASSERT_TRUE(by_file.contains(row.file));
    const JobResult &r = by_file.value(row.file)->result;
    const Out expect = row.expect[int(cmd)];
    const QString output = output_name(row, cmd);
    const QString audio = audio_of.value(row.file);
    const QString first = r.log_text.section('\n', 0, 0);
    switch (expect) {
    case Out::Done: {
      ASSERT_EQ(r.outcome, JobOutcome::Done) << r.log_text.toStdString();
      EXPECT_EQ(r.log_text, done_phrase(cmd) + output);
      const QString made = QDir(out).filePath(output);
      EXPECT_EQ(r.written.value_or(MediaPath()).text(), made);
      ASSERT_TRUE(QFileInfo(made).isFile());
      const auto video = probe_streams(made, "video");
      const auto sound = probe_streams(made, "audio");
      if (extracting(cmd)) {
        ASSERT_EQ(sound.size(), 1);
        EXPECT_EQ(sound[0]["sample_rate"].toString(), "44100");
        EXPECT_LE(sound[0]["channels"].toInt(), 2);
        break;
      }
      ASSERT_EQ(video.size(), 1);
      EXPECT_EQ(sound.size(), replacing(cmd) ? 1 : 0);
      if (compat(cmd)) {
        EXPECT_EQ(video[0]["codec_name"].toString(), "h264");
        EXPECT_EQ(video[0]["width"].toInt() % 2, 0);
        EXPECT_EQ(video[0]["height"].toInt() % 2, 0);
      }
      break;
    }
    case Out::Failed: {
      ASSERT_EQ(r.outcome, JobOutcome::Failed) << r.log_text.toStdString();
      EXPECT_FALSE(r.written);
      const bool tool_failed = first == failure_phrase(cmd) + row.file && !extracting(cmd);
      const bool raised = first.startsWith("出错：") &&
                          (r.log_text.contains(row.file) || r.log_text.contains(audio));
      EXPECT_TRUE(tool_failed || raised) << r.log_text.toStdString();
      EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath(output)) && !EARLIER.contains(output));
      if (tool_failed && cmd == Cmd::ReplaceFidelity)
        kept_temp_audio << stem(row.file);
      break;
    }
    case Out::Skipped:
      ASSERT_EQ(r.outcome, JobOutcome::Skipped) << r.log_text.toStdString();
      EXPECT_FALSE(r.written);
      EXPECT_TRUE(r.log_text.startsWith("跳过（") && r.log_text.endsWith("：" + row.file))
          << r.log_text.toStdString();
      EXPECT_EQ(r.log_text, first);
      break;
    }
  }

  EXPECT_EQ(snapshot(tmp->file("in")), inputs_before);
  const auto out_after = snapshot(out);
  for (auto it = out_before.begin(); it != out_before.end(); ++it)
    EXPECT_EQ(out_after.value(it.key()), it.value()) << it.key().toStdString();
  EXPECT_EQ(live_children(), QStringList{});
  EXPECT_EQ(running_tool_count(), 0);
  EXPECT_EQ(temporary_files(tmp->file("in")), QStringList{});
  for (const QString &left : temporary_files(out)) {
    const bool allowed =
        std::any_of(kept_temp_audio.begin(), kept_temp_audio.end(),
                    [&](const QString &s) { return left.startsWith(s + "_tmp_audio_"); });
    EXPECT_TRUE(allowed) << "left behind: " << left.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultTable,
                         ::testing::Values(Cmd::Extract, Cmd::MuteFidelity, Cmd::MuteCompat,
                                           Cmd::ReplaceFidelity, Cmd::ReplaceCompat),
                         [](const auto &info) { return std::string(name_of(info.param)); });

} // namespace
} // namespace avbatch
