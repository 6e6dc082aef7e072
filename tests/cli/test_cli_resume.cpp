// Running a batch again with --skip-existing after it was killed half-way:
// only the missing jobs run, nothing is written twice, and an output cut
// off by the crash is not taken for a finished one.

#include "cli_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace avbatch {
namespace {

using namespace test;

// The results in a folder: its files less the hidden temporary ones.
QStringList results_in(const QString &dir) {
  return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// What one run did, job by job, read from --json.
struct RunReport {
  QStringList done;    // sources of the jobs that ran and wrote their file
  QStringList skipped; // sources of the jobs skipped
  QStringList outputs; // the output each job reports, in the order they finished
  QJsonObject summary;
};

RunReport report_of(const CliResult &r) {
  RunReport report;
  for (const QJsonObject &o : json_lines(r.out)) {
    if (o.contains("summary")) {
      report.summary = o["summary"].toObject();
      continue;
    }
    const QString source = QFileInfo(o["source"].toString()).fileName();
    if (o["outcome"].toString() == "done")
      report.done << source;
    else if (o["outcome"].toString() == "skipped")
      report.skipped << source;
    report.outputs << QFileInfo(o["output"].toString()).fileName();
  }
  report.done.sort();
  report.skipped.sort();
  return report;
}

TEST(CliResume, AKilledBatchRunAgainRunsOnlyTheMissingJobs) {
  TempDir tmp;
  QStringList videos;
  for (int i = 1; i <= 6; ++i) {
    VideoSpec spec;
    spec.seconds = 2;
    spec.width = 160;
    spec.height = 96;
    videos << make_video(tmp.file(QStringLiteral("v/v%1.mp4").arg(i)), spec);
  }
  const QString out = tmp.file("out");

  // First run: the real ffmpeg, except that the runs for v4 and v5 note
  // that they started and then hang, so the program is killed with both
  // of its workers inside a job.
  const QString real = QStandardPaths::findExecutable("ffmpeg");
  QProcessEnvironment hanging = QProcessEnvironment::systemEnvironment();
  hanging.insert("FFMPEG_EXE",
                 write_script(tmp.file("tool/ffmpeg"),
                              QString("if [ \"$1\" = -version ]; then echo 'ffmpeg version x'; "
                                      "exit 0; fi\n"
                                      "case \"$*\" in\n"
                                      "  */v4.mp4*|*/v5.mp4*) touch '%1'/$$; exec sleep 600 ;;\n"
                                      "esac\n"
                                      "exec '%2' \"$@\"")
                                  .arg(tmp.file("hung"), real)));
  QDir().mkpath(tmp.file("hung"));
  const QStringList command{"mute", "--workers", "2", "-o", out, tmp.file("v")};
  QProcess first;
  start_cli(first, command, {}, hanging);
  ASSERT_TRUE(
      wait_until([&] { return QDir(tmp.file("hung")).entryList(QDir::Files).size() == 2; }));
  first.kill(); // SIGKILL: no handler runs, as in a crash or a power cut
  first.waitForFinished(-1);

  const QStringList before = results_in(out);
  EXPECT_EQ(before, QStringList({"v1.mp4", "v2.mp4", "v3.mp4"}));
  // The file system kept only half of one of them.
  {
    QFile cut(tmp.file("out/v2.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cut.resize(cut.size() / 2));
  }

  // Second run, with the real ffmpeg throughout.
  const CliResult second = run_cli(command + QStringList{"--skip-existing", "--json"});
  EXPECT_EQ(second.status, 0) << second.err.toStdString();
  const RunReport r2 = report_of(second);
  EXPECT_EQ(r2.done, QStringList({"v2.mp4", "v4.mp4", "v5.mp4", "v6.mp4"}));
  EXPECT_EQ(r2.skipped, QStringList({"v1.mp4", "v3.mp4"}));
  EXPECT_EQ(r2.summary["done"].toInt(), 4);
  EXPECT_EQ(r2.summary["skipped"].toInt(), 2);
  EXPECT_EQ(r2.summary["skipped_finished"].toInt(), 2);
  EXPECT_EQ(r2.summary["failed"].toInt(), 0);
  // The cut-off v2.mp4 is no result: v2 was made again, numbering on past
  // it; the finished ones got no copies.
  const QStringList after = results_in(out);
  EXPECT_EQ(after,
            QStringList({"v1.mp4", "v2.mp4", "v2_1.mp4", "v3.mp4", "v4.mp4", "v5.mp4", "v6.mp4"}));
  // The log says why each was skipped, by the file that was there.
  const CliResult third = run_cli(command + QStringList{"--skip-existing"});
  EXPECT_EQ(third.status, 0) << third.err.toStdString();
  QStringList lines = third.out_lines();
  const QString summary = lines.takeLast();
  lines.sort();
  EXPECT_EQ(lines, QStringList({"跳过（已完成）：v1.mp4", "跳过（已完成）：v2_1.mp4",
                                "跳过（已完成）：v3.mp4", "跳过（已完成）：v4.mp4",
                                "跳过（已完成）：v5.mp4", "跳过（已完成）：v6.mp4"}));
  EXPECT_EQ(summary,
            QStringLiteral("共 6 个任务：完成 0 个，跳过 6 个（其中已完成 6 个），失败 0 个"));
  EXPECT_EQ(results_in(out), after);

  std::printf("resume: before the kill %lld outputs on disk (v2.mp4 then cut to half); "
              "second run: %lld jobs run, %lld skipped as finished; after: %lld outputs; "
              "third run: %lld run, %lld skipped\n",
              qlonglong(before.size()), qlonglong(r2.done.size()), qlonglong(r2.skipped.size()),
              qlonglong(after.size()), 0LL, qlonglong(lines.size()));
}

// A pipe under an output's name, or a numbered name of it, is nobody's
// finished result and is never opened (opening one waits for a writer that
// never comes): it is kept as it is and the job takes the next free name.
TEST(CliResume, APipeUnderAnOutputsNameIsKeptAndTheJobNumbersOn) {
  TempDir tmp;
  VideoSpec spec;
  spec.seconds = 1;
  spec.width = 160;
  spec.height = 96;
  const QString source = make_video(tmp.file("v/a.mp4"), spec);
  const struct {
    const char *command;
    const char *pipe;
    bool skip_existing;
    const char *written;
  } cases[] = {
      {"mute", "a.mp4", true, "a_1.mp4"},
      {"mute", "a_1.mp4", true, "a.mp4"},
      {"extract", "a.mp3", true, "a_1.mp3"},
      {"extract", "a.mp3", false, "a_1.mp3"}, // asked whether it is the video's own earlier result
  };
  for (const auto &c : cases) {
    const QString what = QString("%1 with a pipe at %2%3")
                             .arg(c.command, c.pipe, c.skip_existing ? " --skip-existing" : "");
    const QString out = tmp.file(QString("out_%1").arg(&c - cases));
    QDir().mkpath(out);
    const QString pipe = out + "/" + c.pipe;
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0) << what.toStdString();
    QStringList args{c.command, "--json", "-o", out, source};
    if (c.skip_existing)
      args << "--skip-existing";
    QProcess run;
    start_cli(run, args);
    run.closeWriteChannel();
    // Time for a one-second video many times over; a run that opens the
    // pipe never ends by itself.
    const bool ended = run.waitForFinished(120000);
    if (!ended) {
      run.kill();
      run.waitForFinished(-1);
    }
    ASSERT_TRUE(ended) << what.toStdString() << ": still running";
    const CliResult r = finish_cli(run);
    EXPECT_EQ(r.status, 0) << what.toStdString() << "\n" << r.err.toStdString();
    const RunReport report = report_of(r);
    EXPECT_EQ(report.done, QStringList{"a.mp4"}) << what.toStdString();
    EXPECT_EQ(report.outputs, QStringList{c.written}) << what.toStdString();
    EXPECT_EQ(results_in(out), QStringList{c.written}) << what.toStdString();
    struct stat kept {};
    EXPECT_TRUE(::lstat(QFile::encodeName(pipe).constData(), &kept) == 0 && S_ISFIFO(kept.st_mode))
        << what.toStdString() << ": the pipe is kept";
  }
}

} // namespace
} // namespace avbatch
