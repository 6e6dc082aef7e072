// The three commands run end to end by the real program on real media with
// the real ffmpeg: the files they write, the lines they print, --json and
// --shard.

#include "batch/batch.h"
#include "cli_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace avbatch {
namespace {

using namespace test;

// Media made when a test first needs it, kept for the rest of the suite;
// each test writes into its own folder.
class CliRun : public ::testing::Test {
protected:
  static inline std::unique_ptr<TempDir> media;

  static void SetUpTestSuite() { media = std::make_unique<TempDir>(); }
  static void TearDownTestSuite() { media.reset(); }

  // A one-second video under the suite's folder.
  static QString video(const QString &rel, bool audio = true, int width = 320) {
    const QString path = media->file(rel);
    if (!QFileInfo::exists(path)) {
      VideoSpec spec;
      spec.seconds = 1;
      spec.audio = audio;
      spec.width = width;
      spec.height = 96;
      make_video(path, spec);
    }
    return path;
  }
  static QString tone(const QString &rel, int sample_rate, int channels) {
    const QString path = media->file(rel);
    if (!QFileInfo::exists(path))
      make_tone(path, 1, sample_rate, channels);
    return path;
  }
  QString in(const QString &name) const { return video("in/" + name, name != "silent.mp4"); }
  // Same stems in different folders, told apart by their picture's width.
  static QStringList same_stems() {
    return {video("same/a/clip.mp4", false, 320), video("same/b/clip.mp4", false, 240),
            video("same/c/clip.mkv", false, 160), video("same/d/other.mp4", false, 128)};
  }

  TempDir tmp;
};

TEST_F(CliRun, ExtractWritesEachVideosAudioAndLogsOneLinePerJob) {
  const QString out = tmp.file("out");
  const CliResult r =
      run_cli({"extract", "--format", "wav", "--sample-rate", " 22050 ", "--workers", "1", "-o",
               out, in("第10集.mkv"), in("silent.mp4"), in("第2集.mp4")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  // The command line's order, the window's log lines, then the summary.
  EXPECT_EQ(r.out_lines(),
            (QStringList{QStringLiteral("提取完成：第10集.wav"),
                         QStringLiteral("跳过（无音轨）：silent.mp4"),
                         QStringLiteral("提取完成：第2集.wav"),
                         QStringLiteral("共 3 个任务：完成 2 个，跳过 1 个，失败 0 个")}));
  EXPECT_EQ(r.err, ""); // not a terminal: no progress line
  EXPECT_EQ(folder_entries(out),
            (QStringList{QStringLiteral("第10集.wav"), QStringLiteral("第2集.wav")}));
  for (const QString &name : folder_entries(out)) {
    const auto streams = probe_streams(out + "/" + name, "audio");
    ASSERT_EQ(streams.size(), 1) << name.toStdString();
    EXPECT_EQ(streams[0]["sample_rate"].toString(), "22050");
    EXPECT_EQ(streams[0]["codec_name"].toString(), "pcm_s16le");
  }
}

// -q leaves out everything but failures and the summary; a failure goes to
// standard error too when standard output is redirected (as here, a pipe);
// -n plans as --plan does.
TEST_F(CliRun, QuietDryRunAndFailuresOnStandardError) {
  const QString good = in("good.mp4");
  const QString broken = tmp.file("in/broken.mp4");
  write_file(broken, "not a video");
  const QString out = tmp.file("out");
  const CliResult quiet = run_cli({"extract", "-q", "--workers", "1", "-o", out, good, broken});
  EXPECT_EQ(quiet.status, 1);
  const QStringList lines = quiet.out_lines();
  ASSERT_EQ(lines.size(), 2) << quiet.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("出错："))) << lines[0].toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("共 2 个任务：完成 1 个，跳过 0 个，失败 1 个"));
  EXPECT_TRUE(quiet.err.contains(lines[0])) << quiet.err.toStdString();
  EXPECT_TRUE(QFileInfo::exists(out + "/good.mp3"));

  // Without -q every job is on standard output, the failure on both.
  const CliResult loud =
      run_cli({"extract", "--workers", "1", "-o", tmp.file("out2"), good, broken});
  EXPECT_EQ(loud.out_lines().size(), 3);
  EXPECT_EQ(loud.err.count(QStringLiteral("出错：")), 1) << loud.err.toStdString();

  const CliResult dry = run_cli({"extract", "-n", "-o", tmp.file("out3"), good});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out_lines(), QStringList{"1\t" + good + "\t" + tmp.file("out3/good.mp3")});
  EXPECT_FALSE(QFileInfo::exists(tmp.file("out3")));
}

TEST_F(CliRun, ExtractWithoutOutputFolderWritesBesideTheFirstInput) {
  const QString dir = tmp.file("videos");
  QDir().mkpath(dir);
  QFile::copy(in("第2集.mp4"), dir + QStringLiteral("/第2集.mp4"));
  const CliResult r = run_cli({"extract", "videos"}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out_lines().value(0), QStringLiteral("提取完成：第2集.mp3"));
  EXPECT_EQ(
      probe_streams(dir + QStringLiteral("/output/第2集.mp3"), "audio").value(0)["codec_name"],
      "mp3");
}

TEST_F(CliRun, MuteWritesSilentCopies) {
  const QString out = tmp.file("out");
  const CliResult r = run_cli(
      {"mute", "--mode", "compat", "--workers", "1", "-o", out, in("第2集.mp4"), in("第10集.mkv")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out_lines(),
            (QStringList{QStringLiteral("静音完成（兼容重编码）：第2集.mp4"),
                         QStringLiteral("静音完成（兼容重编码）：第10集.mp4"),
                         QStringLiteral("共 2 个任务：完成 2 个，跳过 0 个，失败 0 个")}));
  for (const QString &name : {QStringLiteral("第2集.mp4"), QStringLiteral("第10集.mp4")}) {
    EXPECT_TRUE(probe_streams(out + "/" + name, "audio").isEmpty()) << name.toStdString();
    EXPECT_EQ(probe_streams(out + "/" + name, "video").value(0)["codec_name"], "h264");
  }
}

TEST_F(CliRun, ReplaceGivesEachVideoItsPairedAudio) {
  const QString out = tmp.file("out");
  // Sorted by name: 第2集 then 第10集; high.wav then low.mp3. Cyclic with a
  // single audio file gives both videos the same one.
  const CliResult r =
      run_cli({"replace", "--audio", tone("aud/low.mp3", 44100, 2), "--cycle", "--fade", "0.5",
               "--workers", "1", "-o", out, in("第10集.mkv"), in("第2集.mp4")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out_lines(),
            (QStringList{QStringLiteral("替换完成（优先保真）：第2集.mp4"),
                         QStringLiteral("替换完成（优先保真）：第10集.mp4"),
                         QStringLiteral("共 2 个任务：完成 2 个，跳过 0 个，失败 0 个")}));
  // In order with two audio files: each video its own; the mono one stays mono.
  tone("aud/high.wav", 22050, 1);
  const QString out2 = tmp.file("out2");
  const CliResult r2 = run_cli(
      {"replace", "--audio", media->file("aud"), "-o", out2, in("第10集.mkv"), in("第2集.mp4")});
  EXPECT_EQ(r2.status, 0) << r2.err.toStdString();
  const auto first = probe_streams(out2 + QStringLiteral("/第2集.mp4"), "audio");
  const auto second = probe_streams(out2 + QStringLiteral("/第10集.mp4"), "audio");
  ASSERT_EQ(first.size(), 1);
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(first[0]["channels"].toInt(), 1);  // high.wav
  EXPECT_EQ(second[0]["channels"].toInt(), 2); // low.mp3
  EXPECT_EQ(
      probe_streams(out + QStringLiteral("/第10集.mp4"), "audio").value(0)["channels"].toInt(), 2);
}

TEST_F(CliRun, JsonGivesOneParsableObjectPerFinishedJobAndAFailureExitsWith1) {
  const QString out = tmp.file("out");
  const QString broken = media->file("broken/broken.mp4");
  write_file(broken, "not a video");
  const CliResult r =
      run_cli({"extract", "--json", "-o", out, in("第2集.mp4"), in("silent.mp4"), broken});
  EXPECT_EQ(r.status, 1) << r.err.toStdString();
  const QList<QJsonObject> objects = json_lines(r.out);
  ASSERT_EQ(objects.size(), 4) << r.out.toStdString();
  std::map<QString, QJsonObject> by_source;
  for (const QJsonObject &o : objects.mid(0, 3))
    by_source[o["source"].toString()] = o;
  const struct {
    QString source, outcome, output, log_start;
    int position;
  } want[] = {
      {in("第2集.mp4"), "done", out + QStringLiteral("/第2集.mp3"),
       QStringLiteral("提取完成：第2集.mp3"), 1},
      // Nothing written: the output is null.
      {in("silent.mp4"), "skipped", QString(), QStringLiteral("跳过（无音轨）：silent.mp4"), 2},
      {broken, "failed", QString(), QStringLiteral("出错："), 3},
  };
  for (const auto &w : want) {
    ASSERT_TRUE(by_source.count(w.source)) << w.source.toStdString();
    const QJsonObject &o = by_source[w.source];
    EXPECT_EQ(o["outcome"].toString(), w.outcome) << w.source.toStdString();
    EXPECT_EQ(o["output"].toString(), w.output);
    EXPECT_EQ(o["output"].isNull(), w.output.isEmpty());
    EXPECT_EQ(o["position"].toInt(), w.position);
    EXPECT_TRUE(o["log"].toString().startsWith(w.log_start)) << o["log"].toString().toStdString();
    EXPECT_TRUE(o["seconds"].isDouble());
    EXPECT_GE(o["seconds"].toDouble(), 0.0);
    EXPECT_FALSE(o.contains("audio"));
  }
  const QJsonObject summary = objects[3]["summary"].toObject();
  EXPECT_EQ(summary["done"].toInt(), 1);
  EXPECT_EQ(summary["skipped"].toInt(), 1);
  EXPECT_EQ(summary["failed"].toInt(), 1);
  EXPECT_EQ(summary["stopped"].toBool(), false);
}

// Three shards run one after another into one empty folder write exactly
// the files that one run writes into another, though four sources share
// two names' worth of stems and the later shards find the earlier ones'
// files on disk.
TEST_F(CliRun, ShardsTogetherWriteExactlyTheFilesOfOneRun) {
  const QStringList inputs = same_stems();
  const QString whole = tmp.file("whole"), shared = tmp.file("shared");
  const CliResult all = run_cli(QStringList{"mute", "-o", whole} + inputs);
  ASSERT_EQ(all.status, 0) << all.err.toStdString();
  QStringList logged;
  for (int k = 1; k <= 3; ++k) {
    const CliResult r =
        run_cli(QStringList{"mute", "--shard", QString("%1/3").arg(k), "-o", shared} + inputs);
    ASSERT_EQ(r.status, 0) << k << r.err.toStdString();
    logged += r.out_lines().mid(0, r.out_lines().size() - 1);
  }
  const QStringList names{"clip.mp4", "clip_1.mp4", "clip_2.mp4", "other.mp4"};
  EXPECT_EQ(folder_entries(whole), names);
  EXPECT_EQ(folder_entries(shared), names);
  for (const QString &name : names)
    EXPECT_EQ(probe_streams(shared + "/" + name, "video").value(0)["width"].toInt(),
              probe_streams(whole + "/" + name, "video").value(0)["width"].toInt())
        << name.toStdString();
  logged.sort();
  QStringList all_lines = all.out_lines().mid(0, 4);
  all_lines.sort();
  EXPECT_EQ(logged, all_lines);
}

// A shard never writes over a name that is taken on disk and never numbers
// on: the job is skipped with a line that names the file.
TEST_F(CliRun, AShardSkipsAJobWhoseNameIsTaken) {
  const QString out = tmp.file("out");
  write_file(out + "/clip.mp4", "another machine's file");
  const CliResult r = run_cli(QStringList{"mute", "--shard", "1/3", "-o", out} + same_stems());
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  QStringList lines = r.out_lines();
  ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
  EXPECT_EQ(lines.takeLast(), QStringLiteral("共 2 个任务：完成 1 个，跳过 1 个，失败 0 个"));
  lines.sort();
  EXPECT_EQ(lines, (QStringList{QStringLiteral("跳过（输出文件 clip.mp4 已存在）：clip.mp4"),
                                QStringLiteral("静音完成（优先保真）：other.mp4")}));
  EXPECT_EQ(folder_entries(out), (QStringList{"clip.mp4", "other.mp4"}));
  QFile f(out + "/clip.mp4");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "another machine's file");
}

} // namespace
} // namespace avbatch
