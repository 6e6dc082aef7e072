/*
 * Drives a shown, active main window with synthesized keys, clicks and events, and checks its
 * tooltips, about box, shortcuts, Tab order and log menu. Keys go to whichever widget has the
 * focus, and dialogs are read from what the fake seam records, so a test clears or fills those
 * records before it acts. Which ffmpeg is in use is shared state: the tests swap it with
 * set_ffmpeg_bin, and the base fixture puts the earlier one back when a test ends. Interface texts
 * are compared literally, so a change of wording in the window has to be repeated here.
 */
#include "version.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>

namespace avbatch {
namespace {

using test::rows;

// Adds keyboard input, the log's context menu and the about box to the common window fixture.
class WindowHelp : public test::WindowTest {
protected:
  WindowHelp() : WindowTest(test::Drops::On) {}
  // A fatal failure here keeps the test body from running, so no test presses keys in a window
  // that never became active.
  void SetUp() override { ASSERT_TRUE(show_active()); }

  // Presses keys where the keyboard focus is, as the user would.
  void press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    // With no focused widget the key goes to the window itself, where a window-wide shortcut can
    // still take it.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &app;
    QTest::keyClick(target, key, mods);
    // Handles what the key queued, so that the caller can check its effect as soon as this
    // returns.
    QApplication::processEvents();
  }
  // Returns the popup that is open after the event, or null when there is none, so callers check
  // it before use. The window has to pop the menu up without blocking: a menu run in its own event
  // loop would keep sendEvent from returning.
  QMenu *open_log_menu() {
    const QPoint at(10, 10);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at,
                         child<QPlainTextEdit>(app, "logView")->viewport()->mapToGlobal(at));
    QApplication::sendEvent(child<QPlainTextEdit>(app, "logView")->viewport(), &ev);
    QApplication::processEvents();
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
  }
  // The text has to match in full, so an entry with a shortcut or mnemonic written into its text
  // is not found. Callers check for null.
  QAction *entry(QMenu *menu, const QString &text) {
    for (QAction *a : menu->actions())
      if (a->text() == text)
        return a;
    return nullptr;
  }
  // Presses F1 and returns the text of the one box that it must bring up. The earlier records are
  // dropped first, so the count of 1 is about this key press alone.
  QString about_box_text() {
    seam->boxes.clear();
    press(Qt::Key_F1);
    // ASSERT_* cannot be used in a function that returns a value, so the failure is recorded here
    // and the early return below avoids indexing an empty list.
    EXPECT_EQ(seam->boxes.size(), 1);
    if (seam->boxes.size() != 1)
      return {};
    EXPECT_EQ(seam->boxes[0].kind, "about");
    EXPECT_EQ(seam->boxes[0].title, QStringLiteral("关于"));
    return seam->boxes[0].text;
  }
};

TEST_F(WindowHelp, EveryControlAFirstTimeUserCouldMisreadHasATooltip) {
  const struct {
    const char *name;
    QWidget *w;
  } controls[] = {
      {"output folder", child<QLineEdit>(app, "outputFolderEdit")},
      {"browse", child<QPushButton>(app, "browseButton")},
      {"open folder", child<QPushButton>(app, "openFolderButton")},
      {"auto open", child<QCheckBox>(app, "openWhenDoneCheck")},
      {"skip finished", child<QCheckBox>(app, "skipFinishedCheck")},
      {"normalize", child<QPushButton>(app, "normalizeButton")},
      {"keep dates", child<QCheckBox>(app, "keepDatesCheck")},
      {"keep tree", child<QCheckBox>(app, "keepTreeCheck")},
      {"video list", child<QListWidget>(app, "videoList")},
      {"add files", child<QPushButton>(app, "addVideoFilesButton")},
      {"add video folder", child<QPushButton>(app, "addVideoFolderButton")},
      {"clear videos", child<QPushButton>(app, "clearVideosButton")},
      {"format", child<QComboBox>(app, "formatCombo")},
      {"bitrate", child<QLineEdit>(app, "bitrateEdit")},
      {"sample rate", child<QLineEdit>(app, "sampleRateEdit")},
      {"extract", child<QPushButton>(app, "extractButton")},
      {"mute", child<QPushButton>(app, "muteButton")},
      {"video output", child<QComboBox>(app, "videoModeCombo")},
      {"audio list", child<QListWidget>(app, "audioList")},
      {"add audios", child<QPushButton>(app, "addAudioFilesButton")},
      {"add audio folder", child<QPushButton>(app, "addAudioFolderButton")},
      {"clear audios", child<QPushButton>(app, "clearAudiosButton")},
      {"preview pairing", child<QPushButton>(app, "previewPairingButton")},
      {"fade-out", child<QLineEdit>(app, "fadeOutEdit")},
      {"cyclic", child<QCheckBox>(app, "loopCheck")},
      {"random", child<QCheckBox>(app, "randomCheck")},
      {"add track", child<QCheckBox>(app, "addTrackCheck")},
      {"replace", child<QPushButton>(app, "replaceButton")},
      {"stop", child<QPushButton>(app, "stopButton")},
      {"log", child<QPlainTextEdit>(app, "logView")},
  };
  // Collects the texts seen so far, so that a tooltip copied from one control to another fails at
  // the second one.
  QStringList seen;
  for (const auto &c : controls) {
    ASSERT_NE(c.w, nullptr) << c.name;
    EXPECT_FALSE(c.w->toolTip().trimmed().isEmpty()) << c.name;
    EXPECT_FALSE(seen.contains(c.w->toolTip())) << c.name << " repeats another tooltip";
    seen << c.w->toolTip();
  }
  // Each video output mode explains itself in the open list.
  const QString fidelity =
      child<QComboBox>(app, "videoModeCombo")->itemData(0, Qt::ToolTipRole).toString();
  const QString compat =
      child<QComboBox>(app, "videoModeCombo")->itemData(1, Qt::ToolTipRole).toString();
  // Entry 0 must promise no re-encoding and entry 1 must announce it, so this also fixes the order
  // of the two modes in the list.
  EXPECT_TRUE(fidelity.contains(QStringLiteral("不重编码")));
  EXPECT_TRUE(compat.contains(QStringLiteral("重新编码")));
  EXPECT_TRUE(compat.contains("H.264"));
  // The entries name the forms they take.
  EXPECT_TRUE(child<QLineEdit>(app, "bitrateEdit")->toolTip().contains("320k"));
  EXPECT_TRUE(
      child<QLineEdit>(app, "fadeOutEdit")->toolTip().contains(QStringLiteral("0 表示不淡出")));
  EXPECT_TRUE(child<QCheckBox>(app, "loopCheck")->toolTip().contains(QStringLiteral("不处理")));

  // Hovering shows it.
  QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5),
                   child<QCheckBox>(app, "loopCheck")->mapToGlobal(QPoint(5, 5)));
  // Sent directly to the check box, so the test depends neither on the pointer's position nor on
  // the hover delay.
  QApplication::sendEvent(child<QCheckBox>(app, "loopCheck"), &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), child<QCheckBox>(app, "loopCheck")->toolTip());
  // Tooltips belong to the whole application, so this one is taken down before another test can
  // see it.
  QToolTip::hideText();
}

TEST_F(WindowHelp, F1ShowsTheVersionAndTheLocatedToolsFirstVersionLine) {
  // The script prints two lines. The first has to appear in the box and the second, "built with a
  // compiler", must not.
  const QString tool = test::write_script(
      tmp.file("tools/ffmpeg"),
      "echo 'ffmpeg version 9.9-test Copyright (c) the makers'\necho 'built with a compiler'\n");
  set_ffmpeg_bin(tool);
  const QString text = about_box_text();
  const QStringList lines = text.split('\n');
  EXPECT_EQ(lines.value(0), QStringLiteral("岚溪音视频批量提取替换工具"));
  EXPECT_TRUE(lines.contains(QStringLiteral("版本：") + AVBATCH_VERSION)) << text.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("FFmpeg：") + QDir::toNativeSeparators(tool)))
      << text.toStdString();
  EXPECT_TRUE(lines.contains("ffmpeg version 9.9-test Copyright (c) the makers"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("built with"));
  // The places searched, in the search's order, one numbered line each.
  auto line_of = [&](const std::function<bool(const QString &)> &is_place) {
    // Finds the first line that starts with a number and "）" and whose remainder satisfies
    // is_place. For "1）环境变量 FFMPEG_EXE" the remainder passed on is "环境变量 FFMPEG_EXE". The result
    // is the line's index, or -1 when nothing matches.
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].contains(QRegularExpression("^\\d+）")) && is_place(lines[i].section("）", 1)))
        return i;
    return -1;
  };
  // Gathers line indexes in the order of the search: the environment variable, each candidate
  // path, then PATH.
  QList<int> order{line_of([](const QString &p) { return p.contains("FFMPEG_EXE"); })};
  for (const QString &c : ffmpeg_candidates())
    order << line_of([&](const QString &p) { return p == QDir::toNativeSeparators(c); });
  order << line_of([](const QString &p) { return p.contains("PATH"); });
  // Together with the strict increase checked below, this proves that every place was found: a
  // missing one is -1, which cannot be greater than the index before it.
  EXPECT_GE(order.first(), 0) << text.toStdString();
  for (qsizetype i = 1; i < order.size(); ++i)
    EXPECT_GT(order[i], order[i - 1]) << i << "\n" << text.toStdString();
  // No box but this one, and the settings stay as they were.
  EXPECT_EQ(status(), QStringLiteral("就绪"));
}

// Three ways to have no version line: no tool at all, a tool that exits with an error and a tool
// that does not answer. Each must still give a box that says which it was.
TEST_F(WindowHelp, F1SaysWhenNoToolWasFoundAndAToolThatFailsIsNamed) {
  set_ffmpeg_bin(std::nullopt);
  QString text = about_box_text();
  EXPECT_TRUE(text.contains(QStringLiteral("FFmpeg：未找到"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("版本：") + AVBATCH_VERSION));
  EXPECT_TRUE(text.contains(QDir::toNativeSeparators(ffmpeg_candidates().value(0))));

  // Fails with exit code 3, the number the box has to repeat.
  const QString broken = test::write_script(tmp.file("ffmpeg"), "echo 'no' >&2\nexit 3\n");
  set_ffmpeg_bin(broken);
  text = about_box_text();
  EXPECT_TRUE(text.contains(QStringLiteral("FFmpeg：") + broken)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("退出码 3"))) << text.toStdString();

  // A tool that never answers leaves the window after the probe's 2 s.
  const QString hanging = test::write_script(tmp.file("hang/ffmpeg"), "exec /bin/sleep 30\n");
  // The script replaces its shell by exec, so the sleep is the very process the probe started and
  // no grandchild is left when that is killed. Its 30 s lie far beyond the probe's 2 s.
  set_ffmpeg_bin(hanging);
  text = about_box_text();
  EXPECT_TRUE(text.contains(QStringLiteral("（未能读取版本信息：2 秒内没有回答）")))
      << text.toStdString();
}

// The variable's path is left out only when it equals the tool in use, which the box shows
// already. Each case sets the variable and the located tool, then looks for one exact line.
TEST_F(WindowHelp, F1ShowsFfmpegExeOnlyWhereItIsNotTheToolInUse) {
  // Kept apart from the value because qgetenv returns an empty array both for an unset variable
  // and for an empty one.
  const bool had = qEnvironmentVariableIsSet("FFMPEG_EXE");
  const QByteArray old = qgetenv("FFMPEG_EXE");
  const QString tool = test::write_script(tmp.file("ffmpeg"), "echo 'ffmpeg version 1'\n");
  // "TOOL" stands for the script's path, known only at run time. A null env unsets the variable,
  // and an empty one must read as unset too.
  const struct {
    const char *env; // null: unset
    bool located;
    QString line;
  } cases[] = {
      {nullptr, true, QStringLiteral("1）环境变量 FFMPEG_EXE（未设置）")},
      {"", false, QStringLiteral("1）环境变量 FFMPEG_EXE（未设置）")},
      {"TOOL", true, QStringLiteral("1）环境变量 FFMPEG_EXE")},
      {"/nowhere/ffmpeg", true, QStringLiteral("1）环境变量 FFMPEG_EXE：/nowhere/ffmpeg")},
      {"/nowhere/ffmpeg", false, QStringLiteral("1）环境变量 FFMPEG_EXE：/nowhere/ffmpeg")},
  };
  for (const auto &c : cases) {
    // A null env must not reach QString or qputenv. "/nowhere/ffmpeg" holds no "TOOL" and passes
    // through unchanged.
    if (!c.env)
      qunsetenv("FFMPEG_EXE");
    else
      qputenv("FFMPEG_EXE", QString(c.env).replace("TOOL", tool).toLocal8Bit());
    set_ffmpeg_bin(c.located ? std::optional<QString>(tool) : std::nullopt);
    const QStringList lines = about_box_text().split('\n');
    // Compares whole lines, so in the "TOOL" case a path added after the variable's name would
    // fail.
    EXPECT_TRUE(lines.contains(c.line)) << (c.env ? c.env : "unset") << " " << c.located << "\n"
                                        << lines.join('\n').toStdString();
  }
  // The environment outlives this test, so it is put back. The loop uses EXPECT only, so a failed
  // case still gets here.
  if (had)
    qputenv("FFMPEG_EXE", old);
  else
    qunsetenv("FFMPEG_EXE");
}

// Runs each chooser once by key and once by button, with the same answer queued before both.
TEST_F(WindowHelp, KeysStartTheSameChooserAsTheButtons) {
  const QString a = tmp.file("in/a.mp4"), b = tmp.file("in/sub/b.mkv");
  test::write_file(a, "x");
  test::write_file(b, "x");
  // A value that no chooser returns, so that the change to in/output below is seen to come from
  // adding the videos.
  set_out_dir("/before");

  seam->next_files.enqueue({a});
  press(Qt::Key_O, Qt::ControlModifier);
  seam->next_files.enqueue({a});
  child<QPushButton>(app, "addVideoFilesButton")->click();
  seam->next_folders.enqueue(tmp.file("in"));
  press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  seam->next_folders.enqueue(tmp.file("in"));
  child<QPushButton>(app, "addVideoFolderButton")->click();

  EXPECT_EQ(seam->chooser_titles,
            QStringList({QStringLiteral("选择视频文件"), QStringLiteral("选择视频文件"),
                         QStringLiteral("选择视频文件夹"), QStringLiteral("选择视频文件夹")}));
  // Each key did what its button did: the same files, each kept once.
  EXPECT_EQ(rows(child<QListWidget>(app, "videoList")), QStringList({a, b}));
  EXPECT_EQ(log_lines().size(), 3) << log_lines().join('\n').toStdString();
  EXPECT_EQ(out_dir(), tmp.file("in/output"));
  EXPECT_EQ(child<QListWidget>(app, "audioList")->count(), 0);
}

TEST_F(WindowHelp, TabWalksTheControlsFromTheTopRowToTheLogAndRoundAgain) {
  // The first control is listed again at the end, so the last Tab has to leave the log and wrap
  // round to the start.
  const QList<QWidget *> expected{
      child<QLineEdit>(app, "outputFolderEdit"),
      child<QPushButton>(app, "browseButton"),
      child<QPushButton>(app, "openFolderButton"),
      child<QCheckBox>(app, "openWhenDoneCheck"),
      child<QCheckBox>(app, "skipFinishedCheck"),
      child<QCheckBox>(app, "keepDatesCheck"),
      child<QCheckBox>(app, "keepTreeCheck"),
      child<QListWidget>(app, "videoList"),
      child<QPushButton>(app, "addVideoFilesButton"),
      child<QPushButton>(app, "addVideoFolderButton"),
      child<QPushButton>(app, "clearVideosButton"),
      child<QComboBox>(app, "formatCombo"),
      child<QCheckBox>(app, "allTracksCheck"),
      child<QLineEdit>(app, "bitrateEdit"),
      child<QLineEdit>(app, "sampleRateEdit"),
      child<QPushButton>(app, "extractButton"),
      child<QPushButton>(app, "muteButton"),
      child<QPushButton>(app, "normalizeButton"),
      child<QComboBox>(app, "videoModeCombo"),
      child<QCheckBox>(app, "addTrackCheck"),
      child<QPushButton>(app, "soundOptionsButton"),
      child<QListWidget>(app, "audioList"),
      child<QPushButton>(app, "addAudioFilesButton"),
      child<QPushButton>(app, "addAudioFolderButton"),
      child<QPushButton>(app, "clearAudiosButton"),
      child<QCheckBox>(app, "nameCheck"),
      child<QPushButton>(app, "previewPairingButton"),
      child<QLineEdit>(app, "fadeOutEdit"),
      child<QCheckBox>(app, "loopCheck"),
      child<QCheckBox>(app, "randomCheck"),
      child<QPushButton>(app, "replaceButton"),
      child<QPushButton>(app, "stopButton"),
      child<QPlainTextEdit>(app, "logView"),
      child<QLineEdit>(app, "outputFolderEdit"),
  };
  child<QLineEdit>(app, "outputFolderEdit")->setFocus();
  QApplication::processEvents();
  // Starts from the real focus rather than the expected widget, so a setFocus that had no effect
  // shows up in the comparison.
  QList<QWidget *> visited{QApplication::focusWidget()};
  // Starts at 1 because the first widget is in the list already: n expected entries take n - 1
  // presses.
  for (qsizetype i = 1; i < expected.size(); ++i) {
    press(Qt::Key_Tab);
    visited << QApplication::focusWidget();
  }
  // Describes the widgets for the failure message, since the compared values are bare pointers. A
  // button adds its text, and a null focus is printed as "null".
  auto names = [](const QList<QWidget *> &ws) {
    QStringList n;
    for (QWidget *w : ws) {
      QString text;
      if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text();
      n << (w ? w->metaObject()->className() + QStringLiteral(" ") + text : "null");
    }
    return n.join(", ").toStdString();
  };
  EXPECT_EQ(visited, expected) << names(visited);
  EXPECT_TRUE(child<QPlainTextEdit>(app, "logView")
                  ->toPlainText()
                  .isEmpty()); // Tab typed nothing into the log
}

TEST_F(WindowHelp, LogTextIsSelectedAndCopiedWithTheKeysAndTheMenu) {
  // The jobs return fixed results at once, so the log's text is known in advance and no tool has
  // to run.
  std::vector<Job> jobs{[] { return JobResult::done(MediaPath("a.mp3"), "提取完成：a.mp3"); },
                        [] { return JobResult::failed(FailReason::Error, "出错：坏文件"); }};
  // With one worker the jobs end in the order given. With more, the two log lines could come the
  // other way round.
  app.set_worker_limit(1);
  // Keeps the end of the batch from opening a folder, which would add to the seam's opened list
  // checked at the end.
  child<QCheckBox>(app, "openWhenDoneCheck")->setChecked(false);
  app.run_batch(std::move(jobs));
  ASSERT_TRUE(test::wait_until([&] { return !app.batch_running(); }));
  const QString all = child<QPlainTextEdit>(app, "logView")->toPlainText();
  ASSERT_EQ(all,
            QStringLiteral(
                "提取完成：a.mp3\n出错：坏文件\n共 2 个任务：完成 1 个，跳过 0 个，失败 1 个\n"));

  // Emptied before each copy, so that text left from earlier cannot pass for a successful one.
  QApplication::clipboard()->clear();
  child<QPlainTextEdit>(app, "logView")->setFocus();
  press(Qt::Key_A, Qt::ControlModifier);
  press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), all);

  // With nothing selected the menu cannot copy.
  QTextCursor none = child<QPlainTextEdit>(app, "logView")->textCursor();
  // textCursor() returns a copy, so the change takes effect only when the cursor is set on the log
  // again.
  none.clearSelection();
  child<QPlainTextEdit>(app, "logView")->setTextCursor(none);
  QMenu *menu = open_log_menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(entry(menu, QStringLiteral("复制")), nullptr);
  EXPECT_FALSE(entry(menu, QStringLiteral("复制"))->isEnabled());
  // Closed so that the next open_log_menu cannot pick up this popup instead of a new one.
  menu->close();

  // The second line alone, copied through the menu.
  QTextCursor second = child<QPlainTextEdit>(app, "logView")->textCursor();
  // The first line, "提取完成：a.mp3", and its line break take 11 characters, so the selection runs
  // from 11 to 17 and leaves out the line break that follows.
  second.setPosition(all.indexOf(QStringLiteral("出错")));
  second.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  child<QPlainTextEdit>(app, "logView")->setTextCursor(second);
  QApplication::clipboard()->clear();
  menu = open_log_menu();
  ASSERT_NE(menu, nullptr);
  QAction *copy = entry(menu, QStringLiteral("复制"));
  ASSERT_NE(copy, nullptr);
  // Clicks the middle of the entry instead of triggering the action, so the menu's own mouse
  // handling is tested as well.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("出错：坏文件"));
  EXPECT_EQ(child<QPlainTextEdit>(app, "logView")->toPlainText(), all);

  // "打开输出目录" creates the folder and shows it, as "打开目录" does.
  const QString out = tmp.file("out/here");
  // This folder does not exist yet, so finding it below shows that the menu entry made it.
  set_out_dir(out);
  menu = open_log_menu();
  ASSERT_NE(menu, nullptr);
  QAction *open = entry(menu, QStringLiteral("打开输出目录"));
  ASSERT_NE(open, nullptr);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
  EXPECT_TRUE(QFileInfo(out).isDir());
  EXPECT_EQ(seam->opened, QStringList{out});
}

} // namespace
} // namespace avbatch
