// The command-line program on inputs that misled it: playlists and scripts
// under media names, one name in many folders, a folder run again into its
// own output folder, names that are not UTF-8. Each case checks what the
// program says, its exit status and what is on disk afterwards.

#include "cli_support.h"
#include "playlist_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace avbatch {
namespace {

using namespace test;

class CliHostile : public ::testing::Test {
protected:
  static inline std::unique_ptr<TempDir> media;
  static void SetUpTestSuite() {
    media = std::make_unique<TempDir>();
    VideoSpec spec;
    spec.seconds = 1;
    spec.width = 160;
    spec.height = 96;
    make_video(media->file("one.mp4"), spec);
  }
  static void TearDownTestSuite() { media.reset(); }

  // A copy of the one-second video at `path`.
  static QString video_at(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::copy(media->file("one.mp4"), path);
    return path;
  }

  TempDir tmp;
};

TEST_F(CliHostile, PlaylistsAndScriptsInAFolderFailAtOnceAndWriteNothing) {
  const QString in = tmp.file("in");
  video_at(in + "/good.mp4");
  video_at(in + "/named.mp4"); // what the playlists name
  write_file(in + "/hls.mp4", hls_playlist(in + "/named.mp4", 50));
  write_file(in + "/concat.mkv", concat_script("named.mp4", 50));
  write_file(in + "/self.mov", hls_naming_itself(in + "/self.mov"));

  const QString out = tmp.file("out");
  const CliResult r = run_cli({"extract", in, "-o", out, "--format", "wav"});
  EXPECT_EQ(r.status, 1) << r.out.toStdString() << r.err.toStdString();
  const QStringList lines = r.out_lines();
  ASSERT_EQ(lines.size(), 6) << r.out.toStdString(); // five jobs and the summary
  const QString refused = QStringLiteral("不是可用的媒体文件（播放列表、脚本或不支持的格式）");
  for (const char *name : {"concat.mkv", "hls.mp4", "self.mov"}) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
      return l.contains(QDir::toNativeSeparators(in + "/" + name));
    });
    ASSERT_NE(line, lines.end()) << name << ": " << r.out.toStdString();
    EXPECT_TRUE(line->startsWith(QStringLiteral("出错：无法打开媒体文件")) &&
                line->contains(refused))
        << line->toStdString();
  }
  EXPECT_TRUE(lines.contains(QStringLiteral("提取完成：good.wav"))) << r.out.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("提取完成：named.wav"))) << r.out.toStdString();
  // Only the two real videos' sound, each one second long.
  EXPECT_EQ(folder_entries(out), (QStringList{"good.wav", "named.wav"}));
  EXPECT_NEAR(probe_duration(out + "/good.wav"), 1.0, 0.1);
}

TEST_F(CliHostile, OneNameInManyFoldersIsPlannedInTheFoldersNaturalOrder) {
  // Made in a shuffled order, so that no listing order of any file system
  // happens to be the natural one.
  QList<int> numbers;
  for (int i = 1; i <= 20; ++i)
    numbers << i;
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(6));
  for (int i : numbers)
    write_file(tmp.file(QString("lessons/lesson%1/video.mp4").arg(i)), "stand-in");
  const QString out = tmp.file("out");
  const CliResult r = run_cli({"mute", tmp.file("lessons"), "-o", out, "--plan"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  QStringList expected;
  for (int i = 1; i <= 20; ++i)
    expected << QStringList{QString::number(i),
                            QDir::toNativeSeparators(
                                tmp.file(QString("lessons/lesson%1/video.mp4").arg(i))),
                            QDir::toNativeSeparators(
                                out + (i == 1 ? QString("/video.mp4")
                                              : QString("/video_%1.mp4").arg(i - 1)))}
                    .join('\t');
  EXPECT_EQ(r.out_lines(), expected);

  // Three shares of the batch, planned apart, take every job once.
  QStringList shared;
  for (int k = 1; k <= 3; ++k)
    shared << run_cli({"mute", tmp.file("lessons"), "-o", out, "--plan", "--shard",
                       QString("%1/3").arg(k)})
                  .out_lines();
  shared.sort();
  QStringList whole = expected;
  whole.sort();
  EXPECT_EQ(shared, whole);
}

TEST_F(CliHostile, AFolderRunAgainNeverTakesItsOwnResultsAsInputs) {
  const QString in = tmp.file("第1季");
  video_at(in + "/第1集.mp4");
  video_at(in + "/第2集.mp4");
  for (int run = 1; run <= 3; ++run) {
    const CliResult r = run_cli({"mute", in});
    ASSERT_EQ(r.status, 0) << "run " << run << ": " << r.err.toStdString();
    // Two jobs and the summary each time, never the results of the run before.
    EXPECT_EQ(r.out_lines().size(), 3) << "run " << run << ": " << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("_1_1")) << r.out.toStdString();
  }
  EXPECT_EQ(folder_entries(in), (QStringList{"output", "第1集.mp4", "第2集.mp4"}));
  EXPECT_EQ(folder_entries(in + "/output"),
            (QStringList{"第1集.mp4", "第1集_1.mp4", "第1集_2.mp4", "第2集.mp4", "第2集_1.mp4",
                         "第2集_2.mp4"}));
  // The same for an output folder set elsewhere below the input.
  const CliResult plan = run_cli({"mute", in, "-o", in + "/output", "--plan"});
  ASSERT_EQ(plan.out_lines().size(), 2) << plan.out.toStdString();
}

#ifdef Q_OS_UNIX

// Files named in GBK, as an archive made on a Chinese Windows unpacks them:
// "第1集.mp4" and a folder "第2集". Removed by hand, since Qt cannot see them.
class GbkNames {
public:
  // Both hold a copy of the video at `source`.
  GbkNames(const QString &dir, const QString &source) : dir_(QFile::encodeName(dir)) {
    QDir().mkpath(dir);
    file_ = dir_ + "/\xB5\xDA"
                   "1"
                   "\xBC\xAF.mp4";
    folder_ = dir_ + "/\xB5\xDA"
                     "2"
                     "\xBC\xAF";
    copy(QFile::encodeName(source), file_);
    ::mkdir(folder_.constData(), 0755);
    inner_ = folder_ + "/inner.mp4";
    copy(QFile::encodeName(source), inner_);
  }
  ~GbkNames() {
    ::unlink(inner_.constData());
    ::rmdir(folder_.constData());
    ::unlink(file_.constData());
  }
  GbkNames(const GbkNames &) = delete;
  GbkNames &operator=(const GbkNames &) = delete;

  // The raw name of the file.
  const QByteArray &file() const { return file_; }

private:
  static void copy(const QByteArray &from, const QByteArray &to) {
    QFile in(QFile::decodeName(from));
    if (!in.open(QIODevice::ReadOnly))
      return;
    const QByteArray bytes = in.readAll();
    if (FILE *f = std::fopen(to.constData(), "wb")) {
      std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f);
      std::fclose(f);
    }
  }

  QByteArray dir_, file_, folder_, inner_;
};

TEST_F(CliHostile, NamesThatAreNotUtf8AreNamedOnStandardErrorNotDroppedSilently) {
  const QString in = tmp.file("in");
  video_at(in + "/good.mp4");
  GbkNames gbk(in, media->file("one.mp4"));
  ASSERT_EQ(::access(gbk.file().constData(), R_OK), 0) << "the GBK-named file was not made";

  const QString out = tmp.file("out");
  const CliResult r = run_cli({"mute", in, "-o", out});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  const QString prefix = QStringLiteral("avbatch-cli：文件名不是 UTF-8 编码，无法读取，已跳过：");
  const QStringList said = r.err.split('\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(said.contains(prefix + in + "/\\xB5\\xDA1\\xBC\\xAF.mp4")) << r.err.toStdString();
  EXPECT_TRUE(said.contains(prefix + in + "/\\xB5\\xDA2\\xBC\\xAF/")) << r.err.toStdString();
  EXPECT_EQ(folder_entries(out), QStringList{"good.mp4"});

  // Named directly, the name arrives damaged: it is named as unreadable,
  // not as missing.
  QProcess p;
  p.setProcessEnvironment(real_ffmpeg_env());
  p.start("sh",
          {"-c", "exec \"$0\" mute \"$1$(printf '/\\265\\3321\\274\\257.mp4')\" -o \"$2\" --plan",
           cli_path(), in, out});
  const CliResult direct = finish_cli(p);
  EXPECT_TRUE(direct.err.contains(prefix)) << direct.err.toStdString();
  EXPECT_FALSE(direct.err.contains(QStringLiteral("找不到输入"))) << direct.err.toStdString();
}

#endif

} // namespace
} // namespace avbatch
