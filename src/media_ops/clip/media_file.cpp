#include "media_ops/clip/media_file.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/file_stream.h"
#include "media_ops/clip/libav_ptr.h"

#include <algorithm>

namespace avbatch::clip {

using namespace detail;

namespace {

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

// For a file that states no length: the span of the stream's packets,
// found by reading them without decoding.
double scanned_seconds(AVFormatContext &format, int index) {
  for (unsigned i = 0; i < format.nb_streams; ++i)
    format.streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  PacketPtr packet = make_packet();
  int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE, summed = 0;
  while (av_read_frame(&format, packet.get()) >= 0) {
    if (packet->stream_index == index) {
      summed += packet->duration;
      if (packet->pts != AV_NOPTS_VALUE) {
        if (first == AV_NOPTS_VALUE || packet->pts < first)
          first = packet->pts;
        end = std::max(end == AV_NOPTS_VALUE ? packet->pts : end, packet->pts + packet->duration);
      }
    }
    av_packet_unref(packet.get());
  }
  const int64_t span = first != AV_NOPTS_VALUE ? std::max(end - first, summed) : summed;
  return span * av_q2d(format.streams[index]->time_base);
}

class FileClip final : public AudioClip {
public:
  FileClip(QString path, int stream_index, double duration, int channels, int sample_rate)
      : path_(std::move(path)), stream_index_(stream_index), duration_(duration),
        channels_(channels), sample_rate_(sample_rate) {}

  double duration() const override { return duration_; }
  int channels() const override { return channels_; }
  int sample_rate() const override { return sample_rate_; }
  QString name() const override { return path_; }
  std::unique_ptr<SampleStream> open(int sample_rate, int channels) const override {
    return std::make_unique<FileStream>(path_, stream_index_, sample_rate, channels);
  }

private:
  QString path_;
  int stream_index_;
  double duration_;
  int channels_;
  int sample_rate_;
};

struct Probed {
  InputContextPtr format;
  int audio = -1; // index of the first audio stream
  int video = -1; // index of the first video stream
};

Probed probe(const QString &path) {
  Probed probed{open_input(path)};
  AVFormatContext *format = probed.format.get();
  const int error = avformat_find_stream_info(format, nullptr);
  if (error < 0)
    throw ClipError(
        QStringLiteral("无法读取%1的流信息：%2").arg(quoted_path(path), av_error_text(error)));
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVMediaType type = format->streams[i]->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO && probed.audio < 0)
      probed.audio = int(i);
    if (type == AVMEDIA_TYPE_VIDEO && probed.video < 0 &&
        !(format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
      probed.video = int(i);
  }
  return probed;
}

ClipPtr audio_clip(const QString &path, Probed &probed) {
  AVFormatContext &format = *probed.format;
  const AVStream &stream = *format.streams[probed.audio];
  double seconds = stream_seconds(stream);
  if (seconds < 0)
    seconds = format_seconds(format);
  if (seconds < 0)
    seconds = scanned_seconds(format, probed.audio);
  const AVCodecParameters &par = *stream.codecpar;
  const int channels = par.ch_layout.nb_channels > 0 ? par.ch_layout.nb_channels : 2;
  const int rate = par.sample_rate > 0 ? par.sample_rate : 44100;
  return std::make_shared<FileClip>(path, probed.audio, seconds, channels, rate);
}

} // namespace

VideoClip open_video(const QString &path) {
  Probed probed = probe(path);
  if (probed.audio < 0 && probed.video < 0)
    throw ClipError(QStringLiteral("%1中没有音频或视频流。").arg(quoted_path(path)));
  std::optional<double> duration;
  double seconds = format_seconds(*probed.format);
  if (seconds < 0 && probed.video >= 0)
    seconds = stream_seconds(*probed.format->streams[probed.video]);
  if (seconds >= 0)
    duration = seconds;
  ClipPtr audio = probed.audio >= 0 ? audio_clip(path, probed) : nullptr;
  if (!duration && audio)
    duration = audio->duration();
  return VideoClip(path, duration, std::move(audio));
}

ClipPtr open_audio(const QString &path) {
  Probed probed = probe(path);
  if (probed.audio < 0)
    throw ClipError(QStringLiteral("%1中没有音轨。").arg(quoted_path(path)));
  return audio_clip(path, probed);
}

} // namespace avbatch::clip
