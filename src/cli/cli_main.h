#pragma once

class QCoreApplication;

namespace avbatch::cli {

// The whole of avbatch-cli after the application object exists: read the
// command line, plan, and print the plan or run the batch. Returns the exit
// status.
int run(QCoreApplication &app);

} // namespace avbatch::cli
