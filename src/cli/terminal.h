#pragma once

// Standard output and standard error of avbatch-cli: results on standard
// output, and on standard error a live progress line that is kept out of the
// way of everything else printed.

#include <QString>

namespace avbatch::cli {

// The progress line's text is progress_text (batch.h), which the window's
// status line shows too.

class Terminal {
public:
  // The progress line is drawn only when `progress` holds (standard error
  // is a terminal).
  explicit Terminal(bool progress);

  // Whether standard error is a terminal.
  static bool stderr_is_terminal();

  // Writes UTF-8 text to standard output, or standard error, and flushes;
  // the progress line is taken away first and drawn again after.
  void out(const QString &text);
  void err(const QString &text);

  void show_progress(const QString &text);
  // Takes the progress line away for good.
  void end_progress();

private:
  void erase_progress();
  void draw_progress();

  bool enabled_;
  QString progress_;
  bool drawn_ = false;
};

} // namespace avbatch::cli
