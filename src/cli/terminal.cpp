/*
 * Prints text around a single progress line that is redrawn in place on standard error. out and
 * err erase it, write, and restore it from progress_; drawn_ tells whether it is on screen,
 * enabled_ whether it may be.
 */
#include "cli/terminal.h"

#include "cli/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace avbatch::cli {

namespace {

void write(std::FILE *f, const QString &text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f);
  std::fflush(f);
}

} // namespace

Terminal::Terminal(bool progress) : enabled_(progress) {
  prepare_console(progress);
}

bool Terminal::stderr_is_terminal() {
  return cli::stderr_is_terminal();
}

void Terminal::out(const QString &text) {
  erase_progress();
  write(stdout, text);
  draw_progress();
}

void Terminal::err(const QString &text) {
  erase_progress();
  write(stderr, text);
  draw_progress();
}

void Terminal::show_progress(const QString &text) {
  if (!enabled_ || (drawn_ && text == progress_))
    return;
  progress_ = text;
  draw_progress();
}

void Terminal::end_progress() {
  erase_progress();
  // Cleared so that later out and err calls do not bring the remembered text back.
  enabled_ = false;
}

void Terminal::erase_progress() {
  if (drawn_)
    write(stderr, QStringLiteral("\r\x1b[K"));
  drawn_ = false;
}

void Terminal::draw_progress() {
  if (!enabled_ || progress_.isEmpty())
    return;
  // Clearing to the end of the line after the text removes what a longer predecessor left there.
  write(stderr, "\r" + progress_ + QStringLiteral("\x1b[K"));
  drawn_ = true;
}

} // namespace avbatch::cli
