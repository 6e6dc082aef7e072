/*
 * Checks how a working ffmpeg is chosen and remembered, using small scripts that stand in for it.
 * A probe runs a candidate with -version under a time limit, a search walks FFMPEG_EXE, the bundle
 * folder, the application folder and the search path in that order, and start-up stores the winner
 * for later callers. Scripts given the log path append a line when they run, so the tests can tell
 * which tools were started as well as which one won. The located tool, the environment variables
 * and the current folder belong to the whole process, so tests set them up before use and clear
 * the located tool afterwards.
 */
#include "media_ops/ffmpeg_tool.h"

#include "media_ops/process_runner.h"
#include "media_ops/tools_support.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::EnvGuard;
using test::TempDir;

// Every test starts with no tool anywhere: FFMPEG_EXE unset, an empty search
// path, an empty application folder, nothing located.
class FfmpegSearch : public ::testing::Test {
protected:
  // Removes the variable and points PATH at an existing but empty folder, so an ffmpeg installed
  // on the machine cannot be found by accident. The scripts here that sleep therefore have to call
  // /bin/sleep by its full path.
  void SetUp() override {
    exe_var.unset();
    QDir().mkpath(tmp.file("empty_path"));
    path_var.set(tmp.file("empty_path"));
    places.app_dir = tmp.file("app");
    QDir().mkpath(places.app_dir);
    set_ffmpeg_bin(std::nullopt);
  }
  // The located tool outlives the fixture object, and its path lies in a temporary folder, so it
  // must not reach the next test.
  void TearDown() override { set_ffmpeg_bin(std::nullopt); }

  // The result is absolute because app_dir lies under the temporary folder, so it can be compared
  // directly with what a search returns.
  QString app(const QString &relative) const { return QDir(places.app_dir).filePath(relative); }
  // The tools that ran, one path per run.
  QStringList runs() const {
    QFile f(log);
    // The log is created by the first script that writes to it, so a missing file means that no
    // logging tool ran.
    if (!f.open(QIODevice::ReadOnly))
      return {};
    return QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  // Must stay the first member: members are initialised in order of declaration, and the
  // initialiser of log already calls tmp.file().
  TempDir tmp;
  EnvGuard exe_var{"FFMPEG_EXE"};
  EnvGuard path_var{"PATH"};
  ToolPlaces places;
  QString log = tmp.file("runs.log");
};

// The two folders are tried in opposite orders: the bundle looks at ffmpeg/ffmpeg before
// ffmpeg/bin/ffmpeg, the application folder the other way round. Only the application folder has a
// third place, a program lying directly in it.
TEST(FfmpegCandidates, BundleFolderFirstThenApplicationFolderInTheirOwnOrders) {
  ToolPlaces places;
  places.app_dir = "/opt/app";
  EXPECT_EQ(ffmpeg_candidates(places), (QStringList{"/opt/app/ffmpeg/bin/ffmpeg",
                                                    "/opt/app/ffmpeg/ffmpeg", "/opt/app/ffmpeg"}));

  places.bundle_resource_dir = "/mnt/image";
  EXPECT_EQ(
      ffmpeg_candidates(places),
      (QStringList{"/mnt/image/ffmpeg/ffmpeg", "/mnt/image/ffmpeg/bin/ffmpeg",
                   "/opt/app/ffmpeg/bin/ffmpeg", "/opt/app/ffmpeg/ffmpeg", "/opt/app/ffmpeg"}));
}

TEST_F(FfmpegSearch, ProbeAcceptsOnlyARegularFileThatEndsVersionWithStatusZero) {
  const QString working = test::write_working_tool(tmp.file("ok/ffmpeg"));
  QFile::link(working, tmp.file("link_to_ok"));
  test::write_file(tmp.file("plain/ffmpeg"), "not a program"); // not executable
  QDir().mkpath(tmp.file("folder/ffmpeg"));

  EXPECT_TRUE(is_working_ffmpeg(working));
  EXPECT_TRUE(is_working_ffmpeg(tmp.file("link_to_ok"))) << "links are followed";
  EXPECT_FALSE(is_working_ffmpeg(test::write_failing_tool(tmp.file("exit1/ffmpeg"))));
  EXPECT_FALSE(is_working_ffmpeg(tmp.file("plain/ffmpeg")));
  EXPECT_FALSE(is_working_ffmpeg(tmp.file("folder/ffmpeg")));
  EXPECT_FALSE(is_working_ffmpeg(tmp.file("missing/ffmpeg")));
  // An empty path is a plain refusal, not an error the caller has to handle.
  EXPECT_FALSE(is_working_ffmpeg(QString()));
}

TEST_F(FfmpegSearch, ProbeGivesUpOnAToolThatNeverEnds) {
  const QString sleeper = test::write_sleeping_tool(tmp.file("slow/ffmpeg"));
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(is_working_ffmpeg(sleeper));
  // A loose upper bound: it shows that the probe gave up by itself without making the test depend
  // on exact timing.
  EXPECT_LT(clock.elapsed(), 10000);
}

// Among the places, a tool has 2 seconds to answer: one that answers in
// 1.5 s works, one that needs 3 s does not, and the probe does not wait for
// it. It loses to a later place that answers at once; but when no place
// answers in time, the ones that did not answer get a second try of 20 s,
// so on a busy machine the slow one is found when it is the only one.
TEST_F(FfmpegSearch, TwoSecondsToAnswerAndALongerSecondTryWhenNoPlaceDid) {
  const QString prompt = test::write_script(tmp.file("prompt/ffmpeg"),
                                            "/bin/sleep 1.5\necho 'ffmpeg version 9.9'\nexit 0");
  // The path is logged before the sleep, so a run that is stopped for being too slow still leaves
  // its line.
  const QString slow = test::write_script(
      app("ffmpeg/bin/ffmpeg"),
      QString("echo \"$0\" >> '%1'\n/bin/sleep 3\necho 'ffmpeg version 9.9'\nexit 0").arg(log));

  EXPECT_TRUE(is_working_ffmpeg(prompt));
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(is_working_ffmpeg(slow));
  // The script needs at least 3000 ms, so ending below 2900 ms proves the probe returned before
  // the tool did.
  EXPECT_LT(clock.elapsed(), 2900) << "the probe waited for the slow tool";
  EXPECT_EQ(probe_ffmpeg(slow, 500), ProbeAnswer::NoAnswer);

  // The first pass ends with no answer after 2 s. No other place has a tool, so the second pass
  // runs it again, and its 3 s fit easily into the 20 s allowed there.
  EXPECT_EQ(resolve_ffmpeg_exe(places), slow) << "the only tool, on its second try";
  const QString quick = test::write_working_tool(app("ffmpeg/ffmpeg"), log);
  // The probes and the search above have already logged runs of the slow tool. Starting afresh
  // leaves just the runs of the next search.
  QFile::remove(log);
  EXPECT_EQ(resolve_ffmpeg_exe(places), quick);
  EXPECT_EQ(runs(), (QStringList{slow, quick})) << "the slow one is not tried twice";
}

// Telling NoAnswer from Fails decides who gets the longer second try: a tool that exits with an
// error or cannot start would do the same again. The folder case relies on the first entry, which
// creates the folder by writing ok/ffmpeg; braced initialisers are evaluated in order.
TEST_F(FfmpegSearch, OnlyAToolThatStartedAndDidNotAnswerIsTriedAgain) {
  const struct {
    const char *what;
    QString path;
    ProbeAnswer answer;
  } cases[] = {
      {"works", test::write_working_tool(tmp.file("ok/ffmpeg")), ProbeAnswer::Works},
      {"exits 1", test::write_failing_tool(tmp.file("exit1/ffmpeg")), ProbeAnswer::Fails},
      {"missing", tmp.file("missing/ffmpeg"), ProbeAnswer::Fails},
      {"a folder", tmp.file("ok"), ProbeAnswer::Fails},
      {"never answers", test::write_sleeping_tool(tmp.file("slow/ffmpeg")), ProbeAnswer::NoAnswer},
  };
  for (const auto &c : cases)
    EXPECT_EQ(probe_ffmpeg(c.path, 500), c.answer) << c.what;
}

// On Windows a batch file would run through cmd.exe, which parses the file
// names in its command line again: only a program file counts there.
TEST(AllowedToolFile, OnWindowsOnlyAnExeFileElsewhereAnyFile) {
  // The rule looks at the end of the name, ignoring case. A trailing dot or backslash after the
  // extension is refused too, so "ffmpeg.bat." does not pass and neither does "ffmpeg.exe\".
  struct Case {
    const char *path;
    bool on_windows;
  } cases[] = {
      {"C:\\ffmpeg\\bin\\ffmpeg.exe", true},
      {"D:/tools/FFMPEG.EXE", true},
      {"ffmpeg.Exe", true},
      {"C:\\tools\\ffmpeg.bat", false},
      {"C:\\tools\\ffmpeg.cmd", false},
      {"C:\\tools\\ffmpeg.CMD", false},
      {"C:\\tools\\ffmpeg", false},
      {"C:\\tools\\ffmpeg.bat.", false},
      {"C:\\tools\\ffmpeg.exe\\", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(is_allowed_tool_file(c.path, PathFlavour::Windows), c.on_windows) << c.path;
    EXPECT_TRUE(is_allowed_tool_file(c.path, PathFlavour::Posix)) << c.path;
  }
}

TEST_F(FfmpegSearch, EnvironmentVariableWinsOverTheApplicationFolder) {
  const QString from_env = test::write_working_tool(tmp.file("elsewhere/ffmpeg"), log);
  // This tool works as well and writes to the same log, so a needless probe of it would show up in
  // runs().
  test::write_working_tool(app("ffmpeg/bin/ffmpeg"), log);
  exe_var.set(from_env);

  EXPECT_EQ(resolve_ffmpeg_exe(places), from_env);
  EXPECT_EQ(runs(), QStringList{from_env}) << "the search stops at the first working tool";
}

TEST_F(FfmpegSearch, BrokenEnvironmentToolIsSkippedAndTheVariableKept) {
  const QString broken = test::write_failing_tool(tmp.file("elsewhere/ffmpeg"));
  const QString in_app = test::write_working_tool(app("ffmpeg/ffmpeg"));
  exe_var.set(broken);

  locate_ffmpeg_at_startup(places);
  EXPECT_EQ(ffmpeg_bin(), in_app);
  // What the user set is not overwritten, so after start-up the variable and ffmpeg_bin() may name
  // different tools.
  EXPECT_EQ(qEnvironmentVariable("FFMPEG_EXE"), broken);
}

// A tool named by FFMPEG_EXE that is passed over for another is never
// passed over without a word: the search's notice names both and says why;
// the hanging one is not left running.
TEST_F(FfmpegSearch, PassingOverTheEnvironmentsToolIsNoticed) {
  const QString in_app = test::write_working_tool(app("ffmpeg/bin/ffmpeg"));
  // exec replaces the shell and keeps its process id, so the number logged by $$ is that of the
  // sleep itself and can be checked for having ended.
  const QString hanging = test::write_script(
      tmp.file("hanging/ffmpeg"), QString("echo $$ >> '%1'\nexec /bin/sleep 30").arg(log));
  const QString failing = test::write_failing_tool(tmp.file("failing/ffmpeg"));
  const QString working = test::write_working_tool(tmp.file("working/ffmpeg"));
  const struct {
    const char *rule;
    QString env;
    QString tool;
    QString notice;
  } cases[] = {
      {"no answer in time", hanging, in_app,
       "环境变量 FFMPEG_EXE 指定的 " + hanging + " 在 2 秒内没有回应 -version，已改用 " + in_app},
      {"fails", failing, in_app,
       "环境变量 FFMPEG_EXE 指定的 " + failing +
           " 无法使用（不存在、不可执行或运行 -version 出错），已改用 " + in_app},
      {"missing", tmp.file("missing/ffmpeg"), in_app,
       "环境变量 FFMPEG_EXE 指定的 " + tmp.file("missing/ffmpeg") +
           " 无法使用（不存在、不可执行或运行 -version 出错），已改用 " + in_app},
      {"works", working, working, ""},
      {"empty", "", in_app, ""},
  };
  // Each case searches twice, once directly and once through start-up, and both must give the same
  // notice. The empty value names no tool, so nothing was passed over and the notice stays empty.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rule);
    exe_var.set(c.env);
    const ToolSearchResult search = search_ffmpeg(places);
    EXPECT_EQ(search.tool, c.tool);
    EXPECT_EQ(search.notice, c.notice);
    // The one located at start-up keeps its notice for the front ends.
    locate_ffmpeg_at_startup(places);
    EXPECT_EQ(ffmpeg_search_notice(), c.notice);
  }
  set_ffmpeg_bin(in_app);
  EXPECT_EQ(ffmpeg_search_notice(), "") << "a tool set by hand comes with no notice";
  const QStringList pids = runs();
  // Two searches with one probe each make two ids. The application folder's tool answers, so the
  // hanging one gets no second try, which would have added more.
  ASSERT_EQ(pids.size(), 2) << "the hanging tool ran once per search";
  for (const QString &pid : pids)
    EXPECT_TRUE(test::process_ended(pid.toLongLong())) << pid.toStdString();
}

TEST_F(FfmpegSearch, EmptyEnvironmentVariableCountsAsUnsetAndStaysEmpty) {
  const QString in_app = test::write_working_tool(app("ffmpeg/bin/ffmpeg"));
  exe_var.set("");

  locate_ffmpeg_at_startup(places);
  EXPECT_EQ(ffmpeg_bin(), in_app);
  // Set but empty differs from absent: the tool is located as usual, but its path is not published
  // in the variable.
  EXPECT_TRUE(qEnvironmentVariableIsSet("FFMPEG_EXE"));
  EXPECT_EQ(qEnvironmentVariable("FFMPEG_EXE"), "");
}

TEST_F(FfmpegSearch, StartupPublishesTheLocatedToolWhenTheVariableIsAbsent) {
  const QString in_app = test::write_working_tool(app("ffmpeg"));
  locate_ffmpeg_at_startup(places);
  EXPECT_EQ(ffmpeg_bin(), in_app);
  // Publishing happens when the variable does not exist at all, in contrast to the broken and
  // empty values, which stay as they are.
  EXPECT_EQ(qEnvironmentVariable("FFMPEG_EXE"), in_app);
}

TEST_F(FfmpegSearch, ApplicationFolderOrderBinFirstAndFoldersSkipped) {
  // Both ffmpeg/bin/E and E: the first is taken, E itself never runs.
  const QString in_bin = test::write_working_tool(app("ffmpeg/bin/ffmpeg"), log);
  test::write_working_tool(app("ffmpeg/ffmpeg"), log);
  EXPECT_EQ(resolve_ffmpeg_exe(places), in_bin);
  EXPECT_EQ(runs(), QStringList{in_bin});
}

TEST_F(FfmpegSearch, FolderStandingAtACandidatePathIsSkipped) {
  // Puts a folder at the first candidate path, so the search has to go on to the second.
  QDir().mkpath(app("ffmpeg/bin/ffmpeg"));
  const QString next = test::write_working_tool(app("ffmpeg/ffmpeg"));
  EXPECT_EQ(resolve_ffmpeg_exe(places), next);
}

TEST_F(FfmpegSearch, BundleResourceFolderComesBeforeTheApplicationFolder) {
  places.bundle_resource_dir = tmp.file("bundle");
  test::write_working_tool(app("ffmpeg/bin/ffmpeg"));
  const QString in_bundle_bin = test::write_working_tool(tmp.file("bundle/ffmpeg/bin/ffmpeg"));
  EXPECT_EQ(resolve_ffmpeg_exe(places), in_bundle_bin);
  // The bundle's bin tool is still there and still works, so this new file wins by order alone.
  const QString in_bundle = test::write_working_tool(tmp.file("bundle/ffmpeg/ffmpeg"));
  EXPECT_EQ(resolve_ffmpeg_exe(places), in_bundle);
}

TEST_F(FfmpegSearch, SearchPathIsTheLastPlaceAndItsOneHitIsProbed) {
  const QString on_path = test::write_working_tool(tmp.file("bin_a/ffmpeg"));
  // bin_b comes first but does not exist yet, so the lookup passes on to bin_a.
  path_var.set(tmp.file("bin_b") + ":" + tmp.file("bin_a"));
  EXPECT_EQ(resolve_ffmpeg_exe(places), on_path);

  // The first hit on the path does not work: nothing further is tried.
  test::write_failing_tool(tmp.file("bin_b/ffmpeg"));
  // The failing tool in bin_b now hides the working one in bin_a: the lookup yields one path, and
  // when its probe fails the search ends with nothing.
  EXPECT_EQ(resolve_ffmpeg_exe(places), std::nullopt);
}

TEST_F(FfmpegSearch, NothingAnywhereThenAToolPlacedLaterIsFoundByTheNextCheck) {
  locate_ffmpeg_at_startup(places);
  EXPECT_EQ(ffmpeg_bin(), std::nullopt);
  EXPECT_FALSE(qEnvironmentVariableIsSet("FFMPEG_EXE"));
  // A failed search is not remembered as final, so a later call looks again and can pick up a tool
  // added while the program runs.
  EXPECT_FALSE(ensure_ffmpeg_located(places));

  const QString placed = test::write_working_tool(app("ffmpeg/bin/ffmpeg"), log);
  EXPECT_TRUE(ensure_ffmpeg_located(places));
  EXPECT_EQ(ffmpeg_bin(), placed);
  EXPECT_EQ(qEnvironmentVariable("FFMPEG_EXE"), placed);

  // Once located, the tool is never probed again, even when it goes away.
  QFile::remove(placed);
  EXPECT_TRUE(ensure_ffmpeg_located(places));
  EXPECT_EQ(ffmpeg_bin(), placed);
  // The single run is the probe that located the tool; the second ensure call answered from the
  // stored path, without looking at the file.
  EXPECT_EQ(runs().size(), 1);
}

TEST_F(FfmpegSearch, RealFfmpegIsFoundOnTheSearchPath) {
  // Undoes the empty PATH from SetUp. The test needs a real, working ffmpeg in one of these
  // folders.
  path_var.set("/usr/local/bin:/usr/bin:/bin");
  const auto found = resolve_ffmpeg_exe(places);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->endsWith("/ffmpeg"));
}

TEST(FfmpegToolPath, FallsBackToTheBareNameWhenNothingIsLocated) {
  set_ffmpeg_bin(std::nullopt);
  EXPECT_EQ(ffmpeg_tool_path(), "ffmpeg");
  // An optional holding an empty string has a value, yet it must count as nothing located, just
  // like nullopt.
  set_ffmpeg_bin(QString());
  EXPECT_EQ(ffmpeg_tool_path(), "ffmpeg");
  set_ffmpeg_bin("/opt/tools/ffmpeg");
  EXPECT_EQ(ffmpeg_tool_path(), "/opt/tools/ffmpeg");
  set_ffmpeg_bin(std::nullopt);
}

TEST(FfmpegToolPath, ARelativeToolFromFfmpegExeRunsFromTheCurrentFolderLikeItsProbe) {
  // FFMPEG_EXE=myffmpeg was probed as ./myffmpeg; running the bare name would
  // look it up on the search path instead.
  TempDir tmp;
  const QString tool = test::write_working_tool(tmp.file("myffmpeg"));
  const QString old = QDir::currentPath();
  QDir::setCurrent(tmp.path());
  EXPECT_TRUE(is_working_ffmpeg("myffmpeg"));
  set_ffmpeg_bin("myffmpeg");
  // The relative name comes back as an absolute path in the current folder, so starting it
  // involves no lookup on the search path.
  EXPECT_EQ(ffmpeg_tool_path(), tool);
  EXPECT_EQ(run_tool({ffmpeg_tool_path(), "-version"}).exit_status, 0);
  // The current folder is shared by the whole process and here lies inside a temporary folder, so
  // it is put back before that folder's guard goes out of scope.
  QDir::setCurrent(old);
  set_ffmpeg_bin(std::nullopt);
}

TEST(MissingFfmpegMessage, EightLinesNamingTheApplicationFolder) {
  ToolPlaces places;
  // The folder name holds a space and non-ASCII characters, both of which must appear unchanged in
  // the message.
  places.app_dir = "/opt/岚溪 app";
  const QStringList lines = missing_ffmpeg_message(places).split('\n');
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], "未检测到 FFmpeg，无法进行音视频处理。");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "请按以下任一方式放置 ffmpeg：");
  EXPECT_EQ(lines[3],
            "1）程序同级目录：" + QDir::toNativeSeparators("/opt/岚溪 app/ffmpeg/bin/ffmpeg"));
  EXPECT_EQ(lines[4], "   （即：把 ffmpeg 解压后的 bin 目录放到程序同级的 ffmpeg/bin 下）");
  EXPECT_EQ(lines[5], "2）打包资源目录：<打包资源目录>/ffmpeg/ffmpeg(.exe)（如你在打包时内置）");
  EXPECT_EQ(lines[6], "3）或设置环境变量 FFMPEG_EXE 指向 ffmpeg 可执行文件");
  EXPECT_EQ(lines[7], "4）或将 ffmpeg 加入系统 PATH（不推荐但也可用）");
  EXPECT_STREQ(MISSING_FFMPEG_TITLE, "缺少 FFmpeg");
}

TEST(ToolPlacesCurrent, OutsideAPackageThereIsNoBundleFolder) {
  EnvGuard appimage("APPIMAGE");
  appimage.unset();
  const ToolPlaces places = ToolPlaces::current();
  EXPECT_EQ(places.bundle_resource_dir, std::nullopt);
  // canonicalPath resolves symbolic links, so the application folder is the real one even when the
  // program is started through a link.
  EXPECT_EQ(places.app_dir, QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());

#ifdef Q_OS_LINUX
  // On Linux the bundle folder is the value of APPDIR once both variables are set. The paths need
  // not exist, as nothing is looked up in them here.
  EnvGuard appdir("APPDIR");
  appimage.set("/tmp/Avbatch.AppImage");
  appdir.set("/tmp/.mount_Avbatch");
  EXPECT_EQ(ToolPlaces::current().bundle_resource_dir, "/tmp/.mount_Avbatch");
#endif
}

} // namespace
} // namespace avbatch
