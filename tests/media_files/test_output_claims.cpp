#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_files_support.h"
#include "test_support.h"

#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace avbatch {
namespace {

using test::CwdGuard;
using test::TempDir;
using test::touch;

TEST(OutputClaims, ComparesAbsoluteCleanedPaths) {
  TempDir tmp;
  CwdGuard cwd(tmp.path());
  OutputClaims claims;
  EXPECT_TRUE(claims.try_claim(MediaPath(tmp.file("out/a.mp4"))));
  EXPECT_FALSE(claims.try_claim(MediaPath("out/a.mp4")));
  EXPECT_TRUE(claims.is_claimed(MediaPath("out/x/../a.mp4")));
  // Letter case aside on every platform: many file systems ignore it.
  EXPECT_TRUE(claims.is_claimed(MediaPath("out/A.mp4")));
  EXPECT_FALSE(claims.is_claimed(MediaPath("out/b.mp4")));
  claims.release(MediaPath("./out/a.mp4"));
  EXPECT_FALSE(claims.is_claimed(MediaPath(tmp.file("out/a.mp4"))));

  EXPECT_TRUE(claims.try_claim(MediaPath("C:\\Out\\A.mp4", PathFlavour::Windows)));
  EXPECT_TRUE(claims.is_claimed(MediaPath("c:/out/a.MP4", PathFlavour::Windows)));
}

TEST(OutputClaims, AudioNameIsFreeOrReplaceableAndNumbersPastEveryOtherFile) {
  TempDir tmp;
  OutputClaims claims;
  const MediaPath p(tmp.file("Trip.mp3"));
  touch(p.text());               // the video's own earlier result: the plain name is still given
  touch(tmp.file("Trip_1.mp3")); // an unrelated file: never given
  const ReplaceableTest own = [&p](const MediaPath &c) { return c == p; };
  EXPECT_EQ(plan_out_audio_path(p, claims, DiskCheck::Look, own), p);
  EXPECT_EQ(plan_out_audio_path(p, claims, DiskCheck::Look, own),
            MediaPath(tmp.file("Trip_2.mp3")));
  claims.release(p);
  EXPECT_EQ(plan_out_audio_path(p, claims, DiskCheck::Look, own), p);
  // Someone else's file under the plain name: numbered on past it and past
  // the names the batch gave out.
  EXPECT_EQ(plan_out_audio_path(p, claims, DiskCheck::Look, {}), MediaPath(tmp.file("Trip_3.mp3")));
  // Song.mp3 and song.mp3 are one file where letter case is ignored.
  EXPECT_EQ(plan_out_audio_path(MediaPath(tmp.file("Song.mp3")), claims, DiskCheck::Look, {}),
            MediaPath(tmp.file("Song.mp3")));
  EXPECT_EQ(plan_out_audio_path(MediaPath(tmp.file("song.mp3")), claims, DiskCheck::Look, {}),
            MediaPath(tmp.file("song_1.mp3")));

  // Planned as if the folder were empty: only the batch's own names count.
  OutputClaims planned;
  EXPECT_EQ(plan_out_audio_path(p, planned, DiskCheck::AsIfEmpty, {}), p);
  EXPECT_EQ(plan_out_audio_path(p, planned, DiskCheck::AsIfEmpty, {}),
            MediaPath(tmp.file("Trip_1.mp3")));
}

TEST(OutputClaims, UniquePathTreatsClaimedNamesAsTaken) {
  TempDir tmp;
  OutputClaims claims;
  const MediaPath p(tmp.file("Talk.mp4"));
  EXPECT_EQ(first_free_path(p, &claims), p);
  EXPECT_EQ(first_free_path(p, &claims), MediaPath(tmp.file("Talk_1.mp4")));
  touch(tmp.file("Talk_2.mp4"));
  EXPECT_EQ(first_free_path(p, &claims), MediaPath(tmp.file("Talk_3.mp4")));
  EXPECT_TRUE(claims.is_claimed(MediaPath(tmp.file("Talk_3.mp4"))));
  EXPECT_FALSE(claims.is_claimed(MediaPath(tmp.file("Talk_2.mp4"))));
}

// Numbering goes on from the last number handed out for the same wanted
// name: the numbers passed over were taken then and a claimed name stays
// claimed, so they are not tried again (n same-named outputs cost n tries).
TEST(OutputClaims, NumberingGoesOnWhereItStoppedForTheSameName) {
  TempDir tmp;
  OutputClaims claims;
  const MediaPath p(tmp.file("Talk.mp4"));
  touch(tmp.file("Talk_1.mp4"));
  EXPECT_EQ(first_free_path(p, &claims), p);
  EXPECT_EQ(first_free_path(p, &claims), MediaPath(tmp.file("Talk_2.mp4")));
  // Talk_1.mp4 was passed over; gone from the disk now, it is still not
  // handed out: the numbering goes on.
  QFile::remove(tmp.file("Talk_1.mp4"));
  EXPECT_EQ(first_free_path(p, &claims), MediaPath(tmp.file("Talk_3.mp4")));
  // Another wanted name numbers on its own.
  EXPECT_EQ(first_free_path(MediaPath(tmp.file("Other.mp4")), &claims),
            MediaPath(tmp.file("Other.mp4")));
  EXPECT_EQ(first_free_path(MediaPath(tmp.file("Other.mp4")), &claims),
            MediaPath(tmp.file("Other_1.mp4")));
  // A name given back makes numbering start over.
  claims.release(MediaPath(tmp.file("Talk_2.mp4")));
  EXPECT_EQ(first_free_path(p, &claims), MediaPath(tmp.file("Talk_1.mp4")));

  // Extraction's names number on the same way (nothing there is its own).
  const MediaPath song(tmp.file("Song.mp3"));
  const auto claim_output_name = [](const MediaPath &plain, OutputClaims &c) {
    return plan_out_audio_path(plain, c, DiskCheck::Look, [](const MediaPath &) { return false; });
  };
  EXPECT_EQ(claim_output_name(song, claims), song);
  touch(tmp.file("Song_2.mp3"));
  EXPECT_EQ(claim_output_name(song, claims), MediaPath(tmp.file("Song_1.mp3")));
  EXPECT_EQ(claim_output_name(song, claims), MediaPath(tmp.file("Song_3.mp3")));
  QFile::remove(tmp.file("Song_2.mp3"));
  EXPECT_EQ(claim_output_name(song, claims), MediaPath(tmp.file("Song_4.mp3")));
}

// Jobs of one batch on several threads, all wanting one name: every job gets
// its own path.
TEST(OutputClaims, ConcurrentJobsNeverShareAnOutputPath) {
  TempDir tmp;
  const MediaPath src(touch(tmp.file("src/Talk.mov")));
  const MediaPath out(tmp.file("out"));
  OutputClaims claims;
  constexpr int threads = 8, per_thread = 40;
  std::mutex mutex;
  QList<MediaPath> videos, audios;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < per_thread; ++i) {
        const MediaPath v = plan_out_video_path(src, out, "_mute", ".mp4", claims);
        const MediaPath a =
            plan_out_audio_path(build_out_name(src, out, ".mp3"), claims, DiskCheck::Look, {});
        std::lock_guard lock(mutex);
        videos.append(v);
        audios.append(a);
      }
    });
  for (std::thread &w : workers)
    w.join();
  EXPECT_EQ(QSet<MediaPath>(videos.begin(), videos.end()).size(), threads * per_thread);
  EXPECT_EQ(QSet<MediaPath>(audios.begin(), audios.end()).size(), threads * per_thread);
  EXPECT_TRUE(videos.contains(out.joined("Talk.mp4")));
  EXPECT_TRUE(videos.contains(out.joined(QString("Talk_%1.mp4").arg(threads * per_thread - 1))));
  EXPECT_TRUE(audios.contains(out.joined("Talk.mp3")));
}

} // namespace
} // namespace avbatch
