#include "media_ops/clip/file_stream.h"

#include "media_files/extensions.h"
#include "media_ops/clip/clip_error.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
}

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace avbatch::clip::detail {

namespace {

// A stream whose first this many packets all fail to decode is taken as
// undecodable without reading the rest of the file.
constexpr int max_errors_before_sound = 500;

bool parameters_known(const AVCodecParameters &par) {
  return par.codec_id != AV_CODEC_ID_NONE && par.sample_rate > 0 && par.ch_layout.nb_channels > 0;
}

// How much of a refused file is looked at to name what it is.
constexpr int probe_bytes = 64 * 1024;

// The demuxer libavformat would choose for the file by its first bytes (and
// its name), all demuxers considered; null when none fits. Reads nothing but
// those bytes.
const AVInputFormat *format_by_content(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return nullptr;
  QByteArray head = file.read(probe_bytes);
  const int size = int(head.size());
  head.append(QByteArray(AVPROBE_PADDING_SIZE, '\0'));
  const QByteArray name = path.toUtf8();
  AVProbeData probe{};
  probe.filename = name.constData();
  probe.buf = reinterpret_cast<unsigned char *>(head.data());
  probe.buf_size = size;
  int score = 0;
  return av_probe_input_format3(&probe, 1, &score);
}

bool allowed(const AVInputFormat &format) {
  static const QByteArray list = media_demuxers().toUtf8();
  return av_match_list(format.name, list.constData(), ',') > 0;
}

// Samples a stream's length in its own time base comes to, or -1.
long long stated_samples(const AVStream &stream) {
  const int rate = stream.codecpar->sample_rate;
  if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0 || rate <= 0)
    return -1;
  return av_rescale_q(stream.duration, stream.time_base, AVRational{1, rate});
}

// How many samples a frame may run past the end its packets state before it
// is cut there. Where the time base counts whole samples the end is exact;
// where it does not (milliseconds in Matroska, 90 kHz in MPEG-TS) rounded
// packet durations come short of their frames by up to a tick, which is no
// padding to cut.
long long end_slack(AVRational time_base, int rate) {
  const long long per_sample = (long long)rate * time_base.num;
  if (per_sample > 0 && time_base.den % per_sample == 0)
    return 0;
  return 1 + 2 * av_rescale_q(1, time_base, AVRational{1, rate});
}

} // namespace

std::optional<GaplessTag> gapless_tag(const AVFormatContext &format, const AVStream &stream) {
  // iTunes writes it for AAC in MP4: " 00000000 PPPPPPPP QQQQQQQQ
  // NNNNNNNNNNNNNNNN ...", hexadecimal priming, padding and sample count.
  if (stream.codecpar->codec_id != AV_CODEC_ID_AAC || !std::strstr(format.iformat->name, "mp4"))
    return std::nullopt;
  const AVDictionaryEntry *entry = av_dict_get(stream.metadata, "iTunSMPB", nullptr, 0);
  if (!entry)
    entry = av_dict_get(format.metadata, "iTunSMPB", nullptr, 0);
  if (!entry)
    return std::nullopt;
  const QStringList fields =
      QString::fromUtf8(entry->value).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (fields.size() < 4)
    return std::nullopt;
  bool ok[3] = {};
  GaplessTag tag{fields[1].toLongLong(&ok[0], 16), fields[2].toLongLong(&ok[1], 16),
                 fields[3].toLongLong(&ok[2], 16)};
  if (!ok[0] || !ok[1] || !ok[2] || tag.priming < 0 || tag.padding < 0 || tag.samples <= 0)
    return std::nullopt;
  // A track whose edit list has already cut the delay and padding away
  // states no more than the sound; the tag then has nothing left to do (and
  // one copied from another file over a shorter track would cut sound).
  if (stated_samples(stream) < tag.priming + tag.samples)
    return std::nullopt;
  return tag;
}

InputContextPtr open_input(const QString &path) {
  silence_libav_logging();
  // A folder would open as a file and fail with a puzzling reason; a missing
  // or unreadable file is left to the library, which tells which it is.
  if (QFileInfo(path).isDir())
    throw ClipError(
        QStringLiteral("无法打开媒体文件%1：这是文件夹，不是文件。").arg(quoted_path(path)));
  if (media_reads_ended())
    throw ClipError(QStringLiteral("无法打开媒体文件%1：%2")
                        .arg(quoted_path(path), av_error_reason(AVERROR_EXIT)));
  AVFormatContext *raw = avformat_alloc_context();
  if (!raw)
    throw std::bad_alloc();
  raw->interrupt_callback = media_interrupt();
  DictionaryPtr options = media_open_options(true, path);
  AVDictionary *given = options.release();
  // On failure the library frees the context it was given.
  const int error = avformat_open_input(&raw, file_url(path).constData(), nullptr, &given);
  options.reset(given);
  if (error < 0) {
    if (error == AVERROR(EINVAL))
      if (const AVInputFormat *found = format_by_content(path); found && !allowed(*found))
        throw NotMediaError(
            QStringLiteral("无法打开媒体文件%1：不是可用的媒体文件（播放列表、脚本或"
                           "不支持的格式）（%2: Format not on whitelist）")
                .arg(quoted_path(path), QString::fromUtf8(found->name)));
    throw ClipError(
        QStringLiteral("无法打开媒体文件%1：%2").arg(quoted_path(path), av_error_reason(error)));
  }
  return InputContextPtr(raw);
}

void find_stream_info(AVFormatContext &format, const QString &path) {
  const int error = avformat_find_stream_info(&format, nullptr);
  if (error < 0)
    throw ClipError(
        QStringLiteral("无法读取媒体文件%1：%2").arg(quoted_path(path), av_error_reason(error)));
}

InputContextPtr open_probed_input(const QString &path) {
  InputContextPtr format = open_input(path);
  find_stream_info(*format, path);
  return format;
}

InputContextPtr open_sound_probed_input(const QString &path) {
  InputContextPtr format = open_input(path);
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      format->streams[i]->discard = AVDISCARD_ALL;
  find_stream_info(*format, path);
  for (unsigned i = 0; i < format->nb_streams; ++i)
    format->streams[i]->discard = AVDISCARD_DEFAULT;
  return format;
}

FileStream::FileStream(const QString &path, int stream_index, int sample_rate, int channels,
                       std::uint64_t mask)
    : path_(path), stream_index_(stream_index), out_rate_(sample_rate), out_layout_(channels, mask),
      format_(open_input(path)), packet_(make_packet()), frame_(make_frame()), held_(make_frame()) {
  AVFormatContext *format = format_.get();
  const auto has_stream = [&] {
    return stream_index >= 0 && unsigned(stream_index) < format->nb_streams &&
           format->streams[stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  };
  // Most containers state the audio parameters in their header; the costly
  // probe of all streams is only needed for those that do not.
  if (!has_stream() || !parameters_known(*format->streams[stream_index]->codecpar)) {
    find_stream_info(*format, path);
    if (!has_stream())
      throw ClipError(
          QStringLiteral("无法读取%1的音轨：文件中没有这条音轨。").arg(quoted_path(path)));
  }
  AVStream *stream = format->streams[stream_index];
  time_base_ = stream->time_base;
  tag_ = gapless_tag(*format, *stream);
  if (tag_)
    sound_left_ = tag_->samples;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (int(i) != stream_index)
      format->streams[i]->discard = AVDISCARD_ALL;

  const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec)
    fail_decoding(AVERROR_DECODER_NOT_FOUND);
  decoder_.reset(avcodec_alloc_context3(codec));
  if (!decoder_)
    throw std::bad_alloc();
  int error = avcodec_parameters_to_context(decoder_.get(), stream->codecpar);
  if (error >= 0) {
    decoder_->pkt_timebase = stream->time_base;
    error = avcodec_open2(decoder_.get(), codec, nullptr);
  }
  if (error < 0)
    fail_decoding(error);
}

std::size_t FileStream::read(float *out, std::size_t max_frames) {
  const std::size_t channels = out_layout_.channels();
  std::size_t done = 0;
  while (done < max_frames) {
    if (taken_ == buffered_ && !refill())
      break;
    const std::size_t n = std::min(max_frames - done, buffered_ - taken_);
    std::memcpy(out + done * channels, buffer_.data() + taken_ * channels,
                n * channels * sizeof(float));
    taken_ += n;
    done += n;
  }
  return done;
}

bool FileStream::refill() {
  buffered_ = taken_ = 0;
  AVCodecContext *decoder = decoder_.get();
  while (buffered_ == 0) {
    if (decoder_ended_)
      return false;
    int result = avcodec_receive_frame(decoder, frame_.get());
    if (result == 0) {
      ++frames_decoded_;
      if (!input_ended_ && runs_past_packets(*frame_)) {
        // Padding only if no packet follows: held until that is known.
        av_frame_move_ref(held_.get(), frame_.get());
        holding_ = true;
        continue;
      }
      take(*frame_, input_ended_);
      av_frame_unref(frame_.get());
      continue;
    }
    if (result == AVERROR_EOF) {
      decoder_ended_ = true;
      if (frames_decoded_ == 0 && errors_ > 0)
        fail_decoding(last_error_);
      if (resampler_)
        convert(nullptr, 0); // what the resampler still holds back
      continue;
    }
    if (result != AVERROR(EAGAIN)) {
      note_error(result);
      continue;
    }
    // The decoder wants more input.
    if (input_ended_) {
      decoder_ended_ = true; // a decoder that never reports its end
      continue;
    }
    result = av_read_frame(format_.get(), packet_.get());
    if (result == AVERROR_EOF) {
      input_ended_ = true;
      release_held(true);
      avcodec_send_packet(decoder, nullptr);
      continue;
    }
    if (result < 0)
      throw ClipError(
          QStringLiteral("读取%1失败：%2").arg(quoted_path(path_), av_error_reason(result)));
    if (packet_->stream_index == stream_index_)
      send(*packet_);
    av_packet_unref(packet_.get());
  }
  return true;
}

void FileStream::send(AVPacket &packet) {
  if (first_packet_) {
    first_packet_ = false;
    // The demuxer tells the encoder's delay to the decoder with the first
    // packets (from an edit list, a LAME header, Opus' pre-skip); the tag's
    // priming is dropped here only where it has not.
    std::size_t size = 0;
    const bool told = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size) ||
                      (packet.flags & AV_PKT_FLAG_DISCARD);
    if (tag_ && !told)
      priming_left_ = tag_->priming;
  }
  release_held(false);
  if (packet.pts != AV_NOPTS_VALUE && packet.duration > 0 &&
      (packets_end_ == AV_NOPTS_VALUE || packet.pts + packet.duration > packets_end_))
    packets_end_ = packet.pts + packet.duration;
  const int result = avcodec_send_packet(decoder_.get(), &packet);
  if (result < 0 && result != AVERROR(EAGAIN))
    note_error(result);
}

long long FileStream::sound_in(const AVFrame &frame) const {
  if (frame.pts == AV_NOPTS_VALUE || packets_end_ == AV_NOPTS_VALUE || frame.sample_rate <= 0)
    return frame.nb_samples;
  const long long room =
      av_rescale_q(packets_end_ - frame.pts, time_base_, AVRational{1, frame.sample_rate});
  if (frame.nb_samples - room <= end_slack(time_base_, frame.sample_rate))
    return frame.nb_samples;
  return std::max(0LL, room);
}

bool FileStream::runs_past_packets(const AVFrame &frame) const {
  return sound_in(frame) < frame.nb_samples;
}

void FileStream::release_held(bool last) {
  if (!holding_)
    return;
  holding_ = false;
  take(*held_, last);
  av_frame_unref(held_.get());
}

void FileStream::take(const AVFrame &frame, bool last) {
  if (!resampler_ || frame.format != in_format_ || frame.sample_rate != in_rate_ ||
      !(in_layout_ == frame.ch_layout))
    configure_resampler(frame);
  long long from = 0, to = frame.nb_samples;
  // The last frame, where it runs past the end its packets state, holds the
  // encoder's padding there: the last packet of an MP4 track is as long as
  // its edit list lets the sound run, yet the decoder gives a whole frame
  // for it. (Earlier packets may state a little less or more than their
  // frames, as a recorder's jittery timestamps do; they are played whole.)
  if (last)
    to = sound_in(frame);
  const long long dropped = std::min(priming_left_, to);
  priming_left_ -= dropped;
  from = dropped;
  if (sound_left_ >= 0) {
    to = from + std::min(to - from, sound_left_);
    sound_left_ -= to - from;
  }
  if (to <= from)
    return;
  const auto **data = const_cast<const uint8_t **>(frame.extended_data);
  if (from == 0) {
    convert(data, int(to));
    return;
  }
  // Pointers to sample `from` of each plane (one plane for packed samples).
  const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame.format));
  const int channels = frame.ch_layout.nb_channels;
  const long long step =
      (long long)av_get_bytes_per_sample(AVSampleFormat(frame.format)) * (planar ? 1 : channels);
  std::vector<const uint8_t *> later(std::size_t(planar ? channels : 1));
  for (std::size_t i = 0; i < later.size(); ++i)
    later[i] = data[i] + from * step;
  convert(later.data(), int(to - from));
}

void FileStream::configure_resampler(const AVFrame &frame) {
  if (resampler_)
    convert(nullptr, 0); // the old settings' last samples
  in_layout_.assign(frame.ch_layout);
  in_format_ = frame.format;
  in_rate_ = frame.sample_rate;
  ChannelLayout usable;
  usable.assign(frame.ch_layout, true);
  SwrContext *raw = nullptr;
  int error =
      swr_alloc_set_opts2(&raw, out_layout_.get(), AV_SAMPLE_FMT_FLT, out_rate_, usable.get(),
                          AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
  SwrPtr resampler(raw);
  // Mixing down adds channels together: with the matrix normalised so that
  // no output channel takes more than full scale in all, a loud 5.1 track
  // never clips once it is stored as whole numbers (as ffmpeg's own
  // downmix does for such output).
  if (error >= 0)
    error = av_opt_set_double(resampler.get(), "rematrix_maxval", 1.0, 0);
  if (error >= 0)
    error = swr_init(resampler.get());
  if (error < 0)
    fail_decoding(error);
  resampler_ = std::move(resampler);
}

void FileStream::convert(const uint8_t **data, int frames) {
  const int room = swr_get_out_samples(resampler_.get(), frames);
  if (room <= 0)
    return;
  const std::size_t channels = out_layout_.channels();
  const std::size_t needed = (buffered_ + room) * channels;
  if (buffer_.size() < needed)
    buffer_.resize(needed);
  auto *out = reinterpret_cast<uint8_t *>(buffer_.data() + buffered_ * channels);
  const int got = swr_convert(resampler_.get(), &out, room, data, frames);
  if (got < 0)
    fail_decoding(got);
  buffered_ += got;
}

void FileStream::note_error(int error) {
  // A damaged packet is skipped, as the ffmpeg tool does. A stream that has
  // given nothing but damage is undecodable: it fails here, early, or at its
  // end.
  ++errors_;
  last_error_ = error;
  if (frames_decoded_ == 0 && errors_ >= max_errors_before_sound)
    fail_decoding(error);
}

void FileStream::fail_decoding(int error) const {
  throw ClipError(
      QStringLiteral("无法解码%1的音轨：%2").arg(quoted_path(path_), av_error_reason(error)));
}

} // namespace avbatch::clip::detail
