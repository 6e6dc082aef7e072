#pragma once

#include "media_ops/clip/audio_clip.h"
#include "media_ops/clip/libav_ptr.h"

#include <QString>

#include <optional>
#include <vector>

namespace avbatch::clip::detail {

// What an iTunes-style "iTunSMPB" tag tells of a stream: the encoder's delay
// (priming samples before the sound), its padding after it, and how many
// samples the sound itself holds.
struct GaplessTag {
  long long priming = 0;
  long long padding = 0;
  long long samples = 0;
};

// The iTunSMPB tag of the stream or of its file, when there is one that
// makes sense.
std::optional<GaplessTag> gapless_tag(const AVFormatContext &format, const AVStream &stream);

// Decodes one audio stream of a file and resamples it on the fly to
// interleaved float at the asked rate and channel count, the channels in the
// order of `mask` (FFmpeg's channel mask) when it names that many, else in
// the default order for the count. Only that stream's packets are read; the
// demuxer is told to drop all others. Memory is a few frames' worth, however
// long the file.
//
// The stream gives the file's sound and nothing else, so that a loop of it
// joins without a gap: the encoder's delay at the start and its padding at
// the end are left out where the file tells them (skip-samples side data,
// which the decoder honours, a last packet shorter than the frame it
// decodes to, as an MP4 edit list makes it, or an iTunSMPB tag).
class FileStream final : public SampleStream {
public:
  FileStream(const QString &path, int stream_index, int sample_rate, int channels,
             std::uint64_t mask = 0);
  std::size_t read(float *out, std::size_t max_frames) override;

private:
  bool refill();
  void send(AVPacket &packet);
  // How many of the frame's samples lie within the end its packets state.
  long long sound_in(const AVFrame &frame) const;
  bool runs_past_packets(const AVFrame &frame) const;
  void release_held(bool last);
  // Resamples the frame's samples that are sound into buffer_; `last` for
  // the frame of the stream's last packet.
  void take(const AVFrame &frame, bool last);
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
  FramePtr held_; // a frame that may end the sound, until that is known
  bool holding_ = false;
  SwrPtr resampler_;
  ChannelLayout in_layout_;
  int in_format_ = -1;
  int in_rate_ = 0;

  AVRational time_base_;                 // of the stream's packets
  int64_t packets_end_ = AV_NOPTS_VALUE; // the latest end a packet states
  bool first_packet_ = true;
  std::optional<GaplessTag> tag_;
  long long priming_left_ = 0; // decoded samples still to drop at the start
  long long sound_left_ = -1;  // decoded samples still to keep; -1: all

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

// The same for a reader of the file's sound only: the probe reads no
// picture (decoding a few frames of a large picture costs far more than
// the rest of the probe), so the picture's parameters that only decoding
// tells (its pixel format) stay unknown. The streams come back undiscarded.
InputContextPtr open_sound_probed_input(const QString &path);

// The streams of a probed file the jobs take: the first video stream that is
// a picture (not cover art), and the audio track a player would choose or,
// with `track`, that audio stream (counted among the audio streams from 0).
// -1 for a stream the file does not have.
struct ChosenStreams {
  int audio = -1;
  int video = -1;
};
ChosenStreams chosen_streams(const AVFormatContext &format, std::optional<int> track);

} // namespace avbatch::clip::detail
