#include "media_files/new_file.h"
#include "media_files_support.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::mkdirs;
using test::symlink;
using test::TempDir;

QByteArray bytes_of(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A name is the program's own only when it made the file there itself:
// whatever stood there before, a file, a folder or a link (dangling or
// not), is someone else's and is left as it is.
TEST(NewFile, CreatedOnlyWhereNothingStands) {
  TempDir tmp;
  test::write_file(tmp.file("theirs.m4a"), "their bytes");
  mkdirs(tmp.file("folder.m4a"));
  symlink(tmp.file("theirs.m4a"), tmp.file("link.m4a"));
  symlink(tmp.file("elsewhere/planted.m4a"), tmp.file("dangling.m4a"));
  mkdirs(tmp.file("elsewhere"));

  EXPECT_EQ(create_new_file(tmp.file("fresh.m4a")), NewFileOutcome::Created);
  EXPECT_TRUE(QFileInfo(tmp.file("fresh.m4a")).isFile());
  EXPECT_EQ(QFileInfo(tmp.file("fresh.m4a")).size(), 0);
  EXPECT_EQ(create_new_file(tmp.file("fresh.m4a")), NewFileOutcome::Taken);

  for (const char *name : {"theirs.m4a", "folder.m4a", "link.m4a", "dangling.m4a"})
    EXPECT_EQ(create_new_file(tmp.file(name)), NewFileOutcome::Taken) << name;
  EXPECT_EQ(bytes_of(tmp.file("theirs.m4a")), "their bytes");
  // Nothing was made where the dangling link points.
  EXPECT_FALSE(QFileInfo::exists(tmp.file("elsewhere/planted.m4a")));

  EXPECT_EQ(create_new_file(tmp.file("no such folder/x.m4a")), NewFileOutcome::Failed);
}

} // namespace
} // namespace avbatch
