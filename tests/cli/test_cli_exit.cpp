// Exit statuses, help and version, a missing ffmpeg, and the program's end
// on Ctrl-C and on termination signals.

#include "batch/batch.h"
#include "cli_support.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace avbatch {
namespace {

using namespace test;

TEST(CliExit, UsageErrorsExitWith2AndSayWhatIsWrong) {
  TempDir tmp;
  write_file(tmp.file("v/a.mp4"), "stand-in");
  write_file(tmp.file("v/notes.txt"), "stand-in");
  // This folder exists but holds no audio, so the replace case below fails on its contents and not
  // on a missing path.
  write_file(tmp.file("aud/readme.txt"), "stand-in");
  write_file(tmp.file("aud2/a.mp3"), "stand-in");
  const QString video = tmp.file("v/a.mp4");
  const QString audio = tmp.file("aud2/a.mp3");
  // The second field is a fragment that standard error must contain, not the whole message. Some
  // cases turn on a combination: 192k is an MP3 bitrate at 44100 Hz but not at 22050 Hz, where the
  // rates start at 8k and end at 160k. A random pairing split into shards needs a seed, since
  // every share must draw the same pairs.
  const struct {
    QStringList args;
    QString says;
  } cases[] = {
      {{}, QStringLiteral("缺少命令")},
      {{"convert", video}, QStringLiteral("未知命令：convert")},
      {{"--plan", "extract", video}, QStringLiteral("请先给出命令")},
      {{"extract", "--bogus", video}, QStringLiteral("未知选项：--bogus")},
      {{"mute", "--format", "wav", video}, QStringLiteral("未知选项：--format")},
      {{"extract", video, "-o"}, QStringLiteral("缺少取值")},
      {{"extract"}, QStringLiteral("没有给出输入")},
      {{"extract", tmp.file("v/notes.txt"), tmp.file("nothing-here")},
       QStringLiteral("没有找到视频文件")},
      {{"replace", video}, QStringLiteral("--audio")},
      {{"replace", "--audio", tmp.file("aud"), video}, QStringLiteral("没有找到音频文件")},
      {{"extract", "--format", "ogg", video},
       QStringLiteral("--format 只能是 mp3、wav、copy、flac 或 asr-wav")},
      // A setting the format makes no use of, when given.
      {{"extract", "--format", "copy", "--bitrate", "192k", video},
       QStringLiteral("--bitrate 只用于 mp3 格式")},
      {{"extract", "--format", "flac", "--bitrate", "192k", video},
       QStringLiteral("--bitrate 只用于 mp3 格式")},
      {{"extract", "--format", "asr-wav", "--sample-rate", "16000", video},
       QStringLiteral("--sample-rate 只用于 mp3、wav 和 flac 格式")},
      {{"extract", "--format", "copy", "--sample-rate", "44100", video},
       QStringLiteral("--sample-rate 只用于")},
      {{"extract", "--format", "copy", "--loudness", "-14", video},
       QStringLiteral("不能同时使用 --loudness")},
      {{"extract", "--bitrate", "loud", video}, QStringLiteral("--bitrate 无效：loud")},
      // Rates the MP3 encoder would quietly change, named with the ones it takes.
      {{"extract", "--bitrate", "99999k", video},
       QStringLiteral("应为 MP3 可用的比特率：32k、40k")},
      {{"extract", "--bitrate", "1k", video}, QStringLiteral("--bitrate 无效：1k")},
      {{"extract", "--bitrate", "1.5M", video}, QStringLiteral("--bitrate 无效：1.5M")},
      {{"extract", "--sample-rate", "22050", "--bitrate", "192k", video},
       QStringLiteral("8k、16k、24k")},
      {{"mute", "--mode", "fast", video}, QStringLiteral("--mode 只能是")},
      {{"extract", "--workers", "0", video}, QStringLiteral("--workers")},
      {{"extract", "--workers", "17", video}, QStringLiteral("--workers")},
      {{"extract", "--shard", "0/3", video}, QStringLiteral("--shard")},
      {{"extract", "--shard", "4/3", video}, QStringLiteral("--shard")},
      {{"extract", "--shard", "1/0", video}, QStringLiteral("--shard")},
      {{"extract", "--shard", "two", video}, QStringLiteral("--shard")},
      {{"replace", "--audio", audio, "--seed", "x", video}, QStringLiteral("--seed")},
      {{"replace", "--audio", audio, "--random", "--shard", "1/2", video},
       QStringLiteral("必须给出 --seed")},
  };
  for (const auto &c : cases) {
    const CliResult r = run_cli(c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_TRUE(r.err.contains(c.says)) << what << "\n" << r.err.toStdString();
    // Standard output must stay empty on a usage error, so that a script reading results from it
    // does not take an error text for a result.
    EXPECT_EQ(r.out, "") << what;
  }
  // The same options, well formed, plan.
  for (const QStringList &ok :
       {QStringList{"extract", "--workers", "16", "--shard", "3/3", video},
        QStringList{"extract", "--bitrate", "320", video},
        QStringList{"extract", "--bitrate", "128000", video},
        QStringList{"extract", "--sample-rate", "22050", video},
        QStringList{"extract", "--format", "wav", "--bitrate", "x", video},
        QStringList{"extract", "--format", "copy", "--all-tracks", video},
        QStringList{"extract", "--format", "flac", "--sample-rate", "48000", video},
        QStringList{"extract", "--format", "asr-wav", video},
        QStringList{"replace", "--audio", audio, "--random", "--seed", "5", "--shard", "1/2",
                    video}})
    EXPECT_EQ(run_cli(ok + QStringList{"--plan"}).status, 0) << ok.join(' ').toStdString();
}

TEST(CliExit, HelpAndVersion) {
  const CliResult version = run_cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, QStringLiteral("avbatch-cli " AVBATCH_VERSION "\n"));
  const CliResult help = run_cli({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char *command : {"extract", "mute", "replace"}) {
    EXPECT_TRUE(help.out.contains(command));
    // A command's own help must work although no input is given, which would otherwise be a usage
    // error with status 2.
    const CliResult own = run_cli({command, "--help"});
    EXPECT_EQ(own.status, 0);
    EXPECT_TRUE(own.out.startsWith(QStringLiteral("用法：avbatch-cli ") + command))
        << own.out.toStdString();
    EXPECT_TRUE(own.out.contains("--shard K/N"));
  }
}

// Takes away the two sources of ffmpeg that the environment controls. The program also names its
// own folder as a place searched, so the tests using this rely on no ffmpeg lying beside the built
// binary.
QProcessEnvironment without_ffmpeg(const QString &empty_dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("FFMPEG_EXE");
  env.insert("PATH", empty_dir);
  return env;
}

TEST(CliExit, NoFfmpegExitsWith3AndListsThePlacesSearched) {
  TempDir tmp;
  write_file(tmp.file("v/a.mp4"), "stand-in");
  QDir().mkpath(tmp.file("empty"));
  const QProcessEnvironment env = without_ffmpeg(tmp.file("empty"));
  const CliResult r = run_cli({"mute", "-o", tmp.file("out"), tmp.file("v/a.mp4")}, {}, env);
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(r.err.contains(QStringLiteral("缺少 FFmpeg"))) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("程序同级目录"))) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("FFMPEG_EXE")) << r.err.toStdString();
  EXPECT_EQ(r.out, "");
  // The tool is looked for before anything is written: a run that cannot start must not leave an
  // empty output folder behind.
  EXPECT_FALSE(QFileInfo::exists(tmp.file("out")));
  // Planning needs no tool.
  EXPECT_EQ(run_cli({"mute", "--plan", tmp.file("v/a.mp4")}, {}, env).status, 0);
}

// An FFMPEG_EXE that does not answer "-version" in time is passed over for
// the ffmpeg on the search path, and standard error says so; the one that
// hung is not left running.
TEST(CliExit, AHangingFfmpegExeIsPassedOverWithANotice) {
  TempDir tmp;
  VideoSpec spec;
  spec.seconds = 1;
  const QString video = make_video(tmp.file("v/a.mp4"), spec);
  // Looked up through the test's own search path, before the program is given one that holds only
  // the wrapper below.
  const QString real = QStandardPaths::findExecutable("ffmpeg");
  const QString on_path =
      write_script(tmp.file("path/ffmpeg"), QString("exec '%1' \"$@\"").arg(real));
  // exec makes the sleep take over the shell's process id, so the recorded id is that of the
  // process that hangs. It sleeps far longer than the 2-second limit.
  const QString hanging =
      write_script(tmp.file("hanging/ffmpeg"),
                   QString("echo $$ > '%1'\nexec /bin/sleep 60").arg(tmp.file("hanging.pid")));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FFMPEG_EXE", hanging);
  env.insert("PATH", tmp.file("path"));
  const CliResult r = run_cli({"mute", "-o", tmp.file("out"), video}, {}, env);
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  // The whole sentence is compared, with both paths, so the user learns which tool was dropped and
  // which one took its place.
  EXPECT_TRUE(r.err.contains(QStringLiteral("avbatch-cli：环境变量 FFMPEG_EXE 指定的 ") + hanging +
                             QStringLiteral(" 在 2 秒内没有回应 -version，已改用 ") + on_path +
                             "\n"))
      << r.err.toStdString();
  EXPECT_TRUE(QFileInfo(tmp.file("out/a.mp4")).isFile());
  const qint64 pid = read_lines(tmp.file("hanging.pid")).value(0).toLongLong();
  ASSERT_GT(pid, 0);
  // Checked without waiting: by the time the program has exited, the hung process must already be
  // gone.
  EXPECT_TRUE(process_ended(pid));
}

// A stand-in for ffmpeg that records its process id in `pid_dir`, writes a
// little at its output (a temporary name beside the result) and then waits:
// until `release`, or `release` followed by "." and the name of its input
// video (release.a.mp4), exists, when it finishes the output; or, without
// `release`, until it is killed.
QString write_waiting_tool(const QString &path, const QString &pid_dir,
                           const QString &release = {}) {
  // The version probe leaves before the process id is noted, so it does not count as a started
  // job. A job's id becomes the name of an empty-handed marker file in the folder, which lets
  // tests count tools by listing it. The eval line picks the last argument, which is where ffmpeg
  // takes its output path.
  QString body =
      QString("if [ \"$1\" = -version ]; then echo 'ffmpeg version 9.9-fake'; exit 0; fi\n"
              "echo $$ > '%1'/$$\n"
              "eval \"last=\\${$#}\"\n"
              "printf 'half a video' > \"$last\"\n")
          .arg(pid_dir);
  // Without a release file the tool becomes a sleep under the same process id, so killing that id
  // leaves no child behind. Otherwise it finds its input as the argument after the last -i, and
  // looks every 0.05 seconds for the shared release file or its own; for v/a.mp4 that is the
  // shared name followed by ".a.mp4". It then replaces the half-written output with a finished
  // video.
  if (release.isEmpty())
    body += "exec sleep 60";
  else
    body += QString("input=; prev=\n"
                    "for a in \"$@\"; do [ \"$prev\" = -i ] && input=$a; prev=$a; done\n"
                    "own='%1'.$(basename \"$input\")\n"
                    "while [ ! -e '%1' ] && [ ! -e \"$own\" ]; do sleep 0.05; done\n"
                    "cat '%2' > \"$last\"\nexit 0")
                .arg(release, finished_video());
  return write_script(path, body);
}

QStringList pids_in(const QString &dir) {
  return QDir(dir).entryList(QDir::Files);
}

// The tools get the null device as standard input, never the terminal (or
// whatever the program itself was given).
TEST(CliExit, ToolsReadNothingFromTheProgramsInput) {
  TempDir tmp;
  write_file(tmp.file("v/a.mp4"), "stand-in");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The link is read through the shell's own process id, so it shows what the program handed the
  // tool and not what readlink received. This relies on Linux's /proc.
  env.insert("FFMPEG_EXE",
             write_script(tmp.file("tool/ffmpeg"),
                          QString("if [ \"$1\" = -version ]; then echo 'ffmpeg version 9.9-fake'; "
                                  "exit 0; fi\n"
                                  "readlink /proc/$$/fd/0 > '%1'\n"
                                  "eval \"last=\\${$#}\"\ncat '%2' > \"$last\"")
                              .arg(tmp.file("stdin.txt"), finished_video())));
  // run_cli gives the program a pipe as its input, so a tool that merely inherited it would report
  // a pipe here.
  const CliResult r = run_cli({"mute", "-o", tmp.file("out"), tmp.file("v/a.mp4")}, {}, env);
  EXPECT_EQ(r.status, 0) << r.err.toStdString() << r.out.toStdString();
  EXPECT_EQ(read_lines(tmp.file("stdin.txt")), QStringList{"/dev/null"});
}

// Stand-in videos v/<name>.mp4 and a tool that notes its process id in
// pids/ and waits until the file "release" appears.
struct WaitingBatch {
  TempDir tmp;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  QStringList videos;

  explicit WaitingBatch(const QStringList &names) {
    // The tool writes its marker by shell redirection, which does not create folders, so this one
    // must exist before the first job.
    QDir().mkpath(tmp.file("pids"));
    env.insert("FFMPEG_EXE",
               write_waiting_tool(tmp.file("tool/ffmpeg"), tmp.file("pids"), tmp.file("release")));
    for (const QString &n : names) {
      videos << tmp.file("v/" + n + ".mp4");
      write_file(videos.last(), "stand-in");
    }
  }
  // Markers are not removed when a tool ends, so this counts tools started so far, not those
  // running. With one worker, a count of 2 means that the first job is over and the second has
  // begun.
  int tools_started() const { return int(pids_in(tmp.file("pids")).size()); }
  // The file stays in place, so tools started afterwards finish at once too. A job wrongly handed
  // out after a stop would therefore run through and show in the results.
  void release() const { write_file(tmp.file("release"), ""); }
  // Lets only the tool of video `name` (a.mp4) finish.
  void release(const QString &name) const { write_file(tmp.file("release." + name), ""); }
};

TEST(CliExit, FirstCtrlCStopsHandingOutJobsAndTheRunningOneFinishes) {
  WaitingBatch b({"a", "b", "c"});
  const TempDir &tmp = b.tmp;
  const QStringList &videos = b.videos;

  QProcess p;
  start_cli(p, QStringList{"mute", "--workers", "1", "-o", tmp.file("out")} + videos, {}, b.env);
  // Signalling only once a tool runs makes sure that the signal meets a batch in progress and not
  // a program still starting.
  ASSERT_TRUE(wait_until([&] { return b.tools_started() == 1; }));
  ::kill(pid_t(p.processId()), SIGINT);
  QString err;
  // The job is released only after the program has said that it is stopping. Released earlier, it
  // could finish and the next job could start before the signal was dealt with. The text is
  // gathered in err because each read takes it out of the process's buffer.
  ASSERT_TRUE(wait_until([&] {
    err += QString::fromUtf8(p.readAllStandardError());
    return err.contains(QStringLiteral("正在停止"));
  })) << err.toStdString();
  b.release();
  const CliResult r = finish_cli(p);

  // 128 plus SIGINT's number 2: the status tells of the interruption even though the running job
  // finished normally.
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(
      r.out_lines(),
      (QStringList{
          QStringLiteral("静音完成（优先保真）：a.mp4"), QString::fromUtf8(STOP_NOTICE),
          QStringLiteral("共 3 个任务：完成 1 个，跳过 0 个，失败 0 个，未运行 2 个（已停止）")}));
  EXPECT_EQ(b.tools_started(), 1); // no further job started
  EXPECT_EQ(folder_entries(tmp.file("out")), QStringList{"a.mp4"});
}

// Ctrl-C while the last job runs leaves nothing out: that job finishes and
// the summary counts both jobs done, without the notice of a stop.
TEST(CliExit, CtrlCDuringTheLastJobLeavesNothingOut) {
  WaitingBatch b({"a", "b"});
  QProcess p;
  start_cli(p, QStringList{"mute", "--workers", "1", "-o", b.tmp.file("out")} + b.videos, {},
            b.env);
  ASSERT_TRUE(wait_until([&] { return b.tools_started() == 1; }));
  b.release("a.mp4");
  // The second tool can start only when a.mp4 is done, as there is one worker; from here on, b.mp4
  // is the last job and nothing is waiting.
  ASSERT_TRUE(wait_until([&] { return b.tools_started() == 2; }));
  ::kill(pid_t(p.processId()), SIGINT);
  QString err;
  ASSERT_TRUE(wait_until([&] {
    err += QString::fromUtf8(p.readAllStandardError());
    return err.contains(QStringLiteral("正在停止"));
  })) << err.toStdString();
  b.release();
  const CliResult r = finish_cli(p);

  // The status is still 130 although both jobs were done; only the summary shows that nothing was
  // left out.
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.out_lines(),
            (QStringList{QStringLiteral("静音完成（优先保真）：a.mp4"),
                         QStringLiteral("静音完成（优先保真）：b.mp4"),
                         QStringLiteral("共 2 个任务：完成 2 个，跳过 0 个，失败 0 个")}));
  EXPECT_EQ(folder_entries(b.tmp.file("out")), (QStringList{"a.mp4", "b.mp4"}));
}

// A termination signal ends the program at once, but what finished before
// it is on disk: it is logged, and the summary (or the JSON one) written.
TEST(CliExit, TerminationLogsTheJobsFinishedBeforeIt) {
  // Each round has its own folder, tool and program, so the text and JSON outputs are checked from
  // the same starting state.
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    WaitingBatch b({"a", "b", "c"});
    QProcess p;
    QStringList args{"mute", "--workers", "1", "-o", b.tmp.file("out")};
    if (json)
      args << "--json";
    start_cli(p, args + b.videos, {}, b.env);
    ASSERT_TRUE(wait_until([&] { return b.tools_started() == 1; }));
    b.release("a.mp4");
    // With one worker, the start of b's tool proves that a's job has ended, so the signal arrives
    // with one job done, one running and one waiting.
    ASSERT_TRUE(wait_until([&] { return b.tools_started() == 2; }));
    ::kill(pid_t(p.processId()), SIGTERM);
    const CliResult r = finish_cli(p);

    EXPECT_EQ(r.status, 128 + SIGTERM);
    if (json) {
      const QList<QJsonObject> lines = json_lines(r.out);
      // One line for a.mp4 and one for the summary: the job cut short gets no line of its own.
      ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
      EXPECT_EQ(lines[0]["source"].toString(), b.videos[0]);
      EXPECT_EQ(lines[0]["outcome"].toString(), "done");
      const QJsonObject summary = lines[1]["summary"].toObject();
      EXPECT_EQ(summary["done"].toInt(), 1);
      // The killed b.mp4 counts as not run together with c.mp4, which had not started.
      EXPECT_EQ(summary["not_run"].toInt(), 2);
    } else {
      // Unlike after a first Ctrl-C, no stop notice stands between the job's line and the summary.
      EXPECT_EQ(r.out_lines(),
                (QStringList{QStringLiteral("静音完成（优先保真）：a.mp4"),
                             QStringLiteral("共 3 个任务：完成 1 个，跳过 0 个，失败 0 个，"
                                            "未运行 2 个（已停止）")}));
    }
    // The tool for b.mp4 had been started on its output, so a single entry shows that its
    // unfinished file was removed.
    EXPECT_EQ(folder_entries(b.tmp.file("out")), QStringList{"a.mp4"});
    for (const QString &pid : pids_in(b.tmp.file("pids")))
      EXPECT_TRUE(wait_until([&] { return process_ended(pid.toLongLong()); }, 5000))
          << "tool " << pid.toStdString();
  }
}

// A failure in fidelity mode advises the command line's own option.
TEST(CliExit, AdviceNamesTheCommandLinesOption) {
  TempDir tmp;
  write_file(tmp.file("v/a.mp4"), "stand-in");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The tool passes the probe and then fails every job with one line on standard error, which the
  // program must repeat in its log.
  env.insert("FFMPEG_EXE", write_script(tmp.file("tool/ffmpeg"),
                                        "if [ \"$1\" = -version ]; then exit 0; fi\n"
                                        "echo 'Could not find tag for codec' >&2\nexit 1"));
  const CliResult r = run_cli({"mute", "-o", tmp.file("out"), tmp.file("v/a.mp4")}, {}, env);
  // Status 1 means that the program ran but a job failed, as opposed to 2 for a usage error and 3
  // for a missing ffmpeg.
  EXPECT_EQ(r.status, 1);
  // Only the first three lines are compared; the rest of the output is not part of this test.
  EXPECT_EQ(r.out_lines().mid(0, 3),
            (QStringList{QStringLiteral("静音失败（优先保真 copy 出错）：a.mp4"),
                         "Could not find tag for codec",
                         QStringLiteral("建议：加上 --mode compat（重编码）再试。")}));
}

// Started with hang-ups ignored (nohup, a script's background job), the
// program keeps them ignored: a hang-up neither stops nor ends the batch.
TEST(CliExit, HangUpIgnoredAtStartStaysIgnored) {
  WaitingBatch b({"a", "b"});
  QProcess p;
  // Started by hand rather than with start_cli, because a shell has to come first. Its exec keeps
  // the process id, so processId() below is the program's own. In the shell, $0 is the program's
  // path and $@ the arguments after it.
  p.setProcessEnvironment(b.env);
  // The shell sets SIGHUP to ignored and becomes the program, as nohup does.
  p.start("/bin/sh", QStringList{"-c", "trap '' HUP; exec \"$0\" \"$@\"", cli_path(), "mute",
                                 "--workers", "1", "-o", b.tmp.file("out")} +
                         b.videos);
  ASSERT_TRUE(p.waitForStarted(-1));
  ASSERT_TRUE(wait_until([&] { return b.tools_started() == 1; }));
  ::kill(pid_t(p.processId()), SIGHUP);
  // The tool is still waiting for its release, so the batch cannot end by itself within this
  // second; an exit could only come from the signal.
  EXPECT_FALSE(p.waitForFinished(1000)) << "ended by the hang-up";
  b.release();
  const CliResult r = finish_cli(p);
  // Neither 129 for a hang-up nor a shortened batch: the run ends as if no signal had been sent.
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(folder_entries(b.tmp.file("out")), (QStringList{"a.mp4", "b.mp4"}));
}

// A second Ctrl-C, or a termination signal, ends the program at once: the
// running tools are killed and no temporary file (the tool's unfinished
// output, a replacement's temporary audio) is left behind.
TEST(CliExit, SecondCtrlCOrTerminationKillsTheToolsAndRemovesTemporaryFiles) {
  // The media are made once and shared, while every round below gets a fresh folder for its output
  // and markers, so leftovers of one case cannot affect the next.
  TempDir media;
  VideoSpec spec;
  spec.seconds = 1;
  const QStringList videos{make_video(media.file("v/a.mp4"), spec),
                           make_video(media.file("v/b.mp4"), spec),
                           make_video(media.file("v/c.mp4"), spec)};
  const QString tone = make_tone(media.file("a/t.mp3"), 1);

  // The signals are sent in order to one run. Only Ctrl-C needs two to end the program at once;
  // the other two do so the first time.
  const struct {
    const char *name;
    std::vector<int> sent;
    int status;
  } cases[] = {
      {"Ctrl-C twice", {SIGINT, SIGINT}, 130},
      {"SIGTERM", {SIGTERM}, 128 + SIGTERM},
      {"SIGHUP", {SIGHUP}, 128 + SIGHUP},
  };
  for (const auto &c : cases) {
    TempDir tmp;
    QDir().mkpath(tmp.file("pids"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no release file given, these tools do not finish by themselves, so their end must come
    // from the program.
    env.insert("FFMPEG_EXE", write_waiting_tool(tmp.file("tool/ffmpeg"), tmp.file("pids")));
    const QString out = tmp.file("out");

    QProcess p;
    start_cli(
        p, QStringList{"replace", "--audio", tone, "--cycle", "--workers", "2", "-o", out} + videos,
        {}, env);
    // Three videos but two workers: both workers are busy and the third job is still waiting when
    // the first signal goes out.
    ASSERT_TRUE(wait_until([&] { return pids_in(tmp.file("pids")).size() == 2; })) << c.name;
    // Without this check the final one would prove little, since a folder that had held no
    // temporary file would also be empty at the end.
    ASSERT_FALSE(folder_entries(out).isEmpty()) << c.name; // the temporary files
    QString err;
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      ::kill(pid_t(p.processId()), c.sent[i]);
      // Wait for the notice before sending the next signal: a standard signal that is already
      // pending is not queued again, so two sent at once could arrive as one.
      if (i + 1 < c.sent.size()) {
        ASSERT_TRUE(wait_until([&] {
          err += QString::fromUtf8(p.readAllStandardError());
          return err.contains(QStringLiteral("正在停止"));
        })) << c.name;
      }
    }
    const CliResult r = finish_cli(p);
    EXPECT_EQ(r.status, c.status) << c.name;
    for (const QString &pid : pids_in(tmp.file("pids")))
      EXPECT_TRUE(wait_until([&] { return process_ended(pid.toLongLong()); }, 5000))
          << c.name << " tool " << pid.toStdString();
    // No job was allowed to finish, so nothing at all may remain, neither results nor temporary
    // files.
    EXPECT_EQ(folder_entries(out), QStringList{}) << c.name;
  }
}

} // namespace
} // namespace avbatch
