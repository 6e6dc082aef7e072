// A plan written once by --plan --json and run by `run`, whole or in shares:
// exactly the planned jobs, whatever the folders hold by then.

#include "cli_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>

namespace avbatch {
namespace {

using namespace test;

QByteArray read_file(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CliPlanFile : public ::testing::Test {
protected:
  TempDir tmp;

  void SetUp() override {
    VideoSpec spec;
    spec.seconds = 1;
    for (const char *name : {"v/a.mp4", "v/b.mp4", "v/c.mp4"}) {
      make_video(tmp.file(name), spec);
      spec.frequency += 110; // three recordings, not three copies of one
    }
  }

  // Plans silent copies of v/ into out/ and writes the plan to plan.jsonl.
  QString write_plan(const QStringList &more = {}) {
    const CliResult r = run_cli(QStringList{"mute", "--plan", "--json", "-o", tmp.file("out")} +
                                more + QStringList{tmp.file("v")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    write_file(tmp.file("plan.jsonl"), r.out.toUtf8());
    return tmp.file("plan.jsonl");
  }

  QStringList outputs() const { return QDir(tmp.file("out")).entryList(QDir::Files, QDir::Name); }
};

// The first line names the format; every job line carries the whole spec.
TEST_F(CliPlanFile, EachLineCarriesTheJobsWholeSpec) {
  const QList<QJsonObject> lines = json_lines(QString::fromUtf8(read_file(write_plan())));
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0]["format"].toString(), "avbatch-plan");
  EXPECT_EQ(lines[0]["version"].toInt(), 1);
  EXPECT_FALSE(lines[0].contains("source"));
  std::set<QString> fingerprints;
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(lines[i]["kind"].toString(), "mute");
    EXPECT_EQ(lines[i]["options"].toObject()["mode"].toString(), "fidelity");
    EXPECT_EQ(lines[i]["identities"].toArray().size(), 1);
    fingerprints.insert(lines[i]["fingerprint"].toString());
  }
  // Three sources of the same length and settings, yet three fingerprints:
  // the content tells them apart.
  EXPECT_EQ(fingerprints.size(), 3u);
}

// An extraction's format and tracks travel in the plan, and `run` writes
// what was planned: here the copy of the one AAC track, numbered.
TEST_F(CliPlanFile, AnExtractionsFormatAndTrackTravelInThePlan) {
  const CliResult planned = run_cli({"extract", "--format", "copy", "--all-tracks", "--plan",
                                     "--json", "-o", tmp.file("out"), tmp.file("v/a.mp4")});
  ASSERT_EQ(planned.status, 0) << planned.err.toStdString();
  const QList<QJsonObject> lines = json_lines(planned.out);
  ASSERT_EQ(lines.size(), 2);
  const QJsonObject options = lines[1]["options"].toObject();
  EXPECT_EQ(options["format"].toString(), "copy");
  EXPECT_TRUE(options["all_tracks"].toBool());
  EXPECT_EQ(options["track"].toInt(-1), 0);
  EXPECT_TRUE(lines[1]["output"].toString().endsWith(QStringLiteral("/a_音轨1.m4a")));
  write_file(tmp.file("plan.jsonl"), planned.out.toUtf8());
  const CliResult r = run_cli({"run", tmp.file("plan.jsonl")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(outputs(), QStringList{QStringLiteral("a_音轨1.m4a")});
}

// A video added after planning is not run; a planned one that changed fails
// with its reason; the rest are made under their planned names.
TEST_F(CliPlanFile, RunTakesExactlyThePlannedJobs) {
  const QString plan = write_plan();
  VideoSpec longer;
  longer.seconds = 2;
  make_video(tmp.file("v/aa.mp4"), longer); // new since the plan
  make_video(tmp.file("v/c.mp4"), longer);  // changed since the plan

  const CliResult r = run_cli({"run", "--json", plan});
  EXPECT_EQ(r.status, 1) << r.err.toStdString();
  EXPECT_EQ(outputs(), (QStringList{"a.mp4", "b.mp4"}));
  const QList<QJsonObject> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 4) << r.out.toStdString(); // three jobs and the summary
  int changed = 0;
  for (int i = 0; i < 3; ++i)
    if (lines[i]["outcome"].toString() == "failed") {
      EXPECT_EQ(lines[i]["reason"].toString(), "source_changed");
      EXPECT_TRUE(lines[i]["source"].toString().endsWith("/c.mp4"));
      ++changed;
    }
  EXPECT_EQ(changed, 1);

  QFile::remove(tmp.file("v/a.mp4"));
  QDir(tmp.file("out")).removeRecursively();
  const CliResult gone = run_cli({"run", "--json", "--shard", "1/3", plan});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(json_lines(gone.out).first()["reason"].toString(), "source_missing");
}

// Shares of one plan make, together, what one run makes; a share can be run
// again alone.
TEST_F(CliPlanFile, SharesTogetherMakeTheWholePlan) {
  const QString plan = write_plan();
  for (const char *share : {"1/2", "2/2", "2/2"}) {
    const CliResult r = run_cli({"run", "--shard", share, "--skip-existing", plan});
    EXPECT_EQ(r.status, 0) << share << r.err.toStdString();
  }
  EXPECT_EQ(outputs(), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
  // The share run again found its results and made no copies.
  const CliResult again = run_cli({"run", "--shard", "2/2", "--skip-existing", "--json", plan});
  EXPECT_EQ(json_lines(again.out).first()["reason"].toString(), "finished");
  EXPECT_EQ(outputs(), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
}

// --keep-dates and --keep-location travel in the plan: a share run from it
// dates its outputs as the sources and tags the sound with the place. Only
// extraction takes --keep-location, and `run` takes neither.
TEST_F(CliPlanFile, KeptDatesAndPlaceTravelWithThePlan) {
  const QDateTime then = QDateTime::fromString("2018-03-04T05:06:07Z", Qt::ISODate);
  for (const char *name : {"v/a.mp4", "v/b.mp4", "v/c.mp4"}) {
    QFile f(tmp.file(name));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(then, QFileDevice::FileModificationTime));
  }
  const CliResult planned = run_cli({"extract", "--plan", "--json", "--keep-dates",
                                     "--keep-location", "-o", tmp.file("out"), tmp.file("v")});
  ASSERT_EQ(planned.status, 0) << planned.err.toStdString();
  const QList<QJsonObject> lines = json_lines(planned.out);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[1]["options"].toObject()["keep_dates"].toBool());
  EXPECT_TRUE(lines[1]["options"].toObject()["keep_location"].toBool());
  write_file(tmp.file("plan.jsonl"), planned.out.toUtf8());
  const CliResult r = run_cli({"run", tmp.file("plan.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  for (const QString &out : outputs())
    EXPECT_EQ(QFileInfo(tmp.file("out/" + out)).lastModified().toUTC(), then) << out.toStdString();

  EXPECT_EQ(run_cli({"mute", "--keep-location", tmp.file("v")}).status, 2);
  EXPECT_EQ(run_cli({"run", "--keep-dates", tmp.file("plan.jsonl")}).status, 2);
}

// A replacement that adds its music as a track of its own plans it so, and
// `run` writes the video's own sound and the music, titled as asked.
TEST_F(CliPlanFile, AnAddedTrackTravelsWithThePlan) {
  make_tone(tmp.file("m/music.mp3"), 2.0, 44100, 2, 880);
  const CliResult planned =
      run_cli({"replace", "--plan", "--json", "--audio", tmp.file("m/music.mp3"), "--add-track",
               "--track-title", "Voice", "--track-language", "eng", "-o", tmp.file("out"),
               tmp.file("v/a.mp4")});
  ASSERT_EQ(planned.status, 0) << planned.err.toStdString();
  const QList<QJsonObject> lines = json_lines(planned.out);
  ASSERT_EQ(lines.size(), 2);
  const QJsonObject options = lines[1]["options"].toObject();
  EXPECT_TRUE(options["add_track"].toBool());
  EXPECT_EQ(options["track_title"].toString(), "Voice");
  EXPECT_EQ(options["track_language"].toString(), "eng");
  write_file(tmp.file("plan.jsonl"), planned.out.toUtf8());
  const CliResult r = run_cli({"run", tmp.file("plan.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QList<QJsonObject> sounds = probe_streams(tmp.file("out/a.mp4"), "audio");
  ASSERT_EQ(sounds.size(), 2);
  EXPECT_EQ(sounds[1]["tags"].toObject()["handler_name"].toString(), "Voice");
  EXPECT_EQ(sounds[1]["tags"].toObject()["language"].toString(), "eng");
  EXPECT_EQ(sounds[1]["disposition"].toObject()["default"].toInt(), 1);
  EXPECT_EQ(sounds[0]["disposition"].toObject()["default"].toInt(), 0);
}

TEST_F(CliPlanFile, WhatIsNoPlanIsRefused) {
  const QString plan = write_plan();
  const QByteArray good = read_file(plan);
  const struct {
    const char *what;
    QByteArray text;
    const char *says;
  } cases[] = {
      {"no header", good.mid(good.indexOf('\n') + 1), "不是 avbatch 的计划文件"},
      {"another version", QByteArray(good).replace("\"version\":1", "\"version\":9"), "版本 9"},
      {"a broken line", good + "{not json\n", "第 5 行"},
      {"an unknown kind", QByteArray(good).replace("\"kind\":\"mute\"", "\"kind\":\"cut\""),
       "第 2 行"},
      {"empty", "", "计划文件是空的"},
  };
  for (const auto &c : cases) {
    write_file(tmp.file("bad.jsonl"), c.text);
    const CliResult r = run_cli({"run", tmp.file("bad.jsonl")});
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.what << ": " << r.err.toStdString();
  }
  EXPECT_EQ(run_cli({"run", tmp.file("missing.jsonl")}).status, 2);
  EXPECT_EQ(run_cli({"run"}).status, 2);
  EXPECT_FALSE(QDir(tmp.file("out")).exists());
}

} // namespace
} // namespace avbatch
