#pragma once

// Sound processing by libavfilter, in process: a clip whose samples are the
// output of a filter graph fed with the samples of other clips. The edits
// that change levels, mix, duck, fade in and limit are made of it.

#include "media_ops/clip/audio_clip.h"

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace avbatch::clip::detail {

// The metadata a graph attached to one frame of its output (libavfilter's
// "lavfi.*" entries, for example the loudness the ebur128 filter measured).
using FrameMetadata = std::map<std::string, std::string>;
using MetadataHandler = std::function<void(const FrameMetadata &)>;

// A stream that reads each input clip at the rate and channel count it is
// opened with, feeds them to the graph described by `graph` (libavfilter's
// own syntax; the inputs are labelled [in0], [in1], ... and the output
// [out]) and gives the graph's output at that same rate and channel count.
// Inputs are read a block at a time as the graph asks for them, so memory
// stays a few blocks however long the clips. `on_metadata`, when set, sees
// the metadata of every output frame that carries some. Throws ClipError
// naming `name` when the graph cannot be built or fails while running.
std::unique_ptr<SampleStream> open_filtered(const std::vector<ClipPtr> &inputs,
                                            const QString &graph, int sample_rate, int channels,
                                            const QString &name, MetadataHandler on_metadata = {});

// A clip whose every open() is open_filtered() of `inputs` through `graph`.
// It states `duration` seconds, the highest channel count and sample rate
// of its inputs, and their names.
ClipPtr filtered(std::vector<ClipPtr> inputs, QString graph, double duration);

// A number as a filter option takes it: plain decimal, never a locale's
// comma or an exponent.
QString filter_number(double value);

} // namespace avbatch::clip::detail
