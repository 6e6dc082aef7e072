// How the music is laid out against a video, from the lengths alone: the
// same layout the job renders and the preview describes.

#include "media_ops/clip/bed_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace avbatch::clip {
namespace {

// A piece is a file index, a start and a cut point, both positions within the file: {1, 2, 5.0}
// plays 3 s of the second file. With lengths {6, 6} and a start of 2, the first plays give 4 + 4
// s, and 2 s from the beginning of file 0 complete the 10 s. A single looping file runs 0.1 s past
// the video, while a repeated sequence ends exactly with it.
TEST(BedLayout, PiecesRepeatsAndEndFollowTheLengths) {
  // Marks a piece that plays to its file's own end, with no cut.
  const std::optional<double> to_end = std::nullopt;
  const struct {
    const char *rule;
    std::vector<double> lengths;
    double video;
    BedRules rules;
    std::vector<BedPiece> once;
    bool repeat;
    double end;
  } cases[] = {
      {"one long file is cut at the video's end", {30}, 10, {}, {{0, 0, 10.0}}, false, 10},
      {"one short file loops past the end", {3}, 10, {}, {}, true, 10.1},
      {"several files that fill the video are cut in the last one needed",
       {4, 4, 4},
       10,
       {},
       {{0, 0, to_end}, {1, 0, to_end}, {2, 0, 2.0}},
       false,
       10},
      {"several files that fall short repeat as a whole, with no overhang",
       {2, 3},
       10,
       {},
       {},
       true,
       10},
      {"a start point shortens each first play, the rest from the beginning",
       {6, 6},
       10,
       {.start_sec = 2},
       {{0, 2, to_end}, {1, 2, to_end}, {0, 0, 2.0}},
       false,
       10},
      {"a start point that leaves too little fills up from the beginning",
       {60},
       50,
       {.start_sec = 20},
       {{0, 20, to_end}, {0, 0, 10.0}},
       false,
       50},
      {"a start point in a short file loops the rest",
       {3},
       10,
       {.start_sec = 1},
       {{0, 1, to_end}},
       true,
       10.1},
      {"a file shorter than the start point plays nothing first",
       {1, 6},
       3,
       {.start_sec = 2},
       {{1, 2, 5.0}},
       false,
       3},
  };
  for (const auto &c : cases) {
    const BedLayout layout = lay_out_bed(c.lengths, c.video, c.rules);
    EXPECT_EQ(layout.problem, BedProblem::None) << c.rule;
    EXPECT_EQ(layout.once, c.once) << c.rule;
    EXPECT_EQ(layout.then_repeat, c.repeat) << c.rule;
    EXPECT_DOUBLE_EQ(layout.end, c.end) << c.rule;
  }
}

// A fade-out as long as the video or longer is dropped, not shortened: 10 s and 12 s against a 10
// s video both give 0. Negative lengths count as no fade.
TEST(BedLayout, FadesAreMadeOnlyWhereTheVideoLeavesRoom) {
  const struct {
    double video, fade_out, fade_in;
    double want_out, want_in;
  } cases[] = {
      {10, 1.5, 2, 1.5, 2}, {10, 10, 0, 0, 0}, {10, 12, 0, 0, 0},
      {10, 0, -1, 0, 0},    {10, -2, 0, 0, 0},
  };
  for (const auto &c : cases) {
    const BedLayout layout =
        lay_out_bed({30}, c.video, {.fade_in_sec = c.fade_in, .fade_out_sec = c.fade_out});
    EXPECT_DOUBLE_EQ(layout.fade_out_sec, c.want_out) << c.fade_out;
    EXPECT_DOUBLE_EQ(layout.fade_in_sec, c.want_in) << c.fade_in;
  }
}

// Zero length is a problem only where the bed has to repeat, since no number of repeats would fill
// the video. One file and a sequence report it differently.
TEST(BedLayout, BedsThatCannotBeMadeSayWhy) {
  EXPECT_EQ(lay_out_bed({}, 10, {}).problem, BedProblem::NoFiles);
  EXPECT_EQ(lay_out_bed({0}, 10, {}).problem, BedProblem::SilentFile);
  EXPECT_EQ(lay_out_bed({0, 0}, 10, {}).problem, BedProblem::SilentSequence);
  // A silent file that need not loop is cut to nothing, as the job does.
  EXPECT_EQ(lay_out_bed({0, 4}, 3, {}).problem, BedProblem::None);
}

TEST(BedLayout, PassesCountTheRepeatsAfterTheFirstPlay) {
  EXPECT_EQ(lay_out_bed({3}, 10, {}).passes({3}), 4);     // 10.1 s of 3 s
  EXPECT_EQ(lay_out_bed({2.5}, 10, {}).passes({2.5}), 5); // 10.1 s needs a fifth
  // The first play covers 2 s, leaving 8.1 of the 10.1 s, which takes three passes of 3 s.
  EXPECT_EQ(lay_out_bed({3}, 10, {.start_sec = 1}).passes({3}), 3);
  // The file reaches the video's end in its first play, so nothing repeats.
  EXPECT_EQ(lay_out_bed({30}, 10, {}).passes({30}), 0);
}

} // namespace
} // namespace avbatch::clip
