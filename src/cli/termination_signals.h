#pragma once

// SIGINT, SIGTERM and SIGHUP delivered as a Qt signal on the main thread.
// The handler itself only writes the signal's number into a pipe (the one
// thing that is safe there); a QSocketNotifier reads it in the event loop.
// On Windows, Ctrl-C and Ctrl-Break of the console arrive as SIGINT and
// closing the console as SIGTERM.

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

private:
  void read_pipe();
};

} // namespace avbatch::cli
