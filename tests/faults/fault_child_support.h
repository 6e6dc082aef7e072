#pragma once

// Parts of a fault case that cannot run inside the test process: closing the
// window ends the program's tools for good (later tests could start none),
// and a folder without write permission means nothing to root. Such a part
// is a test of the suite CHILD_SUITE that only a child process runs: this
// program started again with a filter for that one test and the folder it
// works on in AVBATCH_FAULT_DIR.

#include <QString>

namespace avbatch::test {

inline constexpr const char *CHILD_SUITE = "FaultChild";

// Whether this process is such a child.
bool in_child();

// The folder the child works on.
QString child_dir();

struct ChildRun {
  bool started = false;
  bool finished = false; // within the time limit
  int exit_code = -1;
  QString output; // both streams
};

// Runs the test CHILD_SUITE.<name> in a child process on `dir`; as the user
// `nobody` when `as_nobody` (the process must be root then), with the
// groups and ids dropped between fork and exec.
ChildRun run_child(const QString &name, const QString &dir, bool as_nobody = false,
                   int timeout_ms = 120000);

// The exit status of a child that could not drop its privileges.
inline constexpr int CHILD_CANNOT_DROP = 77;

} // namespace avbatch::test
