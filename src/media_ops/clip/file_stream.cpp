#include "media_ops/clip/file_stream.h"

#include "media_files/extensions.h"
#include "media_ops/clip/clip_error.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
}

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

} // namespace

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
  DictionaryPtr options = media_open_options();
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

FileStream::FileStream(const QString &path, int stream_index, int sample_rate, int channels,
                       std::uint64_t mask)
    : path_(path), stream_index_(stream_index), out_rate_(sample_rate), out_layout_(channels, mask),
      format_(open_input(path)), packet_(make_packet()), frame_(make_frame()) {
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
      const AVFrame &frame = *frame_;
      if (!resampler_ || frame.format != in_format_ || frame.sample_rate != in_rate_ ||
          !(in_layout_ == frame.ch_layout))
        configure_resampler(frame);
      convert(const_cast<const uint8_t **>(frame.extended_data), frame.nb_samples);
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
      avcodec_send_packet(decoder, nullptr);
      continue;
    }
    if (result < 0)
      throw ClipError(
          QStringLiteral("读取%1失败：%2").arg(quoted_path(path_), av_error_reason(result)));
    if (packet_->stream_index == stream_index_) {
      result = avcodec_send_packet(decoder, packet_.get());
      if (result < 0 && result != AVERROR(EAGAIN))
        note_error(result);
    }
    av_packet_unref(packet_.get());
  }
  return true;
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
