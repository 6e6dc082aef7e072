#pragma once

// The one window the window's tests work on: a MainWindow whose dialog seam
// records instead of showing, a temporary folder of the test's own, and
// what the tests ask of the window, read from its widgets by the names the
// window gives them.

#include "media_ops/ffmpeg_tool.h"
#include "shell/main_window.h"
#include "shell/seam_support.h"
#include "shell/widgets_support.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace avbatch::test {

// Whether the window takes drops from the desktop (its `use_dnd`).
enum class Drops { Off, On };

class TestWindow {
public:
  explicit TestWindow(Drops drops = Drops::Off)
      : app(drops == Drops::On, std::unique_ptr<UiSeam>(seam)) {}

  FakeSeam *seam = new FakeSeam; // owned by the window
  MainWindow app;
  TempDir tmp;

  // Shown, with the events that showing it queued handled.
  void show() {
    app.show();
    QApplication::processEvents();
  }
  // Shown and the active window, so that keys go where the focus is.
  bool show_active() {
    app.show();
    app.activateWindow();
    return QTest::qWaitForWindowActive(&app);
  }

  // Where `w` lies in the window's coordinates.
  QRect geom(const QWidget *w) const { return QRect(w->mapTo(&app, QPoint(0, 0)), w->size()); }

  QString out_dir() const { return child<QLineEdit>(app, "outputFolderEdit")->text(); }
  void set_out_dir(const QString &text) {
    child<QLineEdit>(app, "outputFolderEdit")->setText(text);
  }
  QString status() const { return child<QLabel>(app, "statusLabel")->text(); }
  // The log's lines, empty ones left out, without the summary line a batch
  // ends it with (summary_line).
  QStringList log_lines() const {
    QStringList lines =
        child<QPlainTextEdit>(app, "logView")->toPlainText().split('\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty() && is_summary(lines.last()))
      lines.removeLast();
    return lines;
  }
  // The log's last line: after a batch, its summary.
  QString last_log_line() const {
    const QStringList lines =
        child<QPlainTextEdit>(app, "logView")->toPlainText().split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
  }
  static bool is_summary(const QString &line) {
    return line.startsWith(QStringLiteral("共 ")) && line.contains(QStringLiteral(" 个任务："));
  }

  // Waits until no search for the tool and no batch runs (a command
  // pressed during a search goes on when it ends); false after `ms`, a guard
  // against a hang rather than a time limit (a loaded machine may take long).
  bool ended(int ms = 180000) {
    return wait_until([&] { return !app.tool_search_running() && !app.batch_running(); }, ms);
  }
  // ended(), the test failed for every box the window showed: a command
  // that was meant to run showed none.
  bool finished(int ms = 180000) {
    for (const auto &box : seam->boxes)
      ADD_FAILURE() << "box: " << box.text.toStdString();
    return ended(ms);
  }
};

// The real ffmpeg put in place for as long as the object lives, unless a
// tool is located already, rather than found by the commands' search: its
// probe has a time limit that a heavily loaded machine can exceed (the
// search is tested with the tool location). The earlier tool is put back.
class ToolInPlace {
public:
  ToolInPlace() {
    if (!ffmpeg_bin())
      set_ffmpeg_bin(QStandardPaths::findExecutable("ffmpeg"));
  }
  ~ToolInPlace() { set_ffmpeg_bin(earlier_); }
  ToolInPlace(const ToolInPlace &) = delete;
  ToolInPlace &operator=(const ToolInPlace &) = delete;

private:
  std::optional<QString> earlier_ = ffmpeg_bin();
};

// A test of the window, the real tool in place.
class WindowTest : public ::testing::Test, public TestWindow {
protected:
  explicit WindowTest(Drops drops = Drops::Off) : TestWindow(drops) {}

  ToolInPlace tool_;
};

} // namespace avbatch::test
