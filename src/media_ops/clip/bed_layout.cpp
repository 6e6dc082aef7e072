#include "media_ops/clip/bed_layout.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/mixing.h"

#include <cmath>
#include <numeric>

namespace avbatch::clip {

namespace {

// The layout without a start point for `duration` seconds, its pieces
// appended to `layout.once` and its end counted from `offset` seconds.
void lay_out_plain(BedLayout &layout, const std::vector<double> &lengths, double duration,
                   double offset) {
  if (lengths.size() == 1) {
    if (lengths.front() < duration) {
      if (!(lengths.front() > 0))
        layout.problem = BedProblem::SilentFile;
      layout.then_repeat = true;
      layout.end = offset + duration + SINGLE_FILE_OVERHANG;
    } else {
      layout.once.push_back({0, 0, duration});
      layout.end = offset + duration;
    }
    return;
  }
  const double total = std::accumulate(lengths.begin(), lengths.end(), 0.0);
  layout.end = offset + duration;
  if (total < duration) {
    // Repeating a sequence that lasts no time would never reach the end.
    if (!(total > 0))
      layout.problem = BedProblem::SilentSequence;
    layout.then_repeat = true;
    return;
  }
  double played = 0;
  for (std::size_t i = 0; i < lengths.size() && played < duration; ++i) {
    if (played + lengths[i] > duration)
      layout.once.push_back({i, 0, duration - played});
    else
      layout.once.push_back({i, 0, std::nullopt});
    played += lengths[i];
  }
}

double piece_seconds(const BedPiece &piece, const std::vector<double> &lengths) {
  const double to = piece.to.value_or(lengths.at(piece.file));
  return std::max(0.0, to - piece.from);
}

} // namespace

double BedLayout::once_seconds(const std::vector<double> &lengths) const {
  double s = 0;
  for (const BedPiece &piece : once)
    s += piece_seconds(piece, lengths);
  return s;
}

long long BedLayout::passes(const std::vector<double> &lengths) const {
  if (!then_repeat)
    return 0;
  const double pass = std::accumulate(lengths.begin(), lengths.end(), 0.0);
  if (!(pass > 0))
    return 0;
  return static_cast<long long>(std::ceil((end - once_seconds(lengths)) / pass - 1e-9));
}

BedLayout lay_out_bed(const std::vector<double> &lengths, double duration, const BedRules &rules) {
  BedLayout layout;
  if (lengths.empty()) {
    layout.problem = BedProblem::NoFiles;
    return layout;
  }
  if (rules.fade_in_sec > 0 && std::isfinite(rules.fade_in_sec))
    layout.fade_in_sec = rules.fade_in_sec;
  // The fade-out is made only where the video leaves room for it.
  if (rules.fade_out_sec > 0 && duration > rules.fade_out_sec)
    layout.fade_out_sec = rules.fade_out_sec;

  double first_play = 0;
  if (rules.start_sec > 0) {
    for (double length : lengths)
      first_play += std::max(0.0, length - rules.start_sec);
  }
  if (!(first_play > 0)) {
    // No start point, or one past the end of every file: the plain bed.
    lay_out_plain(layout, lengths, duration, 0);
    return layout;
  }
  layout.start_sec = rules.start_sec;
  double played = 0;
  for (std::size_t i = 0; i < lengths.size() && played < duration; ++i) {
    const double late = std::max(0.0, lengths[i] - rules.start_sec);
    if (!(late > 0))
      continue;
    if (played + late > duration)
      layout.once.push_back({i, rules.start_sec, rules.start_sec + (duration - played)});
    else
      layout.once.push_back({i, rules.start_sec, std::nullopt});
    played += late;
  }
  if (first_play >= duration) {
    layout.end = duration;
    return layout;
  }
  // The rest starts the files again from their beginnings, by the rules of
  // the plain bed for the time that is left.
  lay_out_plain(layout, lengths, duration - first_play, first_play);
  return layout;
}

ClipPtr render_bed(const BedLayout &layout, const std::vector<ClipPtr> &files) {
  switch (layout.problem) {
  case BedProblem::None:
    break;
  case BedProblem::NoFiles:
    throw ClipError(QStringLiteral("未选择音频文件。"));
  case BedProblem::SilentFile:
    // loop() says which file it is.
    loop(files.at(0), layout.end);
    break;
  case BedProblem::SilentSequence:
    throw ClipError(QStringLiteral("所选音频的总时长为零，无法循环铺满视频时长。"));
  }
  std::vector<ClipPtr> parts;
  double played = 0;
  for (const BedPiece &piece : layout.once) {
    ClipPtr part = start_at(files.at(piece.file), piece.from);
    if (piece.to)
      part = cut(part, *piece.to - piece.from);
    played += part->duration();
    parts.push_back(std::move(part));
  }
  if (layout.then_repeat) {
    // The sequence again and again, the last pass cut at the end: one clip
    // however many passes, and each pass runs to the files' real end.
    const ClipPtr pass = files.size() == 1 ? files.front() : join(files);
    parts.push_back(loop(pass, layout.end - played));
  }
  ClipPtr bed = parts.size() == 1 ? parts.front() : join(std::move(parts));
  bed = fade_in(bed, layout.fade_in_sec);
  return fade_out(bed, layout.fade_out_sec);
}

} // namespace avbatch::clip
