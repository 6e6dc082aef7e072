#pragma once

#include "media_ops/clip/audio_clip.h"
#include "media_ops/clip/libav_ptr.h"

#include <QString>

#include <vector>

namespace avbatch::clip::detail {

// Decodes one audio stream of a file and resamples it on the fly to
// interleaved float at the asked rate and channel count, the channels in the
// order of `mask` (FFmpeg's channel mask) when it names that many, else in
// the default order for the count. Only that stream's packets are read; the
// demuxer is told to drop all others. Memory is a few frames' worth, however
// long the file.
class FileStream final : public SampleStream {
public:
  FileStream(const QString &path, int stream_index, int sample_rate, int channels,
             std::uint64_t mask = 0);
  std::size_t read(float *out, std::size_t max_frames) override;

private:
  bool refill();
  void convert(const uint8_t **data, int frames);
  void configure_resampler(const AVFrame &frame);
  void note_error(int error);
  [[noreturn]] void fail_decoding(int error) const;

  QString path_;
  int stream_index_;
  int out_rate_;
  ChannelLayout out_layout_;

  InputContextPtr format_;
  CodecContextPtr decoder_;
  PacketPtr packet_;
  FramePtr frame_;
  SwrPtr resampler_;
  ChannelLayout in_layout_;
  int in_format_ = -1;
  int in_rate_ = 0;

  std::vector<float> buffer_;
  std::size_t buffered_ = 0; // frames in buffer_
  std::size_t taken_ = 0;    // frames of buffer_ already read

  bool input_ended_ = false;
  bool decoder_ended_ = false;
  long long frames_decoded_ = 0;
  int errors_ = 0;
  int last_error_ = 0;
};

// Opens path for reading and returns the context; throws ClipError.
InputContextPtr open_input(const QString &path);

// Reads enough of the file to know every stream's parameters (and lets the
// library estimate the lengths); throws ClipError naming path.
void find_stream_info(AVFormatContext &format, const QString &path);

// open_input followed by find_stream_info.
InputContextPtr open_probed_input(const QString &path);

} // namespace avbatch::clip::detail
