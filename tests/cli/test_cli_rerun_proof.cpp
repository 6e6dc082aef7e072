// Reruns that only trust proof: an output counts as a job's finished result
// only when it is that job's own (same sources by content, same settings)
// and unchanged since it was written; and no job is done before its output
// is checked against its source.

#include "cli_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

namespace avbatch {
namespace {

using namespace test;

QStringList results_in(const QString &dir) {
  return QDir(dir).entryList(QDir::Files, QDir::Name);
}

QByteArray bytes_of(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Per job of one --json run: "<source's folder>/<source> <outcome> <output>".
QStringList outcomes(const CliResult &r) {
  QStringList lines;
  for (const QJsonObject &o : json_lines(r.out)) {
    if (o.contains("summary"))
      continue;
    const QFileInfo source(o["source"].toString());
    lines << source.dir().dirName() + "/" + source.fileName() + " " + o["outcome"].toString() +
                 " " + QFileInfo(o["output"].toString()).fileName();
  }
  lines.sort();
  return lines;
}

VideoSpec small(double seconds, int frequency = 440) {
  VideoSpec spec;
  spec.seconds = seconds;
  spec.width = 160;
  spec.height = 96;
  spec.frequency = frequency;
  return spec;
}

// A first run, something changed, and the same batch again with
// --skip-existing: only what is still the job's own and unchanged is
// skipped.
TEST(RerunProof, OnlyTheJobsOwnUnchangedResultIsSkipped) {
  TempDir tmp;
  // Two videos of one name and length in two folders, with other content.
  const QString a = make_video(tmp.file("A/ep1.mp4"), small(1.0, 440));
  const QString b = make_video(tmp.file("B/ep1.mp4"), small(1.0, 880));
  const QString song = make_tone(tmp.file("music/song.wav"), 2.0);
  const QString other_song = make_tone(tmp.file("music/other.wav"), 2.0, 48000);
  const QStringList replace{"replace", "--audio", song};
  const struct {
    const char *what;
    QStringList first;
    std::function<void(const QString &out)> between;
    QStringList again;
    QStringList outcomes; // of the second run
    QStringList left;     // in the output folder afterwards
  } cases[] = {
      {"nothing changed", {"mute", a}, {}, {"mute", a}, {"A/ep1.mp4 skipped ep1.mp4"}, {"ep1.mp4"}},
      // The first run finished only B's job: A's result is made, B's is
      // found under its numbered name.
      {"another video's result of the same length",
       {"mute", a, b},
       [](const QString &out) { QFile::remove(out + "/ep1.mp4"); },
       {"mute", a, b},
       {"A/ep1.mp4 done ep1.mp4", "B/ep1.mp4 skipped ep1_1.mp4"},
       {"ep1.mp4", "ep1_1.mp4"}},
      {"compat after fidelity",
       {"mute", a},
       {},
       {"mute", "--mode", "compat", a},
       {"A/ep1.mp4 done ep1_1.mp4"},
       {"ep1.mp4", "ep1_1.mp4"}},
      {"other music",
       replace + QStringList{a},
       {},
       {"replace", "--audio", other_song, a},
       {"A/ep1.mp4 done ep1_1.mp4"},
       {"ep1.mp4", "ep1_1.mp4"}},
      {"a sound option changed",
       replace + QStringList{a},
       {},
       replace + QStringList{"--loudness", "-16", a},
       {"A/ep1.mp4 done ep1_1.mp4"},
       {"ep1.mp4", "ep1_1.mp4"}},
      {"the same settings again",
       replace + QStringList{"--fade", "0.5", a},
       {},
       replace + QStringList{"--fade", "0.50", a},
       {"A/ep1.mp4 skipped ep1.mp4"},
       {"ep1.mp4"}},
      {"the result edited in place",
       {"mute", a},
       [](const QString &out) {
         QFile f(out + "/ep1.mp4");
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.seek(f.size() / 2);
         f.write("x");
       },
       {"mute", a},
       {"A/ep1.mp4 done ep1_1.mp4"},
       {"ep1.mp4", "ep1_1.mp4"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString out = tmp.file(QString("out_%1").arg(&c - cases));
    const CliResult first = run_cli(c.first + QStringList{"-o", out});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    if (c.between)
      c.between(out);
    // One job at a time: the first job looks first.
    const CliResult second =
        run_cli(c.again + QStringList{"-o", out, "--skip-existing", "--json", "--workers", "1"});
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(outcomes(second), c.outcomes);
    EXPECT_EQ(results_in(out), c.left);
  }
}

// Extraction replaces only its own unchanged result: a file the user made
// from it in an editor (the tags copied along, so it looks like ours) is
// kept and the new extraction numbered on past it.
TEST(RerunProof, ExtractionKeepsAFileTheUserEditedFromItsResult) {
  TempDir tmp;
  const QString clip = make_video(tmp.file("v/clip.mp4"), small(2.0));
  const QString out = tmp.file("out");
  ASSERT_EQ(run_cli({"extract", "-o", out, clip}).status, 0);
  ASSERT_EQ(run_cli({"extract", "-o", out, clip}).out_lines().first(), "提取完成：clip.mp3");
  EXPECT_EQ(results_in(out), QStringList{"clip.mp3"});

  // Trimmed and made louder, written back under the same name.
  run_ffmpeg({"-i", out + "/clip.mp3", "-map_metadata", "0", "-t", "1", "-af", "volume=2",
              out + "/edited.mp3"});
  ASSERT_TRUE(QFile::remove(out + "/clip.mp3"));
  ASSERT_TRUE(QFile::rename(out + "/edited.mp3", out + "/clip.mp3"));
  const QByteArray edited = bytes_of(out + "/clip.mp3");

  const CliResult again = run_cli({"extract", "-o", out, clip});
  EXPECT_EQ(again.status, 0) << again.err.toStdString();
  EXPECT_EQ(again.out_lines().first(), "提取完成：clip_1.mp3");
  EXPECT_EQ(bytes_of(out + "/clip.mp3"), edited);
  EXPECT_EQ(results_in(out), QStringList({"clip.mp3", "clip_1.mp3"}));
}

// Nothing is done before its output is measured against its source: a
// source that holds no sound data past its header, and a tool that writes
// a short file and says it succeeded, fail; nothing is left under an
// output's name, and a rerun writes no copies either.
TEST(RerunProof, AnOutputShorterThanItsSourceIsAFailure) {
  TempDir tmp;
  // A fragmented MP4 cut right after its header.
  const QString whole = tmp.file("whole.mp4");
  run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-f", "lavfi", "-i",
              "testsrc=size=160x96:rate=25:duration=3", "-c:v", "libx264", "-preset", "ultrafast",
              "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov", whole});
  const QByteArray bytes = bytes_of(whole);
  const qsizetype moof = bytes.indexOf("moof");
  ASSERT_GT(moof, 4);
  write_file(tmp.file("v/header_only.mp4"), bytes.left(moof - 4));

  // A tool that writes one second of a three-second video and ends well.
  const QString three = make_video(tmp.file("w/three.mp4"), small(3.0));
  const QString one = make_video(tmp.file("one.mp4"), small(1.0));
  QProcessEnvironment short_tool = QProcessEnvironment::systemEnvironment();
  short_tool.insert("FFMPEG_EXE", write_script(tmp.file("tool/ffmpeg"),
                                               QString("if [ \"$1\" = -version ]; then echo "
                                                       "'ffmpeg version x'; exit 0; fi\n"
                                                       "for last; do :; done\n"
                                                       "cp '%1' \"$last\"\n")
                                                   .arg(one)));
  const struct {
    const char *what;
    QStringList args;
    QProcessEnvironment env;
    const char *fault;
  } cases[] = {
      {"extraction of a header-only video",
       {"extract", tmp.file("v/header_only.mp4")},
       real_ffmpeg_env(),
       "出错：输出文件"},
      {"a silent copy the tool cut short",
       {"mute", three},
       short_tool,
       "输出文件的画面长 1.0 秒，与源文件的 3.0 秒不符"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString out = tmp.file(QString("out_%1").arg(&c - cases));
    for (const bool rerun : {false, true}) {
      QStringList args = c.args + QStringList{"-o", out, "--json"};
      if (rerun)
        args << "--skip-existing";
      const CliResult r = run_cli(args, {}, c.env);
      EXPECT_EQ(r.status, 1) << r.out.toStdString();
      const QList<QJsonObject> lines = json_lines(r.out);
      ASSERT_FALSE(lines.isEmpty());
      EXPECT_EQ(lines.first()["outcome"].toString(), "failed");
      EXPECT_EQ(lines.first()["reason"].toString(), "output_incomplete");
      EXPECT_TRUE(lines.first()["log"].toString().contains(c.fault))
          << lines.first()["log"].toString().toStdString();
      EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
  }
}

} // namespace
} // namespace avbatch

namespace avbatch {
namespace {

// Two runs of one batch at once, then the first killed: the second skips
// what the first is making instead of making it twice, and leaves the
// first's temporaries alone while it lives; a third run, after the kill,
// removes what the killed one left and makes the rest.
TEST(RerunProof, RunsSideBySideShareTheWorkAndAKilledOnesLeftoversGo) {
  TempDir tmp;
  const QString v1 = make_video(tmp.file("v/v1.mp4"), small(1.0));
  const QString v2 = make_video(tmp.file("v/v2.mp4"), small(1.0));
  const QString song = make_tone(tmp.file("music/song.wav"), 2.0);
  const QString out = tmp.file("out");
  const QStringList command{"replace", "--cycle", "--audio",        song,
                            "-o",      out,       "--workers",      "2",
                            v1,        v2,        "--skip-existing"};

  // The first run's tool notes that it started and hangs: both jobs have
  // written their temporary audio and wait inside the tool.
  QProcessEnvironment hanging = QProcessEnvironment::systemEnvironment();
  hanging.insert("FFMPEG_EXE", write_script(tmp.file("tool/ffmpeg"),
                                            QString("if [ \"$1\" = -version ]; then echo "
                                                    "'ffmpeg version x'; exit 0; fi\n"
                                                    "touch '%1'/$$; exec sleep 600\n")
                                                .arg(tmp.file("hung"))));
  QDir().mkpath(tmp.file("hung"));
  QProcess first;
  start_cli(first, command, {}, hanging);
  ASSERT_TRUE(
      wait_until([&] { return QDir(tmp.file("hung")).entryList(QDir::Files).size() == 2; }));
  const QStringList left_by_first =
      QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  // Per job: the temporary audio, the temporary output and the claim.
  ASSERT_EQ(left_by_first.size(), 6) << left_by_first.join(' ').toStdString();

  // The second run has a third video of its own to make in the folder.
  const QString v3 = make_video(tmp.file("v/v3.mp4"), small(1.0));
  const CliResult second = run_cli(command + QStringList{v3});
  EXPECT_EQ(second.status, 0) << second.err.toStdString();
  QStringList lines = second.out_lines();
  lines.removeLast(); // the summary
  lines.sort();
  EXPECT_EQ(lines,
            QStringList({"替换完成（优先保真）：v3.mp4", "跳过（正在由另一个批处理生成）：v1.mp4",
                         "跳过（正在由另一个批处理生成）：v2.mp4"}));
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
            left_by_first + QStringList{"v3.mp4"})
      << "a living run's files are its own";

  first.kill(); // SIGKILL: nothing of the first run cleans up
  first.waitForFinished(-1);
  // Its tools die with it.
  for (const QString &pid : QDir(tmp.file("hung")).entryList(QDir::Files))
    EXPECT_TRUE(wait_until([&] { return process_ended(pid.toLongLong()); }, 10000))
        << pid.toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
            left_by_first + QStringList{"v3.mp4"});

  const CliResult third = run_cli(command);
  EXPECT_EQ(third.status, 0) << third.err.toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
            QStringList({"v1.mp4", "v2.mp4", "v3.mp4"}));
}

} // namespace
} // namespace avbatch
