/*
 * Turns a libavfilter graph into a stream that is driven by its reader. read() hands out buffered
 * samples and, when there are none, asks the sink for a frame; if the graph lacks material, blocks
 * are read from the input streams and pushed into its sources, and the sink is asked again.
 * Building has a fixed order: sources and sink first, then the parsed description between them,
 * then configuration, and the input clips are opened last. The clip type holds only the recipe, so
 * each open() builds a graph of its own.
 */
#include "media_ops/clip/filter_graph.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/libav_ptr.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/dict.h>
}

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace avbatch::clip::detail {

namespace {

// Freeing the graph frees the filter contexts in it as well, which is why the sources and the sink
// are kept as plain pointers.
struct GraphFree {
  void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); }
};
// Frees the whole chain reached through next, so one handle on the head owns every entry.
struct InOutFree {
  void operator()(AVFilterInOut *io) const { avfilter_inout_free(&io); }
};
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphFree>;
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutFree>;

// Frames handed to the graph per input at a time.
constexpr int block_frames = 4096;

// The library's name for the default layout of that channel count, such as "stereo" for 2, as the
// filter arguments in build() need it.
QString layout_name(int channels) {
  ChannelLayout layout(channels);
  char text[64] = {};
  av_channel_layout_describe(layout.get(), text, sizeof text);
  return QString::fromLatin1(text);
}

class FilterStream final : public SampleStream {
public:
  FilterStream(const std::vector<ClipPtr> &inputs, const QString &graph, int rate, int channels,
               QString name, MetadataHandler on_metadata)
      : name_(std::move(name)), rate_(rate), channels_(channels),
        on_metadata_(std::move(on_metadata)) {
    silence_libav_logging();
    build(inputs, graph);
  }

  std::size_t read(float *out, std::size_t max_frames) override {
    for (;;) {
      // Counted in whole frames: with 2 channels, 10 floats pending and 4 taken, 3 frames are
      // ready.
      const std::size_t ready = (pending_.size() - taken_) / channels_;
      if (ready > 0) {
        const std::size_t n = std::min(ready, max_frames);
        std::copy_n(pending_.data() + taken_, n * channels_, out);
        taken_ += n * channels_;
        return n;
      }
      // Looked at only once the buffer is empty, so the last samples go out before the 0 that ends
      // the stream.
      if (ended_)
        return 0;
      pull_or_feed();
    }
  }

private:
  struct Input {
    AVFilterContext *source = nullptr; // owned by the graph
    std::unique_ptr<SampleStream> stream;
    // Frames fed so far, which is also the timestamp of the next block.
    int64_t position = 0;
    bool ended = false;
  };

  [[noreturn]] void fail(int error) const {
    throw ClipError(
        QStringLiteral("处理音频%1失败：%2").arg(quoted_path(name_), av_error_reason(error)));
  }
  void check(int result) const {
    if (result < 0)
      fail(result);
  }

  void build(const std::vector<ClipPtr> &clips, const QString &description) {
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
      throw std::bad_alloc();
    // The jobs of a batch already run side by side: one thread per graph.
    graph_->nb_threads = 1;

    const QString layout = layout_name(channels_);
    const QByteArray source_args = QStringLiteral("time_base=1/%1:sample_rate=%1:sample_fmt=flt:"
                                                  "channel_layout=%2")
                                       .arg(rate_)
                                       .arg(layout)
                                       .toLatin1();
    InOutPtr open_outputs;
    // Runs backwards because both the list and inputs_ grow at the front: with three clips, 2, 1,
    // 0 are added and the result reads in0, in1, in2. inputs_[i] must match clips[i] when the
    // streams are opened below.
    for (std::size_t i = clips.size(); i-- > 0;) {
      Input input;
      const QByteArray label = "in" + QByteArray::number(qulonglong(i));
      check(avfilter_graph_create_filter(&input.source, avfilter_get_by_name("abuffer"),
                                         label.constData(), source_args.constData(), nullptr,
                                         graph_.get()));
      InOutPtr entry(avfilter_inout_alloc());
      if (!entry)
        throw std::bad_alloc();
      entry->name = av_strdup(label.constData());
      entry->filter_ctx = input.source;
      entry->pad_idx = 0;
      // The old head is released into next first; otherwise the assignment below would free the
      // entries this one now points to.
      entry->next = open_outputs.release();
      open_outputs = std::move(entry);
      inputs_.insert(inputs_.begin(), std::move(input));
    }

    // The output is converted to what the reader asked for before the sink.
    AVFilterContext *format = nullptr;
    // Sample format flt is interleaved, which take() relies on when it reads all channels from the
    // first data plane.
    const QByteArray format_args =
        QStringLiteral("sample_fmts=flt:sample_rates=%1:channel_layouts=%2")
            .arg(rate_)
            .arg(layout)
            .toLatin1();
    check(avfilter_graph_create_filter(&format, avfilter_get_by_name("aformat"), "to_reader",
                                       format_args.constData(), nullptr, graph_.get()));
    check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                       nullptr, graph_.get()));
    check(avfilter_link(format, 0, sink_, 0));
    // The lists are named from the side of the filters made here: the sources have open outputs
    // that feed [in0], [in1] and so on, while the aformat filter has the open input that [out] is
    // linked to.
    InOutPtr open_input(avfilter_inout_alloc());
    if (!open_input)
      throw std::bad_alloc();
    open_input->name = av_strdup("out");
    open_input->filter_ctx = format;
    open_input->pad_idx = 0;

    // The parser rewrites both pointers to whatever stays unlinked, so ownership is given up for
    // the call and taken back before check() can throw.
    AVFilterInOut *in_list = open_input.release();
    AVFilterInOut *out_list = open_outputs.release();
    const int parsed = avfilter_graph_parse_ptr(graph_.get(), description.toUtf8().constData(),
                                                &in_list, &out_list, nullptr);
    InOutPtr left_in(in_list), left_out(out_list);
    check(parsed);
    check(avfilter_graph_config(graph_.get(), nullptr));

    // The sources are opened only once the graph stands, so that a graph
    // that cannot be built opens no file.
    for (std::size_t i = 0; i < clips.size(); ++i)
      inputs_[i].stream = clips[i]->open(rate_, channels_);
  }

  // One step of the loop in read(): it ends the stream, feeds the inputs or buffers one output
  // frame, and may well yield no samples.
  void pull_or_feed() {
    const int got = av_buffersink_get_frame(sink_, frame_.get());
    if (got == AVERROR_EOF) {
      ended_ = true;
      // A graph can finish before its inputs do, so streams still open are closed here.
      release_inputs();
      return;
    }
    if (got == AVERROR(EAGAIN)) {
      if (!feed()) // every input has ended and the graph wants more: it has nothing left
        ended_ = true;
      return;
    }
    // End and EAGAIN are negative too but no failures, so they have to be handled before this
    // check.
    check(got);
    take(*frame_);
    av_frame_unref(frame_.get());
  }

  void take(const AVFrame &frame) {
    if (on_metadata_ && frame.metadata) {
      FrameMetadata entries;
      const AVDictionaryEntry *e = nullptr;
      while ((e = av_dict_get(frame.metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
        entries.emplace(e->key, e->value);
      on_metadata_(entries);
    }
    // read() gets here only when all is taken, so this empties the buffer and pending_ holds one
    // graph frame at a time.
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(taken_));
    taken_ = 0;
    const auto *samples = reinterpret_cast<const float *>(frame.data[0]);
    pending_.insert(pending_.end(), samples,
                    samples + std::size_t(frame.nb_samples) * std::size_t(channels_));
  }

  // Hands a block to every input the graph asked for (to all of them when it
  // named none); false when no input was left to feed.
  bool feed() {
    bool asked = false;
    // A failed request means the graph wanted a frame from that source and found none queued. If
    // only in0 has one, only in0 is read, and blocks do not pile up in in1.
    for (const Input &input : inputs_)
      asked = asked || (!input.ended && av_buffersrc_get_nb_failed_requests(input.source) > 0);
    bool fed = false;
    for (Input &input : inputs_) {
      if (input.ended || (asked && av_buffersrc_get_nb_failed_requests(input.source) == 0))
        continue;
      feed_one(input);
      // An input that has just ended counts as well: learning of the end may let the graph release
      // what it held back.
      fed = true;
    }
    return fed;
  }

  void feed_one(Input &input) {
    FramePtr block = make_frame();
    // Sample count, format and layout must be set before av_frame_get_buffer, which sizes the
    // buffer from them.
    block->nb_samples = block_frames;
    block->format = AV_SAMPLE_FMT_FLT;
    block->sample_rate = rate_;
    check(av_channel_layout_copy(&block->ch_layout, ChannelLayout(channels_).get()));
    check(av_frame_get_buffer(block.get(), 0));
    const std::size_t n = read_fully(*input.stream, reinterpret_cast<float *>(block->data[0]),
                                     block_frames, channels_);
    if (n == 0) {
      input.ended = true;
      input.stream.reset(); // its files are released as soon as it ends
      // A null frame tells the source that no more will come.
      check(av_buffersrc_add_frame_flags(input.source, nullptr, 0));
      return;
    }
    // The last block may be short, say 1000 of 4096 frames. Timestamps count samples because the
    // source's time base is 1/rate, so full blocks start at 0, 4096, 8192.
    block->nb_samples = int(n);
    block->pts = input.position;
    input.position += int64_t(n);
    // Without a keep-reference flag the source takes over the block's buffer, hence a new frame
    // for every block.
    check(av_buffersrc_add_frame_flags(input.source, block.get(), 0));
  }

  void release_inputs() {
    for (Input &input : inputs_)
      input.stream.reset();
  }

  QString name_;
  int rate_;
  int channels_;
  MetadataHandler on_metadata_;
  GraphPtr graph_;
  std::vector<Input> inputs_; // declared after graph_: streams close before the graph goes
  AVFilterContext *sink_ = nullptr;
  FramePtr frame_ = make_frame();
  std::vector<float> pending_; // interleaved output not yet read
  std::size_t taken_ = 0;      // floats of pending_ already read
  bool ended_ = false;
};

class FilteredClip final : public AudioClip {
public:
  FilteredClip(std::vector<ClipPtr> inputs, QString graph, double duration)
      : inputs_(std::move(inputs)), graph_(std::move(graph)), duration_(duration) {}
  // The figure given by the caller; the graph's real output is not measured against it.
  double duration() const override { return duration_; }
  int channels() const override {
    // A mono and a stereo input give 2, so the stereo one is not narrowed by default.
    int most = 0;
    for (const auto &c : inputs_)
      most = std::max(most, c->channels());
    return most;
  }
  int sample_rate() const override {
    int most = 0;
    for (const auto &c : inputs_)
      most = std::max(most, c->sample_rate());
    return most;
  }
  QString name() const override {
    QStringList names;
    for (const auto &c : inputs_)
      names << c->name();
    // A file used for several inputs is named once, at its first place.
    names.removeDuplicates();
    return names.join(QStringLiteral("、"));
  }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    return open_filtered(inputs_, graph_, rate, channels, name());
  }

private:
  std::vector<ClipPtr> inputs_;
  QString graph_;
  double duration_;
};

} // namespace

std::unique_ptr<SampleStream> open_filtered(const std::vector<ClipPtr> &inputs,
                                            const QString &graph, int sample_rate, int channels,
                                            const QString &name, MetadataHandler on_metadata) {
  // The constructor builds the graph and opens the inputs, so a faulty description throws here and
  // not at the first read.
  return std::make_unique<FilterStream>(inputs, graph, sample_rate, channels, name,
                                        std::move(on_metadata));
}

ClipPtr filtered(std::vector<ClipPtr> inputs, QString graph, double duration) {
  if (inputs.empty())
    throw ClipError(QStringLiteral("没有可用的音频。"));
  // Checked up front because the clip's methods use each input without testing it.
  for (const auto &c : inputs)
    if (!c)
      throw ClipError(QStringLiteral("没有可用的音频。"));
  return std::make_shared<FilteredClip>(std::move(inputs), std::move(graph), duration);
}

QString filter_number(double value) {
  // Rounded to six decimals: 0.5 becomes "0.500000", and 0.0000001 becomes "0.000000".
  return QString::number(value, 'f', 6);
}

} // namespace avbatch::clip::detail
