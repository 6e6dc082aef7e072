/*
 * Checks the main window itself: its starting values, how its fields turn into settings, its
 * layout, and how its comboboxes, folder commands and log behave. Most tests make a shown window,
 * change widgets found by object name, and read back either the widgets or the typed result of
 * settings(). Choosers and folder opening go through the seam, which gives queued answers and
 * records the calls. The default output folder comes from the process's current folder, and some
 * checkboxes are remembered between windows, so a test that changes either puts it back.
 */
#include "shell/program_identity.h"
#include "shell/widget_makers.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

// The window as the program shows it, taking drops.
struct Window : test::TestWindow {
  // Shown at once, because geometry, visibility and scroll bars mean little before the first
  // layout.
  Window() : TestWindow(test::Drops::On) { show(); }
};

TEST(MainWindow, StartsWithItsTitleSizeAndDefaultSettings) {
  // Read before the window exists, since the default output folder is "output" below the folder
  // current at that moment.
  const QString cwd = QDir::currentPath();
  Window w;
  EXPECT_EQ(QString::fromUtf8(PROGRAM_NAME), QStringLiteral("岚溪音视频批量提取替换工具"));
  EXPECT_TRUE(QString::fromUtf8(WEB_ADDRESS).startsWith("http"));
  EXPECT_EQ(w.app.windowTitle(),
            QString::fromUtf8(PROGRAM_NAME) + "  " + QString::fromUtf8(WEB_ADDRESS));
  EXPECT_EQ(w.app.size(), QSize(880, 810));

  EXPECT_EQ(w.out_dir(), QDir(cwd).filePath("output"));
  EXPECT_EQ(child<QComboBox>(w.app, "formatCombo")->currentText(), "mp3");
  EXPECT_EQ(child<QLineEdit>(w.app, "bitrateEdit")->text(), "192k");
  EXPECT_EQ(child<QLineEdit>(w.app, "sampleRateEdit")->text(), "44100");
  EXPECT_EQ(child<QLineEdit>(w.app, "fadeOutEdit")->text(), "1.5");
  EXPECT_FALSE(child<QCheckBox>(w.app, "loopCheck")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(w.app, "randomCheck")->isChecked());
  EXPECT_TRUE(child<QCheckBox>(w.app, "openWhenDoneCheck")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(w.app, "skipFinishedCheck")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(w.app, "keepDatesCheck")->isChecked());
  EXPECT_EQ(child<QCheckBox>(w.app, "keepDatesCheck")->text(), QStringLiteral("保留文件日期"));
  EXPECT_FALSE(child<QCheckBox>(w.app, "addTrackCheck")->isChecked());
  EXPECT_EQ(child<QCheckBox>(w.app, "addTrackCheck")->text(),
            QStringLiteral("保留原音轨（新增一条音轨）"));
  EXPECT_EQ(child<QComboBox>(w.app, "videoModeCombo")->currentText(),
            QStringLiteral("优先保真（推荐）"));
  EXPECT_EQ(w.status(), QStringLiteral("就绪"));
  EXPECT_EQ(child<QProgressBar>(w.app, "progressBar")->value(), 0);
  EXPECT_TRUE(child<QPlainTextEdit>(w.app, "logView")->toPlainText().isEmpty());
  // The log can be edited by the user, so code that reads it back may meet text the program did
  // not write.
  EXPECT_FALSE(child<QPlainTextEdit>(w.app, "logView")->isReadOnly());
  EXPECT_EQ(w.app.worker_limit(), 4);

  QStringList fmts, modes;
  for (int i = 0; i < child<QComboBox>(w.app, "formatCombo")->count(); ++i)
    fmts << child<QComboBox>(w.app, "formatCombo")->itemText(i);
  for (int i = 0; i < child<QComboBox>(w.app, "videoModeCombo")->count(); ++i)
    modes << child<QComboBox>(w.app, "videoModeCombo")->itemText(i);
  // mp3 and wav first, as ever; then the copy, FLAC and the speech form.
  EXPECT_EQ(fmts, QStringList({"mp3", "wav", QStringLiteral("原始格式（不转码）"), "flac",
                               QStringLiteral("语音识别 WAV（16 kHz 单声道）")}));
  EXPECT_FALSE(child<QCheckBox>(w.app, "allTracksCheck")->isChecked());
  EXPECT_EQ(modes, QStringList(
                       {QStringLiteral("优先保真（推荐）"), QStringLiteral("兼容模式（重编码）")}));
  EXPECT_FALSE(child<QComboBox>(w.app, "formatCombo")->isEditable());
  EXPECT_FALSE(child<QComboBox>(w.app, "videoModeCombo")->isEditable());
  EXPECT_EQ(child<QListWidget>(w.app, "videoList")->selectionMode(),
            QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(child<QListWidget>(w.app, "audioList")->selectionMode(),
            QAbstractItemView::ExtendedSelection);
}

// A command reads the fields once into typed settings, with the texts'
// fall-backs: a sample rate or fade-out that is not a number is its default,
// the output folder is trimmed, and the choices are what their labels say.
TEST(MainWindow, ItsFieldsBecomeTypedSettingsWithTheirFallBacks) {
  Window w;
  // Blanks around a number are ignored. A rate of 0 or 44.1 is no usable whole number and gives
  // 44100, but a fade-out of 0 or -2 is a number and is kept, so only "x" and an empty text give
  // 1.5.
  const struct {
    const char *why;
    const char *rate;
    const char *fade;
    int sample_rate;
    double fade_out_sec;
  } cases[] = {
      {"numbers between blanks", " 22050 ", " 0.5 ", 22050, 0.5},
      {"no numbers", "abc", "x", 44100, 1.5},
      {"empty", "", "", 44100, 1.5},
      {"a zero rate, no fade", "0", "0", 44100, 0},
      {"a fractional rate, a negative fade", "44.1", "-2", 44100, -2},
  };
  for (const auto &c : cases) {
    child<QLineEdit>(w.app, "sampleRateEdit")->setText(c.rate);
    child<QLineEdit>(w.app, "fadeOutEdit")->setText(c.fade);
    const WindowSettings s = w.app.settings();
    EXPECT_EQ(s.sample_rate, c.sample_rate) << c.why;
    EXPECT_EQ(s.fade_out_sec, c.fade_out_sec) << c.why;
  }

  w.set_out_dir("  /data/out  ");
  // The combobox index carries the choice: entry 1 is wav here, and entry 1 of the video mode
  // below is the re-encoding one. Reordering the entries breaks this mapping.
  child<QComboBox>(w.app, "formatCombo")->setCurrentIndex(1);
  child<QLineEdit>(w.app, "bitrateEdit")->setText(" 320k ");
  child<QComboBox>(w.app, "videoModeCombo")->setCurrentIndex(1);
  child<QCheckBox>(w.app, "loopCheck")->setChecked(true);
  child<QCheckBox>(w.app, "randomCheck")->setChecked(true);
  child<QCheckBox>(w.app, "openWhenDoneCheck")->setChecked(false);
  child<QCheckBox>(w.app, "skipFinishedCheck")->setChecked(true);
  child<QCheckBox>(w.app, "keepDatesCheck")->setChecked(true);
  child<QCheckBox>(w.app, "addTrackCheck")->setChecked(true);
  const WindowSettings s = w.app.settings();
  EXPECT_EQ(s.out_dir, MediaPath("/data/out"));
  EXPECT_EQ(s.format, AudioFormat::Wav);
  EXPECT_EQ(s.bitrate, " 320k "); // as typed: each job reads it
  EXPECT_EQ(s.mode, VideoMode::Compat);
  EXPECT_TRUE(s.cyclic);
  EXPECT_TRUE(s.random);
  EXPECT_FALSE(s.open_when_done);
  EXPECT_EQ(s.finished, FinishedOutputs::Skip);
  EXPECT_TRUE(s.keep_dates);
  // Each command takes its own options from the same settings, so the flag has to reach all three.
  EXPECT_TRUE(s.extract().keep_dates && s.mute().keep_dates && s.replace().keep_dates);
  EXPECT_TRUE(s.replace().added_track.on);
  EXPECT_EQ(s.replace().added_track.title, QStringLiteral("配乐"));
  // Remembered: the next window starts with the box as it was left.
  Window again;
  EXPECT_TRUE(child<QCheckBox>(again.app, "keepDatesCheck")->isChecked());
  // The choice outlives the window, so it is unticked here for the tests that expect a fresh
  // start.
  child<QCheckBox>(again.app, "keepDatesCheck")->setChecked(false);
}

// The bitrate and the sample rate are greyed where the format makes no use
// of them, and their tips say why; the settings still read what they hold.
TEST(MainWindow, ExtractFieldsTheFormatDoesNotUseAreGreyed) {
  Window w;
  auto *format = child<QComboBox>(w.app, "formatCombo");
  auto *bitrate = child<QLineEdit>(w.app, "bitrateEdit");
  auto *rate = child<QLineEdit>(w.app, "sampleRateEdit");
  // Taken while the format is still mp3, which uses both fields, so these are the plain tips that
  // the cases below compare with.
  const QString bitrate_tip = bitrate->toolTip();
  const QString rate_tip = rate->toolTip();
  // Each index is paired with the format it must give. mp3 comes last, after formats that grey one
  // or both fields, so the table also proves that the fields and their tips come back.
  const struct {
    int index;
    AudioFormat format;
    bool bitrate_used;
    bool rate_used;
  } cases[] = {
      {2, AudioFormat::Copy, false, false}, {4, AudioFormat::AsrWav, false, false},
      {3, AudioFormat::Flac, false, true},  {1, AudioFormat::Wav, false, true},
      {0, AudioFormat::Mp3, true, true},
  };
  for (const auto &c : cases) {
    format->setCurrentIndex(c.index);
    const std::string what = format->currentText().toStdString();
    EXPECT_EQ(w.app.settings().format, c.format) << what;
    EXPECT_EQ(bitrate->isEnabled(), c.bitrate_used) << what;
    EXPECT_EQ(rate->isEnabled(), c.rate_used) << what;
    // Both sides are booleans: the plain tip must be there exactly when the field is used, and
    // another one when it is not.
    EXPECT_EQ(bitrate->toolTip() == bitrate_tip, c.bitrate_used) << what;
    EXPECT_EQ(rate->toolTip() == rate_tip, c.rate_used) << what;
    EXPECT_EQ(rate->toolTip().contains(QStringLiteral("此项不起作用")), !c.rate_used) << what;
  }
  child<QCheckBox>(w.app, "allTracksCheck")->setChecked(true);
  EXPECT_TRUE(w.app.settings().extract().all_tracks);
}

TEST(MainWindow, OutputFolderIsNotCreatedAtStart) {
  test::TempDir tmp;
  const QString old = QDir::currentPath();
  // Must come before the window is made, as the default folder is worked out from the current one.
  QDir::setCurrent(tmp.path());
  {
    Window w;
    EXPECT_EQ(w.out_dir(), QDir(tmp.path()).filePath("output"));
  }
  EXPECT_FALSE(QFileInfo::exists(tmp.file("output")));
  // Restored before the temporary folder goes, so that later tests do not run in a folder that no
  // longer exists.
  QDir::setCurrent(old);
}

TEST(MainWindow, EveryRowIsThereInOrder) {
  Window w;
  // Texts that the user sees, from the top of the window to the bottom.
  const QStringList in_order{
      QStringLiteral("输出目录："),
      QStringLiteral("浏览…"),
      QStringLiteral("打开目录"),
      QStringLiteral("完成后自动打开"),
      QStringLiteral("将视频拖拽到此处（或使用“添加文件/文件夹”）"),
      QStringLiteral("添加文件"),
      QStringLiteral("提取格式："),
      QStringLiteral("视频输出："),
      QStringLiteral("音频文件（可多选/拖拽）："),
      QStringLiteral("添加音频"),
      QStringLiteral("结尾淡出（秒）："),
      QStringLiteral("就绪"),
      QStringLiteral("已启用拖放（系统拖放）"),
  };
  // Returns the first label or button whose text is exactly the one asked for, or null. Other
  // widgets keep an empty text and so never match.
  auto find_text = [&](const QString &t) -> QWidget * {
    for (QWidget *c : w.app.findChildren<QWidget *>()) {
      QString text;
      if (auto *l = qobject_cast<QLabel *>(c))
        text = l->text();
      else if (auto *b = qobject_cast<QAbstractButton *>(c))
        text = b->text();
      if (text == t)
        return c;
    }
    return nullptr;
  };
  int last_top = -1;
  for (const QString &t : in_order) {
    QWidget *found = find_text(t);
    ASSERT_NE(found, nullptr) << t.toStdString();
    // Positions are taken in window coordinates, since the widgets have different parents.
    const int top = w.geom(found).top();
    // Equal tops are allowed because several of the texts share a row; -1 lets the first one pass.
    EXPECT_GE(top, last_top) << t.toStdString();
    last_top = top;
  }
  EXPECT_EQ(child<QLabel>(w.app, "dndHint")->text(), QStringLiteral("已启用拖放（系统拖放）"));
  // QRect::right() is the last pixel column inside the rectangle. In a window 880 wide the last
  // column is 879, so a margin of 10 puts the label's right edge at 869.
  EXPECT_EQ(w.geom(child<QLabel>(w.app, "dndHint")).right(), w.app.width() - 1 - 10);
}

TEST(MainWindow, HintSaysWhenDragAndDropIsMissing) {
  // Made without drops, unlike Window above; the hint is read without showing the window.
  const test::TestWindow w(test::Drops::Off);
  EXPECT_EQ(child<QLabel>(w.app, "dndHint")->text(),
            QStringLiteral("未安装 系统拖放（仍可用按钮添加）"));
}

TEST(MainWindow, StopIsRightmostWithTheReplaceCommandJustLeftOfIt) {
  Window w;
  const QRect stop = w.geom(child<QPushButton>(w.app, "stopButton"));
  const QRect replace = w.geom(child<QPushButton>(w.app, "replaceButton"));
  EXPECT_EQ(child<QPushButton>(w.app, "stopButton")->text(), QStringLiteral("停止"));
  EXPECT_EQ(child<QPushButton>(w.app, "replaceButton")->text(), QStringLiteral("开始替换/添加"));
  EXPECT_EQ(stop.right(), w.app.width() - 1 - 10);
  EXPECT_EQ(replace.top(), stop.top());
  // The free pixels between two rectangles are left minus right minus 1: with replace ending at
  // column 700 and stop starting at 707, the gap is 6.
  EXPECT_EQ(stop.left() - replace.right() - 1, 6);
  // Nothing else of that row stands right of the replace command.
  for (QWidget *c :
       child<QPushButton>(w.app, "stopButton")->parentWidget()->findChildren<QWidget *>()) {
    // The search goes through nested children too; hidden widgets are left out because their
    // geometry says nothing about the row.
    if (c != child<QPushButton>(w.app, "stopButton") &&
        c != child<QPushButton>(w.app, "replaceButton") && c->isVisible()) {
      EXPECT_LE(w.geom(c).right(), replace.left()) << c->metaObject()->className();
    }
  }
}

TEST(MainWindow, ExtraHeightGoesToTheLogAndExtraWidthToTheExtractionSpacer) {
  Window w;
  const int v = child<QListWidget>(w.app, "videoList")->height(),
            a = child<QListWidget>(w.app, "audioList")->height();
  const int log_h = child<QPlainTextEdit>(w.app, "logView")->height(),
            spacer_w = child<QLabel>(w.app, "extractSpacer")->width();
  const QRect mute = w.geom(child<QPushButton>(w.app, "muteButton"));
  const int line = child<QListWidget>(w.app, "videoList")->fontMetrics().lineSpacing();
  // The height must hold 8 full lines, with less than one line more for the frame; the audio list
  // is held to 6 in the same way.
  EXPECT_GE(v, 8 * line);
  EXPECT_LT(v, 9 * line);
  EXPECT_GE(a, 6 * line);
  EXPECT_LT(a, 7 * line);

  // From 880 by 810 this adds 200 in each direction, the amount that the checks below expect in a
  // single place each.
  w.app.resize(1080, 1010);
  // The new layout is applied through events, so sizes read before this could still be the old
  // ones.
  QApplication::processEvents();
  EXPECT_EQ(child<QListWidget>(w.app, "videoList")->height(), v);
  EXPECT_EQ(child<QListWidget>(w.app, "audioList")->height(), a);
  EXPECT_EQ(child<QPlainTextEdit>(w.app, "logView")->height(), log_h + 200);
  EXPECT_EQ(child<QLabel>(w.app, "extractSpacer")->width(), spacer_w + 200);
  // The two command buttons stay at the right edge.
  EXPECT_EQ(w.geom(child<QPushButton>(w.app, "muteButton")).right(), mute.right() + 200);
  EXPECT_EQ(w.geom(child<QPushButton>(w.app, "muteButton")).width(), mute.width());
}

TEST(MainWindow, ComboboxTextFieldsAreAsWideAsTheirCharacterCounts) {
  Window w;
  const struct {
    QComboBox *cb;
    int chars;
  } cases[] = {{child<QComboBox>(w.app, "formatCombo"), 8},
               {child<QComboBox>(w.app, "videoModeCombo"), 22}};
  for (const auto &c : cases) {
    QStyleOptionComboBox opt;
    opt.initFrom(c.cb);
    // Asks the style for the text field alone, without frame and arrow, because the character
    // count applies to that part and not to the whole widget.
    const QRect field = c.cb->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                      QStyle::SC_ComboBoxEditField, c.cb);
    const int avg = c.cb->fontMetrics().averageCharWidth();
    // One average character either way is allowed for the style's padding: at 7 pixels a
    // character, 8 characters mean 56, give or take 7.
    EXPECT_NEAR(field.width(), c.chars * avg, avg) << c.chars << " characters";
  }
}

TEST(MainWindow, OverflowingListsAndLogShowAVerticalScrollBarAndTheLogFollowsItsEnd) {
  test::TempDir tmp;
  Window w;
  w.set_out_dir(tmp.file("out")); // opened when the batch ends
  // The 22-character folder text repeated 20 times plus the 9 of the file name makes 449
  // characters, far wider than the list, yet no horizontal bar may appear.
  const QString long_row = QString("/very/long/folder/name").repeated(20) + "/clip.mp4";
  for (int i = 0; i < 30; ++i) {
    child<QListWidget>(w.app, "videoList")->addItem(long_row);
    child<QListWidget>(w.app, "audioList")->addItem(long_row);
  }
  std::vector<Job> jobs;
  // The jobs touch no media: each only returns a skipped result with its own text, which is enough
  // to fill the log. The number is captured by value because the jobs run after the loop has
  // ended.
  for (int i = 0; i < 60; ++i)
    jobs.push_back([i] {
      return JobResult::skipped(SkipReason::OutputTaken, QStringLiteral("提取完成：%1.mp3").arg(i));
    });
  w.app.run_batch(std::move(jobs));
  ASSERT_TRUE(test::wait_until([&] { return !w.app.batch_running(); }));
  // Lets pending layout and scrolling finish before the bars are read.
  QApplication::processEvents();
  for (QAbstractScrollArea *area : std::initializer_list<QAbstractScrollArea *>{
           child<QListWidget>(w.app, "videoList"), child<QListWidget>(w.app, "audioList"),
           child<QPlainTextEdit>(w.app, "logView")}) {
    EXPECT_TRUE(area->verticalScrollBar()->isVisible()) << area->metaObject()->className();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << area->metaObject()->className();
  }
  QScrollBar *bar = child<QPlainTextEdit>(w.app, "logView")->verticalScrollBar();
  // Without this the next check could pass on a log that does not scroll at all, with 0 equal to
  // 0.
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(MainWindow, BrowseReplacesTheFolderOnlyWhenOneIsChosen) {
  Window w;
  w.set_out_dir("/kept");
  w.seam->next_folders.enqueue(""); // cancelled
  child<QPushButton>(w.app, "browseButton")->click();
  EXPECT_EQ(w.out_dir(), "/kept");
  w.seam->next_folders.enqueue("/chosen/place");
  child<QPushButton>(w.app, "browseButton")->click();
  EXPECT_EQ(w.out_dir(), "/chosen/place"); // no "output" added
  EXPECT_EQ(w.seam->chooser_titles.value(0), QStringLiteral("选择输出目录"));
}

TEST(MainWindow, OpenFolderCreatesItWithItsParentsThenShowsIt) {
  test::TempDir tmp;
  Window w;
  const QString target = tmp.file("a/b/c");
  // The blanks around the path must be trimmed, or a different folder would be created.
  w.set_out_dir("  " + target + " ");
  w.app.open_out_dir();
  EXPECT_TRUE(QFileInfo(target).isDir());
  EXPECT_EQ(w.seam->opened, QStringList{target});

  // An empty text stands for the current folder.
  const QString old = QDir::currentPath();
  // The current folder is changed only around the call. The path recorded is absolute, so it can
  // still be compared after the old folder is back.
  QDir::setCurrent(tmp.path());
  w.set_out_dir("   ");
  w.app.open_out_dir();
  QDir::setCurrent(old);
  // value(1) gives an empty string when nothing was opened, so a failure shows as a mismatch and
  // not as an index out of range.
  EXPECT_EQ(w.seam->opened.value(1), QDir(tmp.path()).absolutePath());

  // A file in the way: silent, nothing opened.
  test::write_file(tmp.file("file"), "x");
  // A folder cannot be made below a plain file, so creation fails; the count of 2 shows that
  // nothing more was opened.
  w.set_out_dir(tmp.file("file/sub"));
  w.app.open_out_dir();
  EXPECT_EQ(w.seam->opened.size(), 2);
  EXPECT_TRUE(w.seam->boxes.isEmpty());
}

// Stands in for a toolkit whose combobox does not open on a press of its text:
// it takes every press and release before the combobox's own handling, and
// counts the presses it saw.
class ToolkitPressOff : public QObject {
public:
  int presses = 0;

protected:
  bool eventFilter(QObject *, QEvent *e) override {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
      ++presses;
      // Returning true ends the event here: neither the combobox nor a filter installed earlier
      // gets it.
      return true;
    case QEvent::MouseButtonRelease:
    // Swallowed as well but not counted, so `presses` stays the number of single presses.
    case QEvent::MouseButtonDblClick:
      return true;
    default:
      return false;
    }
  }
};

class CountingCombo : public QComboBox {
public:
  int openings = 0;
  // The function is virtual, so openings asked for through a QComboBox pointer are counted too.
  // The base call is kept so that the list really appears.
  void showPopup() override {
    ++openings;
    QComboBox::showPopup();
  }
};

TEST(MainWindow, ClickOnTheTextOfAReadOnlyComboboxOpensItsList) {
  Window w;
  for (QComboBox *cb :
       {child<QComboBox>(w.app, "formatCombo"), child<QComboBox>(w.app, "videoModeCombo")}) {
    // The handler is found by its object name among the combobox's direct children, so renaming or
    // reparenting it fails the assertion below.
    QObject *handler = cb->findChild<QObject *>("openListOnPress", Qt::FindDirectChildrenOnly);
    ASSERT_NE(handler, nullptr) << "no click-to-open on " << cb->currentText().toStdString();
    ToolkitPressOff toolkit_off;
    cb->installEventFilter(&toolkit_off);
    cb->removeEventFilter(handler); // the last filter installed sees events first
    // Installing it again puts it in front of toolkit_off, which would otherwise swallow the press
    // before the handler saw it.
    cb->installEventFilter(handler);

    EXPECT_FALSE(list_shown(cb));
    // Ten pixels from the left edge lies on the text, well away from the arrow.
    QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(10, cb->height() / 2));
    EXPECT_EQ(toolkit_off.presses, 1); // the press still went on
    // The list opens from the event loop and not within the click, so this waits for it.
    EXPECT_TRUE(test::wait_until([&] { return list_shown(cb); }, 3000))
        << cb->currentText().toStdString();
    cb->hidePopup();
    EXPECT_TRUE(test::wait_until([&] { return !list_shown(cb); }, 3000));
    // The filter is local to this pass of the loop, so it is taken off before it goes away.
    cb->removeEventFilter(&toolkit_off);
  }
}

TEST(MainWindow, ClickToOpenOpensAtTheNextIdleMomentAndOnlyWhenTheListIsClosed) {
  CountingCombo cb;
  cb.addItems({"mp3", "wav"});
  ToolkitPressOff toolkit_off;
  cb.installEventFilter(&toolkit_off);
  // Called after toolkit_off is installed, so that its own handler is the newer filter and sees
  // the press first.
  open_list_on_press(&cb);
  cb.show();
  QApplication::processEvents();

  auto press = [&] {
    // A press without a release, sent directly: the handler has run when sendEvent returns, but
    // events it posted have not.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 5), cb.mapToGlobal(QPointF(10, 5)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&cb, &e);
  };
  press();
  EXPECT_EQ(cb.openings, 0); // not at once
  // Runs the posted opening; this is the idle moment at which the list appears.
  QApplication::processEvents();
  EXPECT_EQ(cb.openings, 1);
  EXPECT_TRUE(list_shown(&cb));
  press(); // while the list is shown
  QApplication::processEvents();
  EXPECT_EQ(cb.openings, 1);
  // Both presses reached the second filter, so the handler passes a press on whether or not it
  // opens the list.
  EXPECT_EQ(toolkit_off.presses, 2);
  cb.hidePopup();
}

TEST(MainWindow, ToolkitButtonsSpeakChinese) {
  // Built directly, without making a main window in this test.
  QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

TEST(MainWindow, ClearEmptiesOnlyTheGivenList) {
  Window w;
  child<QListWidget>(w.app, "videoList")->addItems({"a.mp4", "b.mp4"});
  child<QListWidget>(w.app, "audioList")->addItems({"a.mp3"});
  // Set after the rows are in, so the last check sees whether clearing alone changes the folder.
  w.set_out_dir("/x");
  child<QPushButton>(w.app, "clearVideosButton")->click();
  EXPECT_EQ(child<QListWidget>(w.app, "videoList")->count(), 0);
  EXPECT_EQ(child<QListWidget>(w.app, "audioList")->count(), 1);
  EXPECT_EQ(w.out_dir(), "/x");
}

} // namespace
} // namespace avbatch
