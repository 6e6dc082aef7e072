#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_files_support.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#endif

namespace avbatch {
namespace {

using test::CwdGuard;
using test::mkdirs;
using test::symlink;
using test::TempDir;
using test::touch;

// How the output folder is written relative to the source's folder.
enum class Out {
  Elsewhere,       // <tmp>/out
  NewNested,       // <tmp>/new/a/b, which does not exist yet
  Same,            // the source's folder, as the source spells it
  SameRelative,    // "src" with the working folder at <tmp>
  SameThroughLink, // <tmp>/link_to_src
  SameWithDotDot,  // <tmp>/src/sub/..
};

struct NamingCase {
  const char *rule;
  QString source; // a file created under <tmp>/src
  Out out;
  QString suffix;          // for the source's own folder
  QStringList taken_files; // present in the output folder beforehand
  QStringList taken_dirs;
  QString expected; // name in the output folder
};

TEST(PlanOutVideoPath, NamingTable) {
  const NamingCase cases[] = {
      {"another extension becomes .mp4", "Talk.MOV", Out::Elsewhere, "_mute", {}, {}, "Talk.mp4"},
      {"the wanted extension keeps the name",
       "Talk.MP4",
       Out::Elsewhere,
       "_mute",
       {},
       {},
       "Talk.MP4"},
      {"replacement in its own folder",
       "Talk.mkv",
       Out::Same,
       "_replace_audio",
       {},
       {},
       "Talk_replace_audio.mp4"},
      {"silent copy in its own folder", "Talk.mkv", Out::Same, "_mute", {}, {}, "Talk_mute.mp4"},
      {"an .mp4 source is never written over",
       "Talk.mp4",
       Out::Same,
       "_mute",
       {},
       {},
       "Talk_mute.mp4"},
      {"numbering starts at 1",
       "Talk.mkv",
       Out::Same,
       "_mute",
       {"Talk_mute.mp4"},
       {},
       "Talk_mute_1.mp4"},
      {"then 2",
       "Talk.mkv",
       Out::Same,
       "_mute",
       {"Talk_mute.mp4", "Talk_mute_1.mp4"},
       {},
       "Talk_mute_2.mp4"},
      {"a folder takes a name",
       "Talk.mov",
       Out::Elsewhere,
       "_mute",
       {},
       {"Talk.mp4"},
       "Talk_1.mp4"},
      {"the number goes before the kept extension",
       "Talk.MP4",
       Out::Elsewhere,
       "_mute",
       {"Talk.MP4"},
       {},
       "Talk_1.MP4"},
      {"relative spelling of the own folder",
       "Talk.mp4",
       Out::SameRelative,
       "_mute",
       {},
       {},
       "Talk_mute.mp4"},
      {"own folder through a link",
       "Talk.mp4",
       Out::SameThroughLink,
       "_mute",
       {},
       {},
       "Talk_mute.mp4"},
      {"own folder with ..", "Talk.mp4", Out::SameWithDotDot, "_mute", {}, {}, "Talk_mute.mp4"},
      {"a missing folder is named, not made",
       "Talk.mp4",
       Out::NewNested,
       "_mute",
       {},
       {},
       "Talk.mp4"},
  };
  for (const NamingCase &c : cases) {
    SCOPED_TRACE(c.rule);
    TempDir tmp;
    CwdGuard cwd(tmp.path());
    const QString src_dir = mkdirs(tmp.file("src"));
    mkdirs(src_dir + "/sub");
    const QString src = touch(src_dir + "/" + c.source);
    QString out_dir;  // as handed to the function
    QString real_out; // where the files must land
    switch (c.out) {
    case Out::Elsewhere:
      out_dir = real_out = mkdirs(tmp.file("out"));
      break;
    case Out::NewNested:
      out_dir = real_out = tmp.file("new/a/b");
      break;
    case Out::Same:
      out_dir = real_out = src_dir;
      break;
    case Out::SameRelative:
      out_dir = "src";
      real_out = src_dir;
      break;
    case Out::SameThroughLink:
      out_dir = symlink(src_dir, tmp.file("link_to_src"));
      real_out = src_dir;
      break;
    case Out::SameWithDotDot:
      out_dir = src_dir + "/sub/..";
      real_out = src_dir;
      break;
    }
    for (const QString &f : c.taken_files)
      touch(real_out + "/" + f);
    for (const QString &d : c.taken_dirs)
      mkdirs(real_out + "/" + d);

    OutputClaims claims;
    const MediaPath got =
        plan_out_video_path(MediaPath(src), MediaPath(out_dir), c.suffix, ".mp4", claims);
    EXPECT_EQ(got, MediaPath(out_dir).joined(c.expected));
    EXPECT_TRUE(claims.is_claimed(got));
    EXPECT_EQ(QFileInfo(real_out).isDir(), c.out != Out::NewNested) << "nothing is created";
    EXPECT_FALSE(QFileInfo::exists(got.text())) << "a free name";
  }
}

// Runs `check` in a child process whose id is above `floor` and gives its
// exit status; the system's next id is moved on until it is past `floor` (on
// Linux threads take their ids from the same numbers as processes). Nothing
// when no such id came, or when the child did not end normally.
std::optional<int> exit_status_in_child_above(pid_t floor, const std::function<int()> &check) {
  constexpr int too_small = 255;
  for (int tries = 0; tries < 100000; ++tries) {
#ifdef Q_OS_LINUX
    // A thread moves the next id on more cheaply than a process.
    pid_t tid = 0;
    std::thread([&tid] { tid = pid_t(::syscall(SYS_gettid)); }).join();
    if (tid <= floor)
      continue;
#endif
    const pid_t child = ::fork();
    if (child < 0)
      return std::nullopt;
    if (child == 0)
      ::_exit(::getpid() > floor ? check() : too_small);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
      return std::nullopt;
    if (WEXITSTATUS(status) != too_small)
      return WEXITSTATUS(status);
  }
  return std::nullopt;
}

TEST(UniquePath, AfterAllNumberedNamesTheProcessIdThenAFailure) {
  TempDir tmp;
  touch(tmp.file("Talk.mp4"));
  for (int i = 1; i <= 9999; ++i)
    touch(tmp.file(QString("Talk_%1.mp4").arg(i)));
  const MediaPath wanted(tmp.file("Talk.mp4"));
  auto pid_name = [&tmp](qint64 pid) {
    return MediaPath(tmp.file(QString("Talk_%1.mp4").arg(pid)));
  };

  // The process id names the file when that name is free. An id of 9999 or
  // less names one of the numbered files, taken already (a fresh machine
  // hands out small ids): a child process with a larger id then chooses.
  const qint64 pid = QCoreApplication::applicationPid();
  if (pid > 9999) {
    EXPECT_EQ(first_free_path(wanted), pid_name(pid));
  } else {
    const std::optional<int> status = exit_status_in_child_above(9999, [&] {
      try {
        return first_free_path(wanted) == pid_name(QCoreApplication::applicationPid()) ? 0 : 1;
      } catch (...) {
        return 2;
      }
    });
    ASSERT_TRUE(status.has_value())
        << "no child process with an id above 9999 ran the check to its end";
    EXPECT_EQ(*status, 0) << "1: another name was chosen; 2: no name was chosen";
  }

  // With that name taken too, no name is handed out, and the message says
  // which name in which folder.
  touch(pid_name(pid).text());
  try {
    const MediaPath got = first_free_path(wanted);
    ADD_FAILURE() << "a taken name was handed out: " << got.text().toStdString();
  } catch (const std::runtime_error &e) {
    const QString message = QString::fromUtf8(e.what());
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("无法为输出文件找到可用的名称"))) << e.what();
    EXPECT_TRUE(message.contains(tmp.path())) << e.what();
    EXPECT_TRUE(message.contains("Talk.mp4")) << e.what();
  }
}

TEST(UniquePath, ADanglingLinkTakesItsName) {
  TempDir tmp;
  symlink(tmp.file("elsewhere/x.mp4"), tmp.file("Talk.mp4"));
  EXPECT_EQ(first_free_path(MediaPath(tmp.file("Talk.mp4"))), MediaPath(tmp.file("Talk_1.mp4")));
}

TEST(SameDir, ResolvesLinksAndFallsBackToTextWhenResolvingFails) {
  TempDir tmp;
  const QString dir = mkdirs(tmp.file("dir"));
  symlink(dir, tmp.file("link"));
  symlink(tmp.file("loop_b"), tmp.file("loop_a"));
  symlink(tmp.file("loop_a"), tmp.file("loop_b"));
  CwdGuard cwd(tmp.path());
  struct Case {
    QString a, b;
    bool same;
  };
  const Case cases[] = {
      {dir, "dir", true},
      {tmp.file("link"), dir, true},
      {dir + "/missing/..", dir, true},
      {tmp.file("new/x"), "new/x/", true}, // need not exist
      {dir, tmp.path(), false},
      {tmp.file("loop_a"), "loop_a", true}, // fallback: equal absolute texts
      {tmp.file("loop_a/x/.."), tmp.file("loop_a"), true},
      {tmp.file("loop_a"), tmp.file("loop_b"), false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(same_folder(MediaPath(c.a), MediaPath(c.b)), c.same)
        << c.a.toStdString() << " vs " << c.b.toStdString();
}

TEST(ResolvePath, FollowsLinksAsFarAsThePathExists) {
  TempDir tmp;
  const QString dir = mkdirs(tmp.file("dir"));
  const QString real = QFileInfo(dir).canonicalFilePath();
  symlink(dir, tmp.file("link"));
  symlink(tmp.file("loop_b"), tmp.file("loop_a"));
  symlink(tmp.file("loop_a"), tmp.file("loop_b"));
  CwdGuard cwd(tmp.path());
  EXPECT_EQ(resolve_path(MediaPath("link/new/../output")), MediaPath(real + "/output"));
  // ".." after a link leaves the link's target, not the link's folder.
  mkdirs(dir + "/inner");
  symlink(dir + "/inner", tmp.file("deep_link"));
  EXPECT_EQ(resolve_path(MediaPath("deep_link/..")), MediaPath(real));
  EXPECT_FALSE(resolve_path(MediaPath("loop_a/output")).has_value());
}

TEST(ResolvePath, NothingThroughADanglingLinkOrAPartThatCannotBeRead) {
  TempDir tmp;
  const QString real = QFileInfo(tmp.path()).canonicalFilePath();
  symlink(tmp.file("gone"), tmp.file("dangling"));
  mkdirs(tmp.file("dir"));
  for (const QString &p : {tmp.file("dangling"), tmp.file("dangling/output"),
                           tmp.file("dangling/.."), tmp.file("dir/../dangling/x")})
    EXPECT_FALSE(resolve_path(MediaPath(p)).has_value()) << p.toStdString();
  // A name longer than the file system takes cannot be looked at.
  EXPECT_FALSE(resolve_path(MediaPath(tmp.file(QString(300, 'a') + "/x"))).has_value());
  // A missing part that is no link is appended as it stands.
  EXPECT_EQ(resolve_path(MediaPath(tmp.file("gone/output"))), MediaPath(real + "/gone/output"));
}

TEST(OutputNames, ExtractionNameAndSuggestedFolderTouchNothing) {
  TempDir tmp;
  const MediaPath out(tmp.file("out"));
  const MediaPath src("/videos/Trip.final.MOV");
  EXPECT_EQ(build_out_name(src, out, ".mp3"), MediaPath(tmp.file("out/Trip.final.mp3")));
  mkdirs(tmp.file("out"));
  touch(tmp.file("out/Trip.final.mp3"));
  EXPECT_EQ(build_out_name(src, out, ".mp3"), MediaPath(tmp.file("out/Trip.final.mp3")));
  EXPECT_FALSE(QFileInfo::exists(tmp.file("new")));
  EXPECT_EQ(build_out_name(src, MediaPath(tmp.file("new")), ".wav"),
            MediaPath(tmp.file("new/Trip.final.wav")));
  EXPECT_FALSE(QFileInfo::exists(tmp.file("new")));

  EXPECT_EQ(suggest_sub_outdir(MediaPath(tmp.file("X"))), MediaPath(tmp.file("X/output")));
  EXPECT_FALSE(QFileInfo::exists(tmp.file("X")));
  EXPECT_EQ(suggest_sub_outdir(MediaPath("C:\\V", PathFlavour::Windows)).text(), "C:\\V\\output");
}

} // namespace
} // namespace avbatch
