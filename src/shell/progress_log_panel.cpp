/*
 * Shows one batch at a time: begin() resets the display, show_job() takes in results and end()
 * sets the final status and summary. Log text of finished jobs gathers in pending_log_ and is
 * inserted when control returns to the event loop. Code that writes to the log directly flushes
 * that text first, so that lines keep their order. The status line is redrawn by a timer that runs
 * from the first finished job until end(), independently of how fast results arrive.
 */
#include "shell/progress_log_panel.h"

#include "shell/result_words.h"
#include "shell/widget_makers.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace avbatch {

ProgressLogPanel::ProgressLogPanel(QWidget *parent) : QFrame(parent) {
  set_look(this, Look::Frame);
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  bar_ = new QProgressBar;
  bar_->setObjectName(QStringLiteral("progressBar"));
  bar_->setOrientation(Qt::Horizontal);
  bar_->setTextVisible(false);
  bar_->setRange(0, 1);
  bar_->setValue(0);
  v->addWidget(bar_);
  v->addSpacing(4);
  status_ = make_label(QStringLiteral("就绪"), Look::Label);
  status_->setObjectName(QStringLiteral("statusLabel"));
  v->addWidget(status_, 0, Qt::AlignLeft);
  // Only set up here; show_job starts it with the first finished job of a batch.
  progress_timer_ = new QTimer(this);
  progress_timer_->setInterval(250);
  connect(progress_timer_, &QTimer::timeout, this, &ProgressLogPanel::show_progress);
  v->addSpacing(2);
  log_ = new QPlainTextEdit;
  log_->setObjectName(QStringLiteral("logView"));
  log_->setFrameShape(QFrame::NoFrame);
  vertical_scroll_bar_only(log_);
  log_->setMinimumHeight(log_->fontMetrics().lineSpacing() * 6 + 10);
  log_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  log_->setToolTip(QStringLiteral("每个文件一行处理结果。可选中后复制（Ctrl+A 全选，Ctrl+C 复制）；"
                                  "右键可复制或打开输出目录。"));
  log_->setAcceptDrops(false);
  // Tab leaves the log for the next control instead of typing a tab into it.
  log_->setTabChangesFocus(true);
  log_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(log_, &QWidget::customContextMenuRequested, this, &ProgressLogPanel::show_log_menu);
  v->addWidget(log_, 1);
}

void ProgressLogPanel::begin(int total) {
  running_ = true;
  total_ = total;
  finished_ = 0;
  since_.start();
  // show_job takes a stopped timer as the sign of a batch's first result, so it must not keep
  // running from an earlier batch.
  progress_timer_->stop();
  bar_->setRange(0, std::max(total, 1)); // a range of 0..0 would show a busy bar
  bar_->setValue(0);
  status_->setText(QStringLiteral("开始处理 %1 个任务…").arg(total));
  status_->setToolTip(QString());
  set_look(status_, Look::Label);
  log_->clear();
  // Drops lines of an earlier batch that were not inserted yet. A flush still queued for them
  // returns at once if nothing new has come in.
  pending_log_.clear();
  // Clearing the log removed the note as well, so it is put back ahead of the first job's lines.
  if (!lead_note_.isEmpty())
    log_->setPlainText(lead_note_ + '\n');
}

void ProgressLogPanel::show_job(const FinishedJob &job, int finished) {
  // Tested before the text is appended: only the first line of a group schedules a flush. If 500
  // results arrive before the event loop runs again, they share one timer and one insertion.
  if (pending_log_.isEmpty())
    QTimer::singleShot(0, this, &ProgressLogPanel::flush_log);
  pending_log_ += window_log_text(job.result) + '\n';
  // QProgressBar ignores a value outside its range, so a count above the maximum is capped to
  // still fill the bar.
  bar_->setValue(std::min(finished, bar_->maximum()));
  finished_ = finished;
  // The first finished job shows the progress; later ones leave it to the
  // timer, so that a flood of results redraws it a few times a second.
  if (!progress_timer_->isActive()) {
    show_progress();
    progress_timer_->start();
  }
}

void ProgressLogPanel::show_progress() {
  // After end() a late call must not write running progress over the final status.
  if (running_)
    status_->setText(progress_text(finished_, total_, since_.elapsed() / 1000.0));
}

void ProgressLogPanel::end(const BatchCounts &counts, bool stopped) {
  running_ = false;
  progress_timer_->stop();
  // The last jobs' lines must be in the log before the stop notice and the summary are added
  // below.
  flush_log();
  const QString counted = QStringLiteral("成功 %1 个，失败 %2 个，跳过 %3 个")
                              .arg(counts.done)
                              .arg(counts.failed)
                              .arg(counts.skipped);
  // textCursor() returns a copy. It is moved to the end and not set back on the log, so what the
  // user has selected there is not replaced.
  QTextCursor c = log_->textCursor();
  c.movePosition(QTextCursor::End);
  if (stopped) {
    status_->setText(QStringLiteral("已停止（已完成 %1 个，剩余跳过）：").arg(counts.finished()) +
                     counted);
    c.insertText(QString::fromUtf8(STOP_NOTICE) + '\n');
  } else if (counts.failed == 0 && counts.skipped == 0) {
    status_->setText(QStringLiteral("完成"));
  } else {
    status_->setText(QStringLiteral("完成：") + counted);
  }
  // Set on either outcome. Skipped jobs alone add the counts to the text but keep the normal
  // colour.
  set_look(status_, counts.failed > 0 ? Look::ErrorLabel : Look::Label);
  c.insertText(summary_line(counts, stopped) + '\n');
  scroll_to_end();
}

void ProgressLogPanel::append_note(const QString &text) {
  flush_log();
  QTextCursor c = log_->textCursor();
  c.movePosition(QTextCursor::End);
  c.insertText(text + '\n');
  scroll_to_end();
}

void ProgressLogPanel::show_counts(const QString &text) {
  status_->setToolTip(text);
}

void ProgressLogPanel::set_lead_note(const QString &text) {
  // Setting the same note again adds no second line. An empty text affects the batches that
  // follow; a note already in the log stays there.
  if (text == lead_note_)
    return;
  lead_note_ = text;
  if (text.isEmpty())
    return;
  flush_log();
  QTextCursor c = log_->textCursor();
  c.movePosition(QTextCursor::End);
  c.insertText(text + '\n');
  scroll_to_end();
}

void ProgressLogPanel::flush_log() {
  // The queued call finds nothing to do when end(), append_note() or set_lead_note() has already
  // flushed the text.
  if (pending_log_.isEmpty())
    return;
  QTextCursor c = log_->textCursor();
  c.movePosition(QTextCursor::End);
  c.insertText(pending_log_);
  pending_log_.clear();
  scroll_to_end();
}

void ProgressLogPanel::scroll_to_end() {
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void ProgressLogPanel::show_log_menu(const QPoint &pos) {
  auto *menu = new QMenu(log_);
  // popup() returns while the menu is still open, so the menu lives on the heap and deletes itself
  // when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction *copy = menu->addAction(QStringLiteral("复制"), log_, &QPlainTextEdit::copy);
  copy->setEnabled(log_->textCursor().hasSelection());
  QAction *all = menu->addAction(QStringLiteral("全选"), log_, &QPlainTextEdit::selectAll);
  all->setEnabled(!log_->document()->isEmpty());
  menu->addSeparator();
  menu->addAction(QStringLiteral("打开输出目录"), this,
                  &ProgressLogPanel::open_output_folder_requested);
  // For a scroll area such as this log the position arrives in the viewport's coordinates, so the
  // viewport does the mapping.
  menu->popup(log_->viewport()->mapToGlobal(pos));
}

} // namespace avbatch
