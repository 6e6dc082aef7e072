#include "media_ops/clip/media_file.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/file_stream.h"
#include "media_ops/clip/libav_ptr.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace avbatch::clip {

using namespace detail;

ChosenStreams detail::chosen_streams(const AVFormatContext &format, std::optional<int> track) {
  ChosenStreams chosen;
  int first_audio = -1;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVMediaType type = format.streams[i]->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO && first_audio < 0)
      first_audio = int(i);
    if (type == AVMEDIA_TYPE_VIDEO && chosen.video < 0 &&
        !(format.streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
      chosen.video = int(i);
  }
  if (track) {
    int seen = 0;
    for (unsigned i = 0; i < format.nb_streams; ++i)
      if (format.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && seen++ == *track) {
        chosen.audio = int(i);
        break;
      }
    return chosen;
  }
  // The track flagged default, as players and the ffmpeg tool choose it;
  // av_find_best_stream passes over tracks whose parameters are unknown,
  // and such a track still counts when it is the only one.
  const int best = av_find_best_stream(const_cast<AVFormatContext *>(&format), AVMEDIA_TYPE_AUDIO,
                                       -1, chosen.video, nullptr, 0);
  chosen.audio = best >= 0 ? best : first_audio;
  return chosen;
}

namespace {

// Packets that end this close to the stated end are taken to reach it.
constexpr double end_tolerance = 0.2;
// How far before the stated end the look at a file's end starts reading.
constexpr double tail_seconds = 2.0;

// Whether the library only guessed the lengths from the bitrate (a VBR MP3
// without a Xing header, an ADTS .aac, ...); such a guess can be off by far.
bool estimated(const AVFormatContext &format) {
  return format.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

// Seconds of a stream or file as stated, or a negative value when unknown.
double stream_seconds(const AVStream &stream) {
  if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0)
    return -1;
  return stream.duration * av_q2d(stream.time_base);
}

double format_seconds(const AVFormatContext &format) {
  if (format.duration == AV_NOPTS_VALUE || format.duration <= 0)
    return -1;
  return double(format.duration) / AV_TIME_BASE;
}

// Where a stream starts, in its own time base.
int64_t stream_start(const AVFormatContext &format, const AVStream &stream) {
  if (stream.start_time != AV_NOPTS_VALUE)
    return stream.start_time;
  if (format.start_time != AV_NOPTS_VALUE)
    return av_rescale_q(format.start_time, AV_TIME_BASE_Q, stream.time_base);
  return 0;
}

// What the packets of one stream cover, gathered without decoding them.
class PacketSpan {
public:
  explicit PacketSpan(const AVStream &stream)
      : time_base_(stream.time_base), start_(stream.start_time) {
    // A picture packet that states no duration lasts one frame.
    AVRational rate = stream.avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
      rate = stream.r_frame_rate;
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0)
      frame_ = std::max<int64_t>(0, av_rescale_q(1, av_inv_q(rate), time_base_));
  }

  // Decodes the packets as well, so that the end is where the samples end:
  // the decoder drops the encoder's padding that side data marks at the
  // end (an MP3's LAME header) from a packet that still states its whole
  // length. Without a decoder for the stream, the packets tell the end.
  void decode(const AVStream &stream) {
    const AVCodec *codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
      return;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0)
      return;
    decoder->pkt_timebase = stream.time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
      return;
    decoder_ = std::move(decoder);
    frame_data_ = make_frame();
  }

  void add(const AVPacket &packet) {
    if (decoder_) {
      avcodec_send_packet(decoder_.get(), &packet);
      drain();
    }
    const int64_t duration = packet.duration > 0 ? packet.duration : frame_;
    summed_ += duration;
    if (packet.pts == AV_NOPTS_VALUE)
      return;
    first_ = first_ == AV_NOPTS_VALUE ? packet.pts : std::min(first_, packet.pts);
    if (end_ == AV_NOPTS_VALUE || packet.pts + duration >= end_) {
      end_ = packet.pts + duration;
      end_stated_ = duration > 0;
    }
  }

  // Whether the packet that ends the stream stated its own duration, so
  // that the end is exact rather than the start of the last packet.
  bool end_stated() const { return end_stated_; }

  // Seconds from `start` to the end of the latest packet; negative when no
  // packet carried a time.
  double end_after(int64_t start) {
    if (decoder_) {
      avcodec_send_packet(decoder_.get(), nullptr);
      drain();
      decoder_.reset();
    }
    if (end_ == AV_NOPTS_VALUE)
      return -1;
    // A frame may also run past its packets' end: the padding of an MP4
    // track's last frame, which the reader leaves out too.
    const int64_t end = decoded_end_ == AV_NOPTS_VALUE ? end_ : std::min(end_, decoded_end_);
    return (end - start) * av_q2d(time_base_);
  }
  // Seconds the packets play: from the stream's start (which leaves out the
  // encoder's delay that the decoder skips, where the file tells it) to the
  // end of the latest packet. When they carry no times, the sum of their
  // durations, or with `timed` set a negative value: the durations of
  // untimed pictures (a raw H.264 stream) are only the library's guess.
  double length(bool timed) const {
    if (end_ == AV_NOPTS_VALUE)
      return timed ? -1 : summed_ * av_q2d(time_base_);
    const int64_t from = start_ != AV_NOPTS_VALUE ? std::max(start_, first_) : first_;
    return std::max<int64_t>(0, end_ - from) * av_q2d(time_base_);
  }

private:
  void drain() {
    while (avcodec_receive_frame(decoder_.get(), frame_data_.get()) == 0) {
      const AVFrame &frame = *frame_data_;
      if (frame.pts != AV_NOPTS_VALUE && frame.sample_rate > 0) {
        const int64_t end = frame.pts + av_rescale_q(frame.nb_samples,
                                                     AVRational{1, frame.sample_rate}, time_base_);
        decoded_end_ = decoded_end_ == AV_NOPTS_VALUE ? end : std::max(decoded_end_, end);
      }
      av_frame_unref(frame_data_.get());
    }
  }

  AVRational time_base_;
  int64_t start_;
  CodecContextPtr decoder_;
  FramePtr frame_data_;
  int64_t decoded_end_ = AV_NOPTS_VALUE;
  int64_t frame_ = 0;
  int64_t first_ = AV_NOPTS_VALUE, end_ = AV_NOPTS_VALUE, summed_ = 0;
  bool end_stated_ = false;
};

// Adds every packet of stream `index` from the current position to the end
// of the data (or the first damaged spot) to `span`. Only that stream is
// read; the demuxer drops the others.
void read_packets(AVFormatContext &format, int index, PacketSpan &span) {
  for (unsigned i = 0; i < format.nb_streams; ++i)
    format.streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  PacketPtr packet = make_packet();
  int result;
  while ((result = av_read_frame(&format, packet.get())) >= 0) {
    if (packet->stream_index == index)
      span.add(*packet);
    av_packet_unref(packet.get());
  }
  // The end of the data, or damage, ends the count; the program's end ends
  // the whole read.
  if (result == AVERROR_EXIT)
    throw ClipError(QStringLiteral("读取媒体文件失败：%1").arg(av_error_reason(result)));
}

// A stream's length counted from its packets, from the start of the file
// (see PacketSpan::length for `timed`). Demuxing only: cheap even for a long
// file, but it reads all of it.
double counted_seconds(AVFormatContext &format, int index, bool timed = false) {
  PacketSpan span(*format.streams[index]);
  read_packets(format, index, span);
  return span.length(timed);
}

// Where the stream's packets end, in seconds from its start, read from a
// little before `stated` to the end of the file: a seek and a few packets.
// Negative when the seek fails or finds nothing there, as in a file cut off
// before that point. `exact` tells whether the last packet stated its
// duration.
double end_near(AVFormatContext &format, int index, double stated, bool &exact) {
  const AVStream &stream = *format.streams[index];
  const int64_t start = stream_start(format, stream);
  if (stated > tail_seconds) {
    const auto target =
        start + int64_t(std::floor((stated - tail_seconds) / av_q2d(stream.time_base)));
    if (av_seek_frame(&format, index, target, AVSEEK_FLAG_BACKWARD) < 0)
      return -1;
  }
  PacketSpan span(stream);
  if (stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
    span.decode(stream);
  read_packets(format, index, span);
  exact = span.end_stated();
  return span.end_after(start);
}

// The true length in seconds of stream `index` of the file at `path`, whose
// context `format` has been probed and not yet read from:
// - what the header states, when it states it exactly and the data reaches
//   that far (a look at the file's end, not a full read);
// - otherwise the span of the stream's packets, counted by demuxing the file
//   (no decoding): when the library only estimated the length, when neither
//   the stream nor the file states one, or when the data ends early.
// `timed` as for PacketSpan::length; negative only then.
double true_seconds(const QString &path, AVFormatContext &format, int index, bool timed = false) {
  const AVStream &stream = *format.streams[index];
  const double own = stream_seconds(stream);
  const double stated = own >= 0 ? own : format_seconds(format);
  if (stated < 0 || estimated(format))
    return counted_seconds(format, index, timed);
  bool exact = false;
  const double end = end_near(format, index, stated, exact);
  // A sound's packets end exactly where its samples do, the encoder's delay
  // and padding left out (which the length an MP3's Xing header or an Ogg
  // file states still holds).
  const bool sound = stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  if (end >= stated - end_tolerance)
    // A length of the whole file stands for the longest stream; this one's
    // own end is where its packets end. A stream's own length holds unless
    // its data clearly runs past it.
    return own < 0 || end > stated + end_tolerance || (sound && exact) ? end : stated;
  // The data ends before the stated end: count from the start again.
  InputContextPtr again = open_probed_input(path);
  if (unsigned(index) >= again->nb_streams)
    return std::max(end, 0.0);
  const double counted = counted_seconds(*again, index, timed);
  return counted >= 0 ? counted : stated; // packets without times tell nothing
}

// The true length of the sound of stream `index` (see true_seconds), no
// longer than an iTunSMPB tag says the sound is: an AAC track without an
// edit list states and holds the encoder's padding too.
double sound_seconds(const QString &path, AVFormatContext &format, int index) {
  const AVStream &stream = *format.streams[index];
  const std::optional<GaplessTag> tag = gapless_tag(format, stream);
  const double seconds = true_seconds(path, format, index);
  if (!tag)
    return seconds;
  return std::min(seconds, double(tag->samples) / stream.codecpar->sample_rate);
}

struct Probed {
  InputContextPtr format;
  int audio = -1; // the audio track a player would choose
  int video = -1; // the first video stream that is a picture, not cover art
};

// With `track`, that audio stream (none when the file has fewer) in place
// of the one a player would choose.
Probed probe(const QString &path, std::optional<int> track = std::nullopt) {
  Probed probed{open_probed_input(path)};
  const ChosenStreams chosen = chosen_streams(*probed.format, track);
  probed.audio = chosen.audio;
  probed.video = chosen.video;
  return probed;
}

class FileClip final : public AudioClip {
public:
  // `length` is the true length when it is already known; otherwise it is
  // found when first asked for, from `stated` when the file cannot be read
  // again.
  FileClip(QString path, int stream_index, int channels, std::uint64_t mask, int sample_rate,
           double stated, std::optional<double> length)
      : path_(std::move(path)), stream_index_(stream_index), channels_(channels), mask_(mask),
        sample_rate_(sample_rate), stated_(stated), length_(length) {}

  double duration() const override {
    std::call_once(measured_, [this] {
      if (!length_)
        length_ = measure();
    });
    return *length_;
  }
  int channels() const override { return channels_; }
  int sample_rate() const override { return sample_rate_; }
  std::uint64_t channel_mask() const override { return mask_; }
  QString name() const override { return path_; }
  std::unique_ptr<SampleStream> open(int sample_rate, int channels) const override {
    return std::make_unique<FileStream>(path_, stream_index_, sample_rate, channels,
                                        channels == channels_ ? mask_ : 0);
  }

private:
  double measure() const {
    try {
      InputContextPtr format = open_probed_input(path_);
      if (unsigned(stream_index_) < format->nb_streams)
        return sound_seconds(path_, *format, stream_index_);
    } catch (const ClipError &) {
      // Reading the clip will say what is wrong with the file.
    }
    return std::max(stated_, 0.0);
  }

  QString path_;
  int stream_index_;
  int channels_;
  std::uint64_t mask_;
  int sample_rate_;
  double stated_;
  mutable std::once_flag measured_;
  mutable std::optional<double> length_;
};

// The clip of the chosen audio track. With `measure` set its true length is
// found at once, from the probed context; otherwise only when asked for.
ClipPtr audio_clip(const QString &path, Probed &probed, bool measure) {
  AVFormatContext &format = *probed.format;
  const AVStream &stream = *format.streams[probed.audio];
  const double own = stream_seconds(stream);
  const double stated = own >= 0 ? own : format_seconds(format);
  std::optional<double> length;
  if (measure)
    length = sound_seconds(path, format, probed.audio);
  const AVCodecParameters &par = *stream.codecpar;
  const int channels = par.ch_layout.nb_channels > 0 ? par.ch_layout.nb_channels : 2;
  const std::uint64_t mask =
      par.ch_layout.order == AV_CHANNEL_ORDER_NATIVE && par.ch_layout.nb_channels == channels
          ? par.ch_layout.u.mask
          : 0;
  const int rate = par.sample_rate > 0 ? par.sample_rate : 44100;
  return std::make_shared<FileClip>(path, probed.audio, channels, mask, rate, stated, length);
}

// The length of the picture of stream `video`, found as for a sound (see
// true_seconds): the stream's own length, else the file's, when the data
// reaches it (a video whose sound runs on past its picture is as long as its
// picture); counted from the times of the picture's packets when the file
// states none (a WebM written as it was recorded), when the library only
// guessed it from the bitrate, or when the data stops short of it (a
// recording cut off, whose header still tells the planned length). Negative
// when the file states none and the packets carry no times.
double picture_seconds(const QString &path, AVFormatContext &format, int video) {
  return true_seconds(path, format, video, true);
}

} // namespace

VideoClip open_video(const QString &path, std::optional<int> track) {
  Probed probed = probe(path, track);
  if (probed.audio < 0 && probed.video < 0)
    throw ClipError(
        QStringLiteral("无法打开媒体文件%1：文件中没有音频或视频流。").arg(quoted_path(path)));
  // Read before any packet is: reading may refine a stream's parameters.
  VideoInfo picture = video_info_of(*probed.format);
  // A file of sound alone lasts as long as its sound; the sound of a video
  // is measured only if someone asks for its length.
  ClipPtr audio = probed.audio >= 0 ? audio_clip(path, probed, probed.video < 0) : nullptr;
  double seconds = probed.video >= 0 ? picture_seconds(path, *probed.format, probed.video) : -1;
  if (seconds < 0 && audio)
    seconds = audio->duration();
  std::optional<double> duration;
  if (seconds >= 0)
    duration = seconds;
  return VideoClip(path, duration, std::move(audio), std::move(picture));
}

ClipPtr open_audio(const QString &path) {
  Probed probed = probe(path);
  if (probed.audio < 0)
    throw ClipError(QStringLiteral("无法打开音频文件%1：文件中没有音轨。").arg(quoted_path(path)));
  return audio_clip(path, probed, true);
}

std::vector<SoundTrack> sound_tracks(const QString &path) {
  Probed probed = probe(path);
  std::vector<SoundTrack> tracks;
  for (unsigned i = 0; i < probed.format->nb_streams; ++i) {
    const AVStream &stream = *probed.format->streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      continue;
    probed.audio = int(i);
    tracks.push_back({audio_clip(path, probed, false), stream.codecpar->bit_rate});
  }
  return tracks;
}

StreamLengths measure_streams(const QString &path, std::optional<int> track) {
  Probed probed = probe(path, track);
  StreamLengths lengths;
  if (probed.video >= 0)
    lengths.picture = true_seconds(path, *probed.format, probed.video);
  if (probed.audio >= 0) {
    // The measure of the picture has read from the context already.
    InputContextPtr format = probed.video >= 0 ? open_probed_input(path) : std::move(probed.format);
    if (unsigned(probed.audio) < format->nb_streams)
      lengths.sound = sound_seconds(path, *format, probed.audio);
  }
  return lengths;
}

QList<AudioTrack> audio_tracks(const QString &path) {
  Probed probed{open_sound_probed_input(path)};
  probed.audio = chosen_streams(*probed.format, std::nullopt).audio;
  QList<AudioTrack> tracks;
  const AVFormatContext &format = *probed.format;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream &stream = *format.streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      continue;
    AudioTrack t;
    t.number = int(tracks.size());
    t.codec = QString::fromUtf8(avcodec_get_name(stream.codecpar->codec_id));
    if (const AVDictionaryEntry *lang = av_dict_get(stream.metadata, "language", nullptr, 0))
      t.language = QString::fromUtf8(lang->value);
    t.chosen = int(i) == probed.audio;
    tracks << t;
  }
  return tracks;
}

} // namespace avbatch::clip
