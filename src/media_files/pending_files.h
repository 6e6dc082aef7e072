#pragma once

// Files that running jobs are writing and that are not results yet: the
// temporary outputs of the tool and of the audio encoder, and the temporary
// audio of a replacement. When the program ends in the middle of a batch,
// they are removed, so the output folder keeps no half-written leftovers.

#include <QString>

namespace avbatch {

// Registers `path` for its lifetime. The file itself is neither created nor
// removed by this object.
class PendingFile {
public:
  explicit PendingFile(QString path);
  ~PendingFile();
  PendingFile(const PendingFile &) = delete;
  PendingFile &operator=(const PendingFile &) = delete;

private:
  QString path_;
};

// The first step of the way out of the program, before the tools are killed:
// from now on a file stays registered when its job ends (a job whose tool was
// just killed would otherwise take its temporary file off the list, or keep
// it by its own rules), and a job that registers another file waits for ever,
// so it never writes one. Never undone: the process ends next.
void close_pending_files();

// Removes every registered file that exists. Only for the way out of the
// program, after the tools have been killed.
void remove_pending_files();

} // namespace avbatch
