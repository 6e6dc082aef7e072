#include "media_ops/temp_output.h"

#include "media_files/no_replace_rename.h"
#include "media_files/path_intake.h"
#include "media_ops/replace_audio.h"
#include "media_ops/result_mark.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::TempDir;

QByteArray read_all(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString FINGERPRINT(64, u'7');

OutputTarget target(const MediaPath &p, ExistingOutput if_exists = ExistingOutput::NumberOn) {
  return OutputTarget{p, if_exists, std::make_shared<OutputClaims>(), {}, FINGERPRINT};
}

TEST(TempOutput, ShortTemporaryNameBesideTheOutputIsRemovedUnlessCommitted) {
  TempDir tmp;
  const QString long_stem(200, QChar(u'长')); // 600 bytes: too long for any name
  const MediaPath out(tmp.file("Talk_mute.mp4"));
  QString temp_path;
  {
    TempOutput temp(target(out));
    temp_path = temp.path().qt_text();
    EXPECT_EQ(temp.path().parent(), out.parent());
    EXPECT_TRUE(temp.path().name().startsWith(".avbatch-"));
    EXPECT_EQ(temp.path().extension(), ".mp4");
    EXPECT_NE(temp.path(), TempOutput(target(out)).path());
    // The temporary name does not grow with the output's name.
    EXPECT_EQ(TempOutput(target(out.with_name(long_stem + ".mp3"))).path().name().size(),
              temp.path().name().size());
    test::write_file(temp_path, "half written");
  }
  EXPECT_FALSE(QFile::exists(temp_path));
  EXPECT_FALSE(QFile::exists(out.qt_text()));
}

// The temporary files are made at once, with exclusive creation: an empty
// file that is the job's own, whatever name someone may have guessed. Still
// empty at the end, nothing was written: it goes, and a commit fails.
// What a killed run leaves in a folder is never read as an input when the
// folder is walked again: the hidden temporary outputs and the replacement's
// temporary audio, under either of its names.
TEST(TempOutput, FolderWalksPassOverTheTemporariesJobsMake) {
  TempDir tmp;
  const MediaPath dir(tmp.file("out"));
  const QString kept = tmp.file("out/kept.m4a");
  test::write_file(kept, "the user's");
  const TempOutput video(target(dir.joined("clip.mp4")));
  const TempOutput sound(target(dir.joined("clip.mp3")));
  const QString long_stem(100, QChar(u'长')); // 300 bytes: the short name
  QStringList made{video.path().text(), sound.path().text()};
  for (const QString &stem : {QStringLiteral("clip"), long_stem})
    made << temp_audio_path(MediaPath("/in/" + stem + ".mp4"), dir).text();
  for (const QString &file : made)
    test::write_file(file, "half written");
  EXPECT_EQ(QDir(dir.qt_text()).entryList(QDir::Files | QDir::Hidden).size(), 5);
  QStringList walked;
  for (const MediaPath &p : walk_files(dir, {}))
    walked << p.text();
  EXPECT_EQ(walked, QStringList{kept});
}

TEST(TempOutput, TheTemporaryFileIsMadeAtOnceAndAnEmptyOneIsNoOutput) {
  TempDir tmp;
  const MediaPath out(tmp.file("Talk.mp4"));
  {
    TempOutput temp(target(out));
    ASSERT_TRUE(QFileInfo(temp.path().qt_text()).isFile());
    EXPECT_EQ(QFileInfo(temp.path().qt_text()).size(), 0);
    EXPECT_THROW(temp.commit(), std::runtime_error);
  }
  EXPECT_EQ(test::folder_entries(tmp.path()), QStringList{});

  // The job's other temporary files: the first name from the source that
  // nothing stands under; removed with the object only while still empty.
  test::write_file(tmp.file("taken.m4a"), "someone else's");
  QStringList names{"taken.m4a", "mine.m4a", "spare.m4a"};
  QString made;
  {
    const NewTempFile file([&] { return MediaPath(tmp.file(names.takeFirst())); });
    made = file.path().qt_text();
    EXPECT_EQ(made, tmp.file("mine.m4a"));
    EXPECT_TRUE(QFileInfo(made).isFile());
  }
  EXPECT_FALSE(QFileInfo::exists(made));
  EXPECT_EQ(read_all(tmp.file("taken.m4a")), "someone else's");
  {
    const NewTempFile file([&] { return MediaPath(tmp.file("kept.m4a")); });
    test::write_file(file.path().qt_text(), "sound");
  }
  EXPECT_EQ(read_all(tmp.file("kept.m4a")), "sound");
}

// What the final move does with a file that stood under the name before the
// job, or appeared there while it ran.
TEST(TempOutput, CommitFollowsItsRuleForATakenName) {
  struct Case {
    const char *rule;
    ExistingOutput if_exists;
    bool own;                        // the file under the name is sealed as the job's own result
    std::optional<QString> lands_at; // nothing: the job writes nothing
    QByteArray left_under_name;
  };
  const Case cases[] = {
      {"own earlier result is replaced", ExistingOutput::ReplaceOwnResult, true, "Talk.mp4", "new"},
      {"a file not its own is kept, the output numbered on", ExistingOutput::ReplaceOwnResult,
       false, "Talk_1.mp4", "someone else's"},
      {"someone else's file is kept, the output numbered on", ExistingOutput::NumberOn, true,
       "Talk_1.mp4", "someone else's"},
      {"someone else's file is kept, nothing written", ExistingOutput::Skip, true, std::nullopt,
       "someone else's"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    TempDir tmp;
    const MediaPath out(tmp.file("Talk.mp4"));
    TempOutput temp(target(out, c.if_exists));
    test::write_file(temp.path().qt_text(), "new");
    // Looked at only at the final move, as it stands there then.
    test::write_file(out.qt_text(), "someone else's");
    if (c.own) {
      ASSERT_TRUE(seal_result(out, FINGERPRINT));
    }
    const std::optional<MediaPath> landed = temp.commit();
    EXPECT_EQ(landed.has_value(), c.lands_at.has_value());
    if (c.lands_at) {
      EXPECT_EQ(*landed, MediaPath(tmp.file(*c.lands_at)));
      EXPECT_TRUE(read_all(landed->qt_text()).startsWith("new"));
      EXPECT_TRUE(is_finished_result(*landed, FINGERPRINT)) << "sealed as it was moved";
    }
    EXPECT_TRUE(read_all(out.qt_text()).startsWith(c.left_under_name));
    QStringList expected{"Talk.mp4"};
    if (c.lands_at && *c.lands_at != "Talk.mp4")
      expected << *c.lands_at;
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
  }
}

TEST(TempOutput, NumberingOnSkipsNamesOtherJobsOfTheBatchWereGiven) {
  TempDir tmp;
  const MediaPath out(tmp.file("Talk.mp4"));
  OutputTarget t = target(out);
  t.claims->try_claim(out);
  t.claims->try_claim(MediaPath(tmp.file("talk_1.MP4"))); // case aside: one file on many disks
  TempOutput temp(t);
  test::write_file(temp.path().qt_text(), "new");
  test::write_file(out.qt_text(), "someone else's");
  EXPECT_EQ(temp.commit(), MediaPath(tmp.file("Talk_2.mp4")));
}

TEST(TempOutput, CommitNeverWritesThroughALinkThatTookTheNameMeanwhile) {
  for (ExistingOutput if_exists : {ExistingOutput::NumberOn, ExistingOutput::ReplaceOwnResult}) {
    TempDir tmp;
    QDir().mkpath(tmp.file("elsewhere"));
    const MediaPath out(tmp.file("Talk_mute.mp4"));
    TempOutput temp(target(out, if_exists));
    test::write_file(temp.path().qt_text(), "video");
    ASSERT_TRUE(QFile::link(tmp.file("elsewhere/target.mp4"), out.qt_text()));
    const std::optional<MediaPath> landed = temp.commit();
    ASSERT_TRUE(landed);
    EXPECT_TRUE(read_all(landed->qt_text()).startsWith("video"));
    EXPECT_FALSE(QFile::exists(tmp.file("elsewhere/target.mp4")));
  }
}

TEST(TempOutput, CommitWithoutAFileFromTheToolIsAFailure) {
  TempDir tmp;
  TempOutput temp(target(MediaPath(tmp.file("Talk_mute.mp4"))));
  EXPECT_THROW(temp.commit(), std::runtime_error);
  EXPECT_TRUE(QDir(tmp.path()).isEmpty());
}

TEST(NoReplaceRename, RefusesAnExistingNameAndMovesOtherwise) {
  TempDir tmp;
  test::write_file(tmp.file("a"), "a");
  test::write_file(tmp.file("b"), "b");
  EXPECT_EQ(rename_no_replace(tmp.file("a"), tmp.file("b")), RenameOutcome::Taken);
  EXPECT_EQ(read_all(tmp.file("b")), "b");
  ASSERT_TRUE(QFile::link(tmp.file("nowhere"), tmp.file("dangling")));
  EXPECT_EQ(rename_no_replace(tmp.file("a"), tmp.file("dangling")), RenameOutcome::Taken);
  EXPECT_EQ(rename_no_replace(tmp.file("a"), tmp.file("c")), RenameOutcome::Done);
  EXPECT_EQ(read_all(tmp.file("c")), "a");
  EXPECT_FALSE(QFile::exists(tmp.file("a")));
  QString reason;
  EXPECT_EQ(rename_no_replace(tmp.file("a"), tmp.file("d"), &reason), RenameOutcome::Failed);
  EXPECT_FALSE(reason.isEmpty());
}

} // namespace
} // namespace avbatch
