#pragma once

// The progress area: the bar, the status line and the log of one batch. The
// log is a plain text field (never read-only) whose text can be selected
// and copied; Tab passes through it.

#include "batch/batch.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTimer;

namespace avbatch {

class ProgressLogPanel : public QFrame {
  Q_OBJECT
public:
  explicit ProgressLogPanel(QWidget *parent = nullptr);

  // A batch of `total` jobs begins: an empty log, the bar at zero.
  void begin(int total);
  // A job of the batch finished, `finished` of them so far. Its log text is
  // appended with the others that arrive with it, in one insertion, so that
  // thousands of lines never stall the window. From the first finished job
  // on the status shows progress_text, redrawn four times a second while
  // the batch runs (however many jobs finish meanwhile).
  void show_job(const FinishedJob &job, int finished);
  // The batch ended: "完成", followed by the counts ("完成：成功 28 个，失败 2
  // 个，跳过 0 个") unless every job succeeded; after a stop that kept jobs
  // from running the stopped status with the counts, and the stop notice.
  // The status shows in the error colour when a job failed. The log ends
  // with summary_line.
  void end(const BatchCounts &counts, bool stopped);
  // A line at the end of the log, outside any batch's jobs.
  void append_note(const QString &text);
  // The counts of the batch that ended, as the status line's tooltip; the
  // status text stays as end() set it. A new batch clears it.
  void show_counts(const QString &text);
  // A notice that stands at the head of every batch's log from now on (how
  // the FFmpeg tool was chosen); appended to the log at once when it is new.
  // Empty: none.
  void set_lead_note(const QString &text);

signals:
  // "打开输出目录" in the log's menu.
  void open_output_folder_requested();

private:
  void flush_log();
  void show_progress();
  void scroll_to_end();
  void show_log_menu(const QPoint &pos);

  QProgressBar *bar_ = nullptr;
  QLabel *status_ = nullptr;
  QPlainTextEdit *log_ = nullptr;
  // Log lines of finished jobs not yet in the log.
  QString pending_log_;
  QString lead_note_;
  // The running batch's progress: its size, how many finished, since when.
  bool running_ = false;
  int total_ = 0;
  int finished_ = 0;
  QElapsedTimer since_;
  QTimer *progress_timer_ = nullptr;
};

} // namespace avbatch
