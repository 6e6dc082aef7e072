// Where a kept tree puts a source's outputs, and that a subfolder never
// leads out of the output folder, whatever a list row or a caller hands in.

#include "media_files/output_subfolders.h"
#include "media_files/path_intake.h"

#include <gtest/gtest.h>

namespace avbatch {
namespace {

TEST(OutputSubfolders, ASubfolderStaysBelowTheOutputFolder) {
  const struct {
    const char *why;
    PathFlavour flavour;
    QStringList subfolder;
    QString folder;
  } cases[] = {
      {"nested", PathFlavour::Posix, {"2024", "春"}, "/out/2024/春"},
      {"none", PathFlavour::Posix, {}, "/out"},
      {"a name with a backslash, on POSIX", PathFlavour::Posix, {"a\\b"}, "/out/a\\b"},
      {"climbing", PathFlavour::Posix, {"2024", ".."}, "/out"},
      {"climbing alone", PathFlavour::Posix, {".."}, "/out"},
      {"absolute", PathFlavour::Posix, {"/etc"}, "/out"},
      {"two names in one", PathFlavour::Posix, {"a/../../b"}, "/out"},
      {"an empty name", PathFlavour::Posix, {""}, "/out"},
      {"a dot", PathFlavour::Posix, {"."}, "/out"},
      {"nested, Windows", PathFlavour::Windows, {"DCIM", "100CANON"}, "D:\\out\\DCIM\\100CANON"},
      {"a drive", PathFlavour::Windows, {"C:"}, "D:\\out"},
      {"a drive-relative name", PathFlavour::Windows, {"C:x"}, "D:\\out"},
      {"a backslash, Windows", PathFlavour::Windows, {"a\\..\\.."}, "D:\\out"},
  };
  for (const auto &c : cases) {
    const MediaPath out(c.flavour == PathFlavour::Posix ? "/out" : "D:\\out", c.flavour);
    const MediaPath source("/in/x/clip.mp4", c.flavour);
    OutputSubfolders tree;
    tree.add(source, c.subfolder);
    EXPECT_EQ(tree.folder_for(source, out).text(), c.folder) << c.why;
    // A source the tree does not know goes to the output folder itself.
    EXPECT_EQ(tree.folder_for(MediaPath("/in/other.mp4", c.flavour), out), out) << c.why;
  }
}

// A source noted twice (from its folder, then by itself) keeps the first.
TEST(OutputSubfolders, ASourceKeepsItsFirstSubfolder) {
  const MediaPath out("/out", PathFlavour::Posix);
  const MediaPath source("/in/2024/clip.mp4", PathFlavour::Posix);
  OutputSubfolders tree;
  tree.add(source, {"2024"});
  tree.add(source, {});
  EXPECT_EQ(tree.folder_for(source, out).text(), "/out/2024");
  OutputSubfolders alone;
  alone.add(source, {});
  alone.add(source, {"2024"});
  EXPECT_EQ(alone.folder_for(source, out).text(), "/out");
}

TEST(OutputSubfolders, TheSubfolderIsWhatLiesBetweenTheFolderAndTheFile) {
  const struct {
    const char *folder;
    const char *file;
    QStringList subfolder;
  } cases[] = {
      {"/in", "/in/2024/春/a.mp4", {"2024", "春"}},
      {"/in", "/in/a.mp4", {}},
      {"in", "in/DCIM/100CANON/MVI_0001.MP4", {"DCIM", "100CANON"}},
      {".", "DCIM/MVI_0001.MP4", {"DCIM"}},
      {"../in", "../in/x/a.mp4", {"x"}},
      {"/in", "/elsewhere/x/a.mp4", {}},
      {"/in", "in/x/a.mp4", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(subfolder_below(MediaPath(c.folder, PathFlavour::Posix),
                              MediaPath(c.file, PathFlavour::Posix)),
              c.subfolder)
        << c.folder << " " << c.file;
}

} // namespace
} // namespace avbatch
