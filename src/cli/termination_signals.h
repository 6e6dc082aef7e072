#pragma once

// SIGINT, SIGTERM and SIGHUP delivered as a Qt signal on the main thread,
// through the TerminationSignalWatcher the window uses too (see
// batch/program_end.h). On Windows, Ctrl-C and Ctrl-Break of the console
// arrive as SIGINT and closing the console as SIGTERM.

#include <QObject>

namespace avbatch::cli {

class TerminationSignals : public QObject {
  Q_OBJECT
public:
  // Installs the handlers; one object per process.
  explicit TerminationSignals(QObject *parent = nullptr);
  ~TerminationSignals() override;

signals:
  void received(int signal_number);
};

} // namespace avbatch::cli
