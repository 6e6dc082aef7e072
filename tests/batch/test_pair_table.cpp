/*
 * Checks the reading of a pair table, from its raw bytes to either a list of pairs or one error
 * text. The fixture lays out small folders of clips, voices and files beside the table, and parse
 * reads text as if the table lay in the folder "table". Good tables are compared by same_file_key,
 * so different spellings of one path count as equal; bad ones by their exact message.
 */
#include "batch/pair_table.h"

#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

class PairTableTest : public ::testing::Test {
protected:
  // The files are empty but must exist, since a row naming a missing file is refused. Two names
  // hold a comma and quotes, to put the quoting rules to work.
  void SetUp() override {
    for (const QString name : {"clips/clip 1.mp4", "clips/clip,2.mp4", "voice/v1.wav",
                               "voice/v \"2\".mp3", "table/local.mp4", "table/local.wav"})
      touch(dir_.file(name));
  }
  void touch(const QString &path) {
    // Opening a file for writing does not create its folder, so that comes first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ReadPairTable parse(const QByteArray &text) {
    return parse_pair_table(text, MediaPath(dir_.file("table")));
  }
  QString in(const QString &name) const { return MediaPath(dir_.file(name)).text(); }

  // GoogleTest builds a new fixture for each test, so no test sees another's files.
  test::TempDir dir_;
};

TEST_F(PairTableTest, ReadsTheFormsSpreadsheetsSave) {
  const struct {
    const char *form;
    QByteArray text;
  } cases[] = {
      {"comma, with a byte-order mark and CRLF",
       "\xEF\xBB\xBFvideo,audio,start,gain\r\n"
       "../clips/clip 1.mp4,../voice/v1.wav,12.5,-3\r\n"
       "\"../clips/clip,2.mp4\",\"../voice/v \"\"2\"\".mp3\",,\r\n"},
      {"tab, without a byte-order mark, columns in another order",
       "gain\tAudio\tVideo\tstart\n"
       "-3\t../voice/v1.wav\t../clips/clip 1.mp4\t12.5\n"
       "\t../voice/v \"2\".mp3\t../clips/clip,2.mp4\t\n"
       "\n"},
  };
  for (const auto &c : cases) {
    const ReadPairTable read = parse(c.text);
    // Stops here on an error, as the lines below index into the pairs.
    ASSERT_EQ(read.error, QString()) << c.form;
    ASSERT_EQ(read.table.pairs.size(), 2u) << c.form;
    const TablePair &first = read.table.pairs[0];
    const TablePair &second = read.table.pairs[1];
    // Relative to the table's folder, ".." and all: the files are there.
    EXPECT_EQ(same_file_key(first.video), in("clips/clip 1.mp4")) << c.form;
    EXPECT_EQ(same_file_key(first.audio), in("voice/v1.wav")) << c.form;
    EXPECT_EQ(first.start_sec, 12.5) << c.form;
    EXPECT_EQ(first.gain_db, -3.0) << c.form;
    EXPECT_EQ(first.line, 2) << c.form;
    EXPECT_EQ(same_file_key(second.video), in("clips/clip,2.mp4")) << c.form;
    EXPECT_EQ(same_file_key(second.audio), in("voice/v \"2\".mp3")) << c.form;
    // An empty cell gives no value rather than 0, which is a valid start and gain of its own.
    EXPECT_EQ(second.start_sec, std::nullopt) << c.form;
    EXPECT_EQ(second.gain_db, std::nullopt) << c.form;
  }
}

TEST_F(PairTableTest, AbsolutePathsAndNamesBesideTheTable) {
  const QByteArray text = "video,audio\nlocal.mp4," + in("voice/v1.wav").toUtf8() + "\n";
  const ReadPairTable read = parse(text);
  ASSERT_EQ(read.error, QString());
  ASSERT_EQ(read.table.pairs.size(), 1u);
  EXPECT_EQ(same_file_key(read.table.pairs[0].video), in("table/local.mp4"));
  EXPECT_EQ(same_file_key(read.table.pairs[0].audio), in("voice/v1.wav"));
}

TEST_F(PairTableTest, RefusesABadRowWithItsLine) {
  const struct {
    const char *why;
    QByteArray text;
    QString error;
  } cases[] = {
      {"missing file", "video,audio\nlocal.mp4,local.wav\n\nlocal.mp4,gone.wav\n",
       QStringLiteral("配对表第 4 行：找不到文件 gone.wav")},
      {"a line break in quotes moves the next row's line on",
       "video,audio,start\nlocal.mp4,local.wav,\"2\n\"\nlocal.mp4,gone.wav,\n",
       QStringLiteral("配对表第 4 行：找不到文件 gone.wav")},
      {"unknown column", "video,audio,volume\nlocal.mp4,local.wav,3\n",
       QStringLiteral("配对表第 1 行：未知的列“volume”（可用的列：video、audio、start、gain）")},
      {"missing column", "video,start\nlocal.mp4,3\n",
       QStringLiteral("配对表第 1 行：缺少列“audio”（第一行应为列名 video,audio）")},
      {"bad number", "video,audio,start\nlocal.mp4,local.wav,1:30\n",
       QStringLiteral("配对表第 2 行：start（音乐起点，秒）应为 0 到 3600 之间的数：1:30")},
      {"bad gain", "\xEF\xBB\xBFvideo\taudio\tgain\n\n\nlocal.mp4\tlocal.wav\tloud\n",
       QStringLiteral("配对表第 4 行：gain（音乐增益，dB）应为 -60 到 24 之间的数：loud")},
      {"a video twice", "video,audio\nlocal.mp4,local.wav\n./local.mp4,../voice/v1.wav\n",
       QStringLiteral("配对表第 3 行：视频 ./local.mp4 已在前面配对过")},
      {"an audio file in the video column", "video,audio\nlocal.wav,local.wav\n",
       QStringLiteral("配对表第 2 行：不是视频文件（扩展名不符）：local.wav")},
  };
  for (const auto &c : cases) {
    const ReadPairTable read = parse(c.text);
    EXPECT_EQ(read.error, c.error) << c.why;
    // One bad row refuses the whole table: the good row before gone.wav is not handed back either.
    EXPECT_TRUE(read.table.pairs.empty()) << c.why;
  }
}

} // namespace
} // namespace avbatch
