#pragma once

// Owning handles for the libav objects the clip layer uses: each one is a
// std::unique_ptr whose deleter is the library's own free function, so no
// error path frees anything by hand.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <QString>

#include <memory>

namespace avbatch::clip::detail {

struct InputContextFree {
  void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct OutputContextFree {
  void operator()(AVFormatContext *c) const {
    if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
      avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct CodecContextFree {
  void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct DictionaryFree {
  void operator()(AVDictionary *d) const { av_dict_free(&d); }
};
struct SwrFree {
  void operator()(SwrContext *s) const { swr_free(&s); }
};

using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextFree>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryFree>;

// An AVChannelLayout value that releases what a custom layout allocates.
class ChannelLayout {
public:
  ChannelLayout() = default;
  explicit ChannelLayout(int channels) { av_channel_layout_default(&layout_, channels); }
  // The layout of `mask` when it names `channels` speakers, else the
  // default one for that count.
  ChannelLayout(int channels, uint64_t mask) {
    if (mask == 0 || av_channel_layout_from_mask(&layout_, mask) < 0 ||
        layout_.nb_channels != channels) {
      av_channel_layout_uninit(&layout_);
      av_channel_layout_default(&layout_, channels);
    }
  }
  ChannelLayout(const ChannelLayout &) = delete;
  ChannelLayout &operator=(const ChannelLayout &) = delete;
  ~ChannelLayout() { av_channel_layout_uninit(&layout_); }

  // Copies other. With usable set, a layout whose order is unknown becomes
  // the default one for its channel count, which the resampler can work with.
  void assign(const AVChannelLayout &other, bool usable = false) {
    av_channel_layout_uninit(&layout_);
    if ((usable && other.order == AV_CHANNEL_ORDER_UNSPEC) ||
        av_channel_layout_copy(&layout_, &other) < 0)
      av_channel_layout_default(&layout_, other.nb_channels);
  }
  const AVChannelLayout *get() const { return &layout_; }
  AVChannelLayout *get() { return &layout_; } // for calls declared without const
  int channels() const { return layout_.nb_channels; }
  bool operator==(const AVChannelLayout &other) const {
    return av_channel_layout_compare(&layout_, &other) == 0;
  }

private:
  AVChannelLayout layout_{};
};

FramePtr make_frame();
PacketPtr make_packet();

// The interrupt callback every context of the layer carries: it ends the
// library's work once end_media_reads has been called.
AVIOInterruptCB media_interrupt();
// Whether end_media_reads has been called.
bool media_reads_ended();

// Keeps FFmpeg's libraries from printing anything to the console.
void silence_libav_logging();

// The URL under which libavformat opens a local file: the "file:" prefix
// keeps a name such as "a:b.mp4" from being read as a protocol.
QByteArray file_url(const QString &path);

// The options every media file is opened with: the local file protocol only
// ("protocol_whitelist"), and with `reading` set the demuxers of the accepted
// extensions only ("format_whitelist", see media_demuxers), so that no file
// makes the library open another one.
// With `path`, the demuxers are those that file is read with (demuxers_for).
DictionaryPtr media_open_options(bool reading = true, const QString &path = {});

// Opens the file that output context `format` writes, at `url`, with the
// options every media file is opened with and the read interrupt that ends
// it with the program (media_interrupt); a format that writes no file of
// its own needs none. The library's error code, or 0.
int open_output_file(AVFormatContext &format, const QByteArray &url);

} // namespace avbatch::clip::detail
