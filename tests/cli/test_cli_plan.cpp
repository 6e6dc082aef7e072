// The jobs avbatch-cli plans, compared with what the window's commands plan
// for the same inputs, and the pairing and sharding of a plan. Planning only
// looks at names, so the inputs here are small stand-in files.

#include "batch/command_plans.h"
#include "cli_support.h"
#include "media_files/natural_order.h"

#include <QDir>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace avbatch {
namespace {

using namespace test;

QJsonObject plan_object(const PlannedJob &job, int position) {
  QJsonObject o{
      {"position", position}, {"source", job.source().text()}, {"output", job.output().text()}};
  if (job.audio())
    o.insert("audio", job.audio()->text());
  return o;
}

QList<QJsonObject> plan_objects(const std::vector<PlannedJob> &plan) {
  QList<QJsonObject> objects;
  for (std::size_t i = 0; i < plan.size(); ++i)
    objects << plan_object(plan[i], int(i + 1));
  return objects;
}

class CliPlan : public ::testing::Test {
protected:
  TempDir tmp;

  void SetUp() override {
    for (const char *f : {"in/ep10.mp4", "in/ep2.mp4", "in/sub/ep1.mkv", "in/notes.txt",
                          "loose/ep2.mp4", "aud/s10.mp3", "aud/s2.wav", "aud/sub/s1.flac",
                          "aud/cover.jpg", "out/ep2.mp4", "out/ep10.mp3"})
      write_file(tmp.file(f), "stand-in");
  }

  // The inputs on the command line: a folder, a file with the same stem as
  // one in the folder, a file of the folder again, and one that is missing.
  QStringList inputs() const {
    return {tmp.file("in"), tmp.file("loose/ep2.mp4"), tmp.file("in/ep2.mp4"),
            tmp.file("gone.mp4")};
  }

  // The window's video list after "添加文件夹" of in/ and "添加文件" of the
  // three files: the folder's videos sorted by name, then the files as chosen.
  QStringList window_video_rows() const {
    return {tmp.file("in/sub/ep1.mkv"), tmp.file("in/ep2.mp4"), tmp.file("in/ep10.mp4"),
            tmp.file("loose/ep2.mp4"),  tmp.file("in/ep2.mp4"), tmp.file("gone.mp4")};
  }
  QStringList window_audio_rows() const {
    return {tmp.file("aud/sub/s1.flac"), tmp.file("aud/s2.wav"), tmp.file("aud/s10.mp3")};
  }
};

TEST_F(CliPlan, TheSameInputsGiveTheJobsTheWindowPlans) {
  const QList<MediaPath> videos = collect_videos(window_video_rows(), MediaPath(tmp.file("out")));
  const QList<MediaPath> audios = collect_audios(window_audio_rows(), MediaPath(tmp.file("out")));
  const QString out = tmp.file("out");
  // Without -o the window's suggestion for the first input: in/output.
  const QString suggested = QDir(tmp.file("in")).canonicalPath() + "/output";
  // The window's start values.
  const QString bitrate = QString::fromUtf8(DEFAULT_BITRATE);
  const int rate = DEFAULT_SAMPLE_RATE;
  const double fade = DEFAULT_FADE_OUT_SEC;
  std::mt19937_64 any_rng(1);
  std::mt19937_64 seeded(7);

  const struct {
    const char *name;
    QStringList args;
    std::vector<PlannedJob> window;
  } cases[] = {
      {"extract",
       {"extract", "--format", " WAV ", "-o", out},
       plan_extract_command(videos, {out, AudioFormat::Wav, bitrate, rate})},
      {"extract to the suggested folder",
       {"extract"},
       plan_extract_command(videos, {suggested, AudioFormat::Mp3, bitrate, rate})},
      {"mute",
       {"mute", "--mode", "compat", "-o", out},
       plan_mute_command(videos, {out, VideoMode::Compat})},
      {"replace in order",
       {"replace", "--audio", tmp.file("aud"), "-o", out},
       plan_replace_command(videos, audios, {out, fade, VideoMode::Fidelity, false, false},
                            any_rng)},
      {"replace cyclic",
       {"replace", "--audio", tmp.file("aud"), "--cycle", "-o", out},
       plan_replace_command(videos, audios, {out, fade, VideoMode::Fidelity, false, true},
                            any_rng)},
      {"replace random",
       {"replace", "--audio", tmp.file("aud"), "--random", "--seed", "7", "--cycle", "-o", out},
       plan_replace_command(videos, audios, {out, fade, VideoMode::Fidelity, true, true}, seeded)},
  };
  for (const auto &c : cases) {
    const CliResult r = run_cli(c.args + QStringList{"--plan", "--json"} + inputs());
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err.toStdString();
    // In-order pairing leaves the videos without an audio file out, and
    // the plan lists them after its jobs.
    QList<QJsonObject> expected = plan_objects(c.window);
    QSet<MediaPath> planned;
    for (const PlannedJob &job : c.window)
      planned.insert(job.source());
    for (const MediaPath &v : sorted_by_name(videos))
      if (!planned.contains(v))
        expected << QJsonObject{{"source", v.text()}, {"left_out", true}};
    EXPECT_EQ(plan_lines(r.out), expected) << c.name << "\n" << r.out.toStdString();
    // The missing input is named on standard error, and only it.
    EXPECT_EQ(r.err.count(QStringLiteral("找不到输入")), 1) << c.name << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("gone.mp4")) << c.name;
  }
  // The file names themselves, for the reader: same stems numbered in list
  // order, an existing video output passed over, an earlier extraction
  // replaced.
  QStringList names;
  for (const PlannedJob &p : cases[0].window)
    names << p.output().name();
  EXPECT_EQ(names, (QStringList{"ep1.wav", "ep2.wav", "ep10.wav", "ep2_1.wav"}));
  names.clear();
  for (const PlannedJob &p : cases[2].window)
    names << p.output().name();
  EXPECT_EQ(names, (QStringList{"ep1.mp4", "ep2_1.mp4", "ep10.mp4", "ep2_2.mp4"}));
}

TEST_F(CliPlan, CyclicPairingOfFiveVideosWithTwoAudioFiles) {
  for (const char *f :
       {"v/v3.mp4", "v/v10.mp4", "v/v1.mp4", "v/v2.mp4", "v/v4.mp4", "a/a2.mp3", "a/a1.mp3"})
    write_file(tmp.file(f), "stand-in");
  const CliResult r =
      run_cli({"replace", "--audio", "a", "--cycle", "--plan", "-o", "res", "v"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // Every path absolute, whatever the inputs were given as.
  const QString t = tmp.path();
  EXPECT_EQ(r.out_lines(), (QStringList{
                               "1\t" + t + "/v/v1.mp4\t" + t + "/res/v1.mp4\t" + t + "/a/a1.mp3",
                               "2\t" + t + "/v/v2.mp4\t" + t + "/res/v2.mp4\t" + t + "/a/a2.mp3",
                               "3\t" + t + "/v/v3.mp4\t" + t + "/res/v3.mp4\t" + t + "/a/a1.mp3",
                               "4\t" + t + "/v/v4.mp4\t" + t + "/res/v4.mp4\t" + t + "/a/a2.mp3",
                               "5\t" + t + "/v/v10.mp4\t" + t + "/res/v10.mp4\t" + t + "/a/a1.mp3",
                           }));
  EXPECT_EQ(r.err, "");
  // Planning writes nothing.
  EXPECT_FALSE(QFileInfo::exists(tmp.file("res")));
}

// In order, four videos and two audio files make two jobs: the user is told
// how many videos got no audio and how to give every video one, and the
// plan lists the two left out.
TEST_F(CliPlan, InOrderPairingThatLeavesVideosOutSaysSo) {
  for (const char *f : {"v/v3.mp4", "v/v1.mp4", "v/v2.mp4", "v/v4.mp4", "a/a2.mp3", "a/a1.mp3"})
    write_file(tmp.file(f), "stand-in");
  const CliResult r = run_cli({"replace", "--audio", "a", "--plan", "-o", "res", "v"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QString t = tmp.path();
  EXPECT_EQ(r.out_lines(), (QStringList{
                               "1\t" + t + "/v/v1.mp4\t" + t + "/res/v1.mp4\t" + t + "/a/a1.mp3",
                               "2\t" + t + "/v/v2.mp4\t" + t + "/res/v2.mp4\t" + t + "/a/a2.mp3",
                               "-\t" + t + "/v/v3.mp4\t未处理：没有配到音频",
                               "-\t" + t + "/v/v4.mp4\t未处理：没有配到音频",
                           }));
  EXPECT_TRUE(r.err.contains(QStringLiteral("有 2 个视频没有配到音频"))) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("--cycle") && r.err.contains("--random")) << r.err.toStdString();
  // Cyclic or random pairing leaves nobody out and says nothing.
  for (const char *rule : {"--cycle", "--random"}) {
    const CliResult all =
        run_cli({"replace", "--audio", "a", rule, "--plan", "-o", "res", "v"}, tmp.path());
    EXPECT_EQ(all.out_lines().size(), 4) << rule;
    EXPECT_EQ(all.err, "") << rule;
  }
}

// Everything named on the command line that gives no media file is named on
// standard error with the reason, and the rest is planned.
TEST_F(CliPlan, InputsThatAreNoMediaFilesAreNamed) {
  write_file(tmp.file("v/a.mp4"), "stand-in");
  QDir().mkpath(tmp.file("v/x.mp4"));   // a folder with a video's name, empty
  QDir().mkpath(tmp.file("v/nothing")); // a folder without videos
  write_file(tmp.file("v/nothing/readme.txt"), "stand-in");
  ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.file("v/pipe.mp4")).constData(), 0600), 0);
  const QStringList named{tmp.file("v/a.mp4"),    tmp.file("v/x.mp4"),      tmp.file("v/nothing"),
                          tmp.file("v/pipe.mp4"), tmp.file("in/notes.txt"), "/dev/null",
                          tmp.file("aud/s2.wav")};
  const CliResult r = run_cli(QStringList{"mute", "--plan", "-o", tmp.file("res")} + named);
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out_lines().size(), 1) << r.out.toStdString();
  const QString prefix = QStringLiteral("avbatch-cli：");
  EXPECT_EQ(r.err.split('\n', Qt::SkipEmptyParts),
            (QStringList{
                prefix + "文件夹中没有视频文件，已忽略：" + tmp.file("v/x.mp4"),
                prefix + "文件夹中没有视频文件，已忽略：" + tmp.file("v/nothing"),
                prefix + "不是普通文件（管道、设备等），已忽略：" + tmp.file("v/pipe.mp4"),
                prefix + "不是视频文件（扩展名不符），已忽略：" + tmp.file("in/notes.txt"),
                prefix + "不是普通文件（管道、设备等），已忽略：/dev/null",
                prefix + "不是视频文件（扩展名不符），已忽略：" + tmp.file("aud/s2.wav"),
            }));
  // The audio inputs of a replacement likewise.
  const CliResult audio =
      run_cli({"replace", "--plan", "--audio", tmp.file("aud/s2.wav"), "--audio",
               tmp.file("in/ep2.mp4"), "--audio", tmp.file("aud/cover.jpg"), tmp.file("v/a.mp4")});
  ASSERT_EQ(audio.status, 0) << audio.err.toStdString();
  EXPECT_TRUE(audio.err.contains(QStringLiteral("不是音频文件（扩展名不符），已忽略：") +
                                 tmp.file("in/ep2.mp4")))
      << audio.err.toStdString();
  EXPECT_TRUE(audio.err.contains(QStringLiteral("不是音频文件（扩展名不符），已忽略：") +
                                 tmp.file("aud/cover.jpg")))
      << audio.err.toStdString();
}

// Shards of one random pairing with one seed take their own positions of
// one and the same plan.
// An output folder read again as an input (a run killed mid-batch left its
// hidden temporary output there) and a folder a Mac copied from: only the
// videos are planned, and a folder that holds nothing else is named as
// holding no video.
TEST_F(CliPlan, HiddenFilesAndTemporariesInFoldersAreNoInputs) {
  write_file(tmp.file("v/a.mp4"), "stand-in");
  write_file(tmp.file("out/.avbatch-1234abcd.mp4"), "half written");
  write_file(tmp.file("mac/._b.mp4"), "junk");
  const CliResult r = run_cli({"mute", "--plan", "--json", "-o", tmp.file("out2"), tmp.file("v"),
                               tmp.file("out"), tmp.file("mac")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  QStringList sources, outputs;
  for (const QJsonObject &o : plan_lines(r.out)) {
    sources << o.value("source").toString();
    outputs << o.value("output").toString();
  }
  EXPECT_EQ(sources, (QStringList{tmp.file("v/a.mp4"), tmp.file("out/ep2.mp4")}))
      << r.out.toStdString();
  EXPECT_EQ(outputs, (QStringList{tmp.file("out2/a.mp4"), tmp.file("out2/ep2.mp4")}));
  EXPECT_TRUE(r.err.contains(QStringLiteral("文件夹中没有视频文件，已忽略：") + tmp.file("mac")))
      << r.err.toStdString();
}

// Folders nested below `top` (made here) until the path is longer than the
// system allows, with a video at the bottom: made a step at a time from the
// folder above, as only that way reaches there. Gives the video's path.
QString video_too_deep(const QString &top) {
  QDir().mkpath(top);
  const QByteArray name(200, 'd');
  QString path = top;
  int dir = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY);
  while (dir >= 0 && path.size() < 4200) {
    ::mkdirat(dir, name.constData(), 0700);
    const int below = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY);
    ::close(dir);
    dir = below;
    path += "/" + QString::fromLatin1(name);
  }
  const int video = ::openat(dir, "a.mp4", O_WRONLY | O_CREAT, 0600);
  ::close(video);
  ::close(dir);
  return video >= 0 ? path + "/a.mp4" : QString();
}

// A path longer than the system allows cannot be looked at: named as too
// long, whether given or found in a folder, never as missing or as a folder
// without videos.
TEST_F(CliPlan, PathsLongerThanTheSystemAllowsAreNamedAsTooLong) {
  const QString video = video_too_deep(tmp.file("deep"));
  ASSERT_FALSE(video.isEmpty());
  const QString long_name = tmp.file("in/" + QString(300, 'x') + ".mp4");
  const CliResult r =
      run_cli({"mute", "--plan", "-o", tmp.file("res"), tmp.file("deep"), video, long_name});
  EXPECT_EQ(r.status, 2) << "no video to plan";
  const QString prefix = QStringLiteral("avbatch-cli：");
  QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4) << r.err.toStdString();
  EXPECT_EQ(lines[0], prefix + "路径过长（超出系统允许的长度），已忽略：" + video);
  EXPECT_EQ(lines[1], prefix + "路径过长（超出系统允许的长度），已忽略：" + long_name);
  // The walk names the first folder it could not look at.
  const QString found = prefix + "路径过长（超出系统允许的长度），无法读取，已跳过：";
  EXPECT_TRUE(lines[2].startsWith(found + tmp.file("deep/"))) << lines[2].toStdString();
  EXPECT_TRUE(lines[2].endsWith("/")) << lines[2].toStdString();
  EXPECT_TRUE(video.startsWith(lines[2].mid(found.size()))) << lines[2].toStdString();
  EXPECT_EQ(lines[3], prefix + "输入中没有找到视频文件（扩展名 .mp4 .mkv .mov .avi .m4v .wmv "
                               ".flv .webm）");
}

TEST_F(CliPlan, ShardsOfARandomPairingWithOneSeedShareOnePlan) {
  for (int i = 1; i <= 7; ++i) {
    write_file(tmp.file(QString("v/clip%1.mp4").arg(i)), "stand-in");
    write_file(tmp.file(QString("a/song%1.mp3").arg(i)), "stand-in");
  }
  const QStringList base{"replace", "--audio", "a", "--random", "--plan", "--json", "v"};
  auto plan = [&](const QStringList &more) {
    const CliResult r = run_cli(base + more, tmp.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return plan_lines(r.out);
  };
  const QList<QJsonObject> whole = plan({"--seed", "42"});
  ASSERT_EQ(whole.size(), 7);
  EXPECT_EQ(plan({"--seed", "42"}), whole);
  EXPECT_NE(plan({"--seed", "43"}), whole);

  std::map<int, QJsonObject> joined;
  for (int k = 1; k <= 3; ++k) {
    for (const QJsonObject &o : plan({"--seed", "42", "--shard", QString("%1/3").arg(k)})) {
      const int position = o["position"].toInt();
      EXPECT_EQ((position - 1) % 3, k - 1) << "shard " << k << " took " << position;
      EXPECT_TRUE(joined.emplace(position, o).second) << position;
    }
  }
  QList<QJsonObject> joined_list;
  for (const auto &[position, o] : joined)
    joined_list << o;
  EXPECT_EQ(joined_list, whole);
}

// The text plan is one line per job and one field per tab, whatever the
// names hold: a tab, a line break or a backslash in a name is escaped as
// --json escapes it.
TEST(CliPlanText, LinesEscapeWhatWouldSplitThem) {
  TempDir tmp;
  VideoSpec spec;
  spec.seconds = 0.5;
  spec.audio = false;
  const QString odd = make_video(tmp.file("v/odd") + "\tname\nwith\\three.mp4", spec);
  const CliResult r = run_cli({"mute", "--plan", "-o", tmp.file("out"), odd});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QStringList lines = r.out_lines();
  ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
  const QStringList fields = lines.first().split('\t');
  ASSERT_EQ(fields.size(), 3) << lines.first().toStdString();
  EXPECT_EQ(fields[1], tmp.file("v/odd") + "\\tname\\nwith\\\\three.mp4");
  EXPECT_EQ(fields[2], tmp.file("out/odd") + "\\tname\\nwith\\\\three.mp4");
}

} // namespace
} // namespace avbatch
