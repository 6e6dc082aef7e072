#include "media_ops/process_runner.h"

#include "media_ops/tools_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::TempDir;

TEST(RunSubprocess, GivesExitStatusAndBothStreamsWithLineEndsFolded) {
  TempDir tmp;
  // printf interprets the escapes: progress lines end in a lone CR.
  const QString tool = test::write_script(
      tmp.file("tool"), "printf 'out one\\r\\nout two\\n'\n"
                        "printf 'frame=1\\rframe=2\\rframe=3\\r\\nError: bad\\r\\n' >&2\n"
                        "exit 3");
  const RunResult r = run_tool({tool});
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.stdout_text, "out one\nout two\n");
  EXPECT_EQ(r.stderr_text, "frame=1\nframe=2\nframe=3\nError: bad\n");
}

TEST(RunSubprocess, PassesEveryElementAsOneArgumentWithoutAShell) {
  TempDir tmp;
  const QString tool =
      test::write_script(tmp.file("args"), "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
  const RunResult r = run_tool({tool, "a b", "$HOME", "*", "; exit 9", "视频 1.mp4"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.stdout_text, "[a b]\n[$HOME]\n[*]\n[; exit 9]\n[视频 1.mp4]\n");
}

// ffmpeg writes file names in UTF-8 on every platform, while other text may
// come in the system's encoding (GBK on a Chinese Windows). GB18030 stands in
// for the system's encoding here: this system's is UTF-8.
TEST(DecodeToolOutput, Utf8WhenTheBytesAreValidUtf8ElseTheFallbackForTheWholeText) {
  const QString name = QStringLiteral("无法打开“旅行 视频.mp4”：No such file");
  const QByteArray gbk = QStringEncoder("GB18030").encode(name);
  const QByteArray utf8 = name.toUtf8();
  ASSERT_NE(gbk, utf8);
  const QByteArray cut_utf8 = utf8.left(utf8.indexOf(QStringLiteral("视").toUtf8()) + 2);
  struct Case {
    const char *rule;
    QByteArray bytes;
    QString expected;
  } cases[] = {
      {"valid UTF-8 is UTF-8", utf8, name},
      {"plain ASCII", "Error: bad\n", "Error: bad\n"},
      {"GBK bytes in the fallback", gbk, name},
      {"UTF-8 followed by one GBK part: all in the fallback", utf8 + gbk,
       QStringDecoder("GB18030").decode(utf8 + gbk)},
      {"a character cut off at the end is not valid UTF-8", cut_utf8,
       QStringDecoder("GB18030").decode(cut_utf8)},
      {"nothing", QByteArray(), QString()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(tool_output_text(c.bytes, QStringDecoder("GB18030")).toStdString(),
              c.expected.toStdString())
        << c.rule;
}

TEST(RunSubprocess, Utf8FileNamesComeThroughIntactAndOtherBytesInTheSystemEncoding) {
  TempDir tmp;
  const QString name = QStringLiteral("输出/旅行 视频_1.mp4: Permission denied");
  const QByteArray gbk = QStringEncoder("GB18030").encode(QStringLiteral("出错了"));
  test::write_file(tmp.file("utf8"), name.toUtf8());
  test::write_file(tmp.file("gbk"), gbk);
  const QString tool = test::write_script(
      tmp.file("tool"), QString("cat '%1' >&2\ncat '%2'").arg(tmp.file("utf8"), tmp.file("gbk")));
  const RunResult r = run_tool({tool});
  EXPECT_EQ(r.stderr_text.toStdString(), name.toStdString());
  EXPECT_EQ(r.stdout_text, QStringDecoder(QStringDecoder::System).decode(gbk));
}

// A tool that floods both streams completes, and of each stream its first
// and its last 64 KiB are kept, in whole lines, with a line between them
// that says how much is missing.
TEST(RunSubprocess, ToolFloodingBothStreamsCompletesKeepingHeadAndTailOfEach) {
  TempDir tmp;
  constexpr int size = 10 * 1024 * 1024;
  // All of stderr first: a runner that drained stdout to its end before
  // reading stderr would stall here for ever.
  const QString tool =
      test::write_script(tmp.file("flood"), QString("yes eeeeeeeeeeeeeee | head -c %1 >&2\n"
                                                    "yes ooooooooooooooo | head -c %1\n")
                                                .arg(size));
  const RunResult r = run_tool({tool});
  EXPECT_EQ(r.exit_status, 0);
  // Lines of 16 bytes: 4096 of them in each end.
  auto expected = [&](const QString &line) {
    const QString lines = line.repeated(4096);
    return lines + left_out_line(size - 2 * 64 * 1024) + "\n" + lines;
  };
  EXPECT_EQ(r.stderr_text, expected("eeeeeeeeeeeeeee\n"));
  EXPECT_EQ(r.stdout_text, expected("ooooooooooooooo\n"));
}

// Whatever pieces a stream comes in, what is kept of it starts and ends on
// whole lines of it, and the count of what is missing adds up.
TEST(KeptOutput, CutsOnWholeLinesWhateverPiecesTheStreamComesIn) {
  QByteArray varied, even;
  for (int i = 0; varied.size() < 300 * 1024; ++i)
    varied += QString("第 %1 行 line %1\n").arg(i).toUtf8();
  for (int i = 0; even.size() < 300 * 1024; ++i)
    even += QString("%1\n").arg(i, 15, 10, QChar('0')).toUtf8();
  const struct {
    const char *what;
    QByteArray stream;
    bool whole_at_cuts; // all of the head and the tail are kept
  } cases[] = {
      {"lines of many lengths", varied, false},
      {"lines of 16 bytes, ending where the head ends and the tail begins", even, true},
      // Coming in byte by byte, its last byte has the tail trimmed: to a
      // start in the middle of a line.
      {"ending as the tail is trimmed", even.left(KEPT_HEAD_BYTES + 2 * KEPT_TAIL_BYTES + 1),
       false},
  };
  for (const auto &c : cases) {
    const QByteArray &stream = c.stream;
    for (const qsizetype piece : {qsizetype(1), qsizetype(7777), qsizetype(64 * 1024),
                                  qsizetype(200 * 1024), stream.size()}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      KeptOutput kept;
      for (qsizetype at = 0; at < stream.size(); at += piece)
        kept.append(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
      EXPECT_EQ(kept.total(), stream.size());
      const QStringList lines = kept.text().split('\n');
      const QStringList all = QString::fromUtf8(stream).split('\n');
      const qsizetype gap = lines.indexOf(QRegularExpression("^……（此处略去 \\d+ 字节的输出）……$"));
      ASSERT_GT(gap, 0) << lines.size();
      // The head: the stream's first lines; the tail: its last lines.
      EXPECT_EQ(lines.mid(0, gap), all.mid(0, gap));
      const QStringList tail = lines.mid(gap + 1);
      EXPECT_EQ(tail, all.mid(all.size() - tail.size()));
      const qsizetype kept_bytes =
          (lines.mid(0, gap).join('\n') + '\n').toUtf8().size() + tail.join('\n').toUtf8().size();
      EXPECT_EQ(lines[gap], left_out_line(stream.size() - kept_bytes));
      if (c.whole_at_cuts) {
        EXPECT_EQ(kept_bytes, KEPT_HEAD_BYTES + KEPT_TAIL_BYTES);
      }
      EXPECT_LE(kept_bytes, KEPT_HEAD_BYTES + KEPT_TAIL_BYTES);
      EXPECT_GT(kept_bytes, KEPT_HEAD_BYTES + KEPT_TAIL_BYTES - 100);
    }
  }
}

// The media time of ffmpeg's status lines, as the watchdog reads it.
TEST(StatusLine, MediaTimeOfFfmpegsStatusLines) {
  const struct {
    const char *line;
    std::optional<qint64> ms;
  } cases[] = {
      {"frame=  250 fps= 25 q=-1.0 size=    1024kB time=00:00:10.00 bitrate= 838.9kbits/s "
       "speed=1.0x    ",
       10000},
      {"size=     256kB time=01:02:03.45 bitrate=   1.0kbits/s speed=12x    ", 3723450},
      {"frame=    1 fps=0.0 q=0.0 size=       0kB time=-00:00:00.02 bitrate=N/A speed=N/A", -20},
      {"size=N/A time=123:00:00.5 bitrate=N/A", 123LL * 3600 * 1000 + 500},
      {"frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A", std::nullopt},
      {"    title           : frame=1 time=00:00:10.00", std::nullopt},
      {"[mp4 @ 0x5566] time=00:00:10.00", std::nullopt},
      {"frame=    1 out_time=00:00:01.00", std::nullopt},
      {"frame=    1 time=00:00", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(status_line_time_ms(c.line), c.ms) << c.line;
}

TEST(RunSubprocess, ToolThatCannotStartIsAFailureNamingThePath) {
  TempDir tmp;
  test::write_file(tmp.file("not_executable"), "just text");
  for (const QString &path : {tmp.file("missing/ffmpeg"), tmp.file("not_executable"), tmp.path()}) {
    try {
      run_tool({path, "-version"});
      ADD_FAILURE() << "no failure for " << path.toStdString();
    } catch (const std::runtime_error &e) {
      const QString message = QString::fromUtf8(e.what());
      EXPECT_TRUE(message.startsWith("无法启动程序：")) << e.what();
      EXPECT_TRUE(message.contains(path)) << e.what();
    }
  }
  EXPECT_THROW(run_tool({}), std::runtime_error);
}

TEST(RunSubprocess, BareNameIsLookedUpOnTheSearchPath) {
  const RunResult r = run_tool({"ffmpeg", "-hide_banner", "-version"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(r.stdout_text.startsWith("ffmpeg version")) << r.stdout_text.toStdString();
}

// Each tool waits until all four have started (giving up after a minute
// with status 99), so the runs only end well when they overlap.
TEST(RunSubprocess, WorkerThreadsWithoutEventLoopRunToolsSideBySide) {
  TempDir tmp;
  QDir().mkpath(tmp.file("started"));
  const QString tool = test::write_script(
      tmp.file("echo_status"), QString("touch '%1'/$1\n"
                                       "n=0\n"
                                       "while [ $(ls '%1' | wc -l) -lt 4 ]; do\n"
                                       "  n=$((n+1)); [ $n -gt 1200 ] && exit 99; sleep 0.05\n"
                                       "done\n"
                                       "echo \"$1\" >&2\nexit \"$1\"")
                                   .arg(tmp.file("started")));
  std::vector<RunResult> results(4);
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&, i] { results[i] = run_tool({tool, QString::number(i)}); });
  for (auto &w : workers)
    w.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(results[i].exit_status, i);
    EXPECT_EQ(results[i].stderr_text, QString::number(i) + "\n");
  }
  EXPECT_EQ(running_tool_count(), 0);
}

// Killing the tools ends the program's use of them for good, so it runs in a
// child process of its own.
TEST(KillRunningToolsDeathTest, KillsASleepingToolAndRefusesLaterStarts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TempDir tmp;
        const QString sleeper = test::write_sleeping_tool(tmp.file("sleeper"), 60);
        RunResult result;
        QElapsedTimer clock;
        clock.start();
        std::thread worker([&] { result = run_tool({sleeper}); });
        while (running_tool_count() == 0 && clock.elapsed() < 10000)
          QThread::msleep(10);
        kill_running_tools();
        worker.join();
        bool refused = false;
        try {
          run_tool({sleeper});
        } catch (const std::runtime_error &) {
          refused = true;
        }
        const bool ok = clock.elapsed() < 10000 && result.exit_status != 0 && refused &&
                        running_tool_count() == 0;
        std::fprintf(stderr, "status %d refused %d after %lld ms\n", result.exit_status,
                     int(refused), static_cast<long long>(clock.elapsed()));
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "status -9 refused 1");
}

} // namespace
} // namespace avbatch
