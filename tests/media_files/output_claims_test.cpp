#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_files_test_util.h"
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
  EXPECT_EQ(_unique_path(p, &claims), p);
  EXPECT_EQ(_unique_path(p, &claims), MediaPath(tmp.file("Talk_1.mp4")));
  touch(tmp.file("Talk_2.mp4"));
  EXPECT_EQ(_unique_path(p, &claims), MediaPath(tmp.file("Talk_3.mp4")));
  EXPECT_TRUE(claims.is_claimed(MediaPath(tmp.file("Talk_3.mp4"))));
  EXPECT_FALSE(claims.is_claimed(MediaPath(tmp.file("Talk_2.mp4"))));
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
        const MediaPath v = build_out_video_path(src, out, "_mute", ".mp4", &claims);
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
