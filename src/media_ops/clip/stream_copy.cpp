/*
 * Chooses containers for encoded sound and moves one audio stream into a new file without decoding
 * it. Codec names are resolved through libavcodec's descriptors, and extensions through
 * libavformat's muxer guess. A SoundCopy opens its source in the constructor and keeps that
 * demuxer open, so the track it describes and the packets that write later reads come from the
 * same context. write uses that context up: it takes the first packet, sets up the muxer in the
 * light of it, then shifts, rescales and passes on packets until the source ends.
 */
#include "media_ops/clip/stream_copy.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/file_stream.h"
#include "media_ops/clip/libav_ptr.h"

#include <QHash>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>

namespace avbatch::clip {

QString copied_audio_extension(const QString &codec) {
  static const QHash<QString, QString> fitting{
      {QStringLiteral("aac"), QStringLiteral(".m4a")},
      {QStringLiteral("alac"), QStringLiteral(".m4a")},
      {QStringLiteral("mp3"), QStringLiteral(".mp3")},
      {QStringLiteral("opus"), QStringLiteral(".opus")},
      {QStringLiteral("vorbis"), QStringLiteral(".ogg")},
      {QStringLiteral("flac"), QStringLiteral(".flac")},
      {QStringLiteral("ac3"), QStringLiteral(".ac3")},
      {QStringLiteral("eac3"), QStringLiteral(".eac3")},
      // WAV's PCM; big-endian PCM (a QuickTime file's "twos") is no WAV
      // sound and goes to Matroska unchanged.
      {QStringLiteral("pcm_u8"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_s16le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_s24le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_s32le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_f32le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_f64le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_alaw"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_mulaw"), QStringLiteral(".wav")},
  };
  return fitting.value(codec, QStringLiteral(".mka"));
}

bool container_takes(const QString &extension, const QString &codec) {
  // The guess works on a file name, so the bare extension gets a stem: ".mp4" is asked about as
  // "x.mp4".
  const QByteArray name = (QStringLiteral("x") + extension).toUtf8();
  const AVOutputFormat *format = av_guess_format(nullptr, name.constData(), nullptr);
  const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(codec.toUtf8().constData());
  if (!format || !descriptor)
    return false;
  // A muxer that cannot tell (no list of its codecs) is left to try.
  return avformat_query_codec(format, descriptor->id, FF_COMPLIANCE_NORMAL) != 0;
}

bool mp4_holds(const QString &codec) {
  static const QStringList experimental{QStringLiteral("flac"), QStringLiteral("truehd"),
                                        QStringLiteral("mlp")};
  // The experimental codecs are ruled out by name first, as container_takes alone does not settle
  // how the muxer treats them by default.
  return !experimental.contains(codec) && container_takes(QStringLiteral(".mp4"), codec);
}

bool is_lossless(const QString &codec) {
  const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(codec.toUtf8().constData());
  // A codec whose descriptor has both flags, because it has lossy and lossless modes, counts as
  // lossy; an unknown name gives false.
  return descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) &&
         !(descriptor->props & AV_CODEC_PROP_LOSSY);
}

using namespace detail;

struct SoundCopy::Input {
  InputContextPtr format;
};

SoundCopy::SoundCopy(const QString &path, std::optional<int> track)
    : input_(std::make_unique<Input>()), path_(path) {
  input_->format = open_sound_probed_input(path);
  const AVFormatContext &format = *input_->format;
  source_ = video_info_of(format);
  stream_index_ = chosen_streams(format, track).audio;
  // source_ is filled by now, so the file's description is there even without a matching stream;
  // track_ stays empty, and write then throws.
  if (stream_index_ < 0)
    return;
  // When a track was asked for, the default choice is made again, so that chosen tells whether a
  // player would have picked this one.
  const int played = track ? chosen_streams(format, std::nullopt).audio : stream_index_;
  AudioTrack t;
  // Adds one for each audio stream before this one: with video, audio, audio and stream_index_ 2,
  // it adds 1.
  for (int i = 0; i < stream_index_; ++i)
    t.number += format.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  const AVStream &stream = *format.streams[stream_index_];
  t.codec = QString::fromUtf8(avcodec_get_name(stream.codecpar->codec_id));
  if (const AVDictionaryEntry *lang = av_dict_get(stream.metadata, "language", nullptr, 0))
    t.language = QString::fromUtf8(lang->value);
  t.chosen = stream_index_ == played;
  track_ = t;
}

SoundCopy::~SoundCopy() = default;

namespace {

// Whether the reader drops samples at the start of the stream whose first
// packet is `first`: an encoder's delay that an MP4 edit list or a
// Matroska codec delay tells.
bool skips_at_start(const AVPacket &first) {
  std::size_t size = 0;
  const uint8_t *skip = av_packet_get_side_data(&first, AV_PKT_DATA_SKIP_SAMPLES, &size);
  // The side data begins with the count of samples to drop at the start, as a little-endian 32-bit
  // number; a negative pts means the same kind of lead-in.
  return (skip && size >= 4 && AV_RL32(skip) > 0) || (first.pts != AV_NOPTS_VALUE && first.pts < 0);
}

} // namespace

double SoundCopy::write(const QString &out_path, const QString &shown_path,
                        const QList<std::pair<QString, QString>> &tags) {
  if (!track_ || !input_->format)
    throw ClipError(QStringLiteral("没有可写入%1的音频。").arg(quoted_path(shown_path)));
  // Taking the context out of input_ is what makes a second call throw, and closes the source
  // however this one ends.
  const InputContextPtr in = std::move(input_->format);
  const auto check = [&](int result) {
    if (result < 0)
      throw ClipError(
          QStringLiteral("写入%1失败：%2").arg(quoted_path(shown_path), av_error_reason(result)));
  };
  const auto read_failed = [&](int result) {
    return ClipError(
        QStringLiteral("读取媒体文件%1失败：%2").arg(quoted_path(path_), av_error_reason(result)));
  };
  AVStream *source = in->streams[stream_index_];
  for (unsigned i = 0; i < in->nb_streams; ++i)
    in->streams[i]->discard = int(i) == stream_index_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  const auto read_next = [&](AVPacket &packet) {
    for (;;) {
      const int result = av_read_frame(in.get(), &packet);
      if (result < 0 || packet.stream_index == stream_index_)
        return result;
      av_packet_unref(&packet);
    }
  };
  PacketPtr packet = make_packet();
  // Read before the header is written, because the Xing decision below depends on the first
  // packet. An immediate end of file is let through and gives a file without packets.
  int result = read_next(*packet);
  if (result < 0 && result != AVERROR_EOF)
    throw read_failed(result);

  AVFormatContext *raw = nullptr;
  const QByteArray url = file_url(out_path);
  check(avformat_alloc_output_context2(&raw, nullptr, nullptr, url.constData()));
  // Owns the context from here on, so that each check that throws below still frees it.
  const OutputContextPtr out(raw);
  for (const auto &[key, value] : tags)
    check(av_dict_set(&raw->metadata, key.toUtf8().constData(), value.toUtf8().constData(), 0));
  AVStream *copy = avformat_new_stream(raw, nullptr);
  if (!copy)
    throw std::bad_alloc();
  check(avcodec_parameters_copy(copy->codecpar, source->codecpar));
  // The container gives the codec its own tag; a frame size stated as the
  // block size of an MP3 or AC-3 stream is no block size to a container.
  copy->codecpar->codec_tag = 0;
  if (copy->codecpar->codec_id == AV_CODEC_ID_AC3 ||
      (copy->codecpar->codec_id == AV_CODEC_ID_MP3 &&
       (copy->codecpar->block_align == 1 || copy->codecpar->block_align == 576 ||
        copy->codecpar->block_align == 1152)))
    copy->codecpar->block_align = 0;
  // Only a proposal: the muxer may pick another time base when the header is written, hence the
  // rescaling of each packet.
  copy->time_base = source->time_base;
  copy->disposition = source->disposition;
  check(av_dict_copy(&copy->metadata, source->metadata, 0));
  check(open_output_file(*raw, url));
  DictionaryPtr muxing;
  if (copy->codecpar->codec_id == AV_CODEC_ID_MP3 && result >= 0 && !skips_at_start(*packet)) {
    AVDictionary *given = nullptr;
    check(av_dict_set(&given, "write_xing", "0", 0));
    muxing.reset(given);
  }
  {
    // avformat_write_header replaces the dictionary with one of the options it did not use, so
    // ownership is given up for the call and taken back before check can throw.
    AVDictionary *given = muxing.release();
    const int error = avformat_write_header(raw, &given);
    muxing.reset(given);
    check(error);
  }

  // Every stream keeps its place against the start of the file, as a
  // player sets them side by side; the file's start becomes zero.
  const int64_t offset = in->start_time != AV_NOPTS_VALUE
                             ? av_rescale_q(in->start_time, AV_TIME_BASE_Q, source->time_base)
                             : 0;
  // first and end are in the source's time base, before the offset is taken off; summed stands in
  // for them when no packet has a pts.
  int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE, summed = 0;
  int64_t last_dts = AV_NOPTS_VALUE; // in the copy's time base
  // Added to last_dts as 1 or 0: a strict muxer needs rising dts, the others accept equal ones.
  const bool strict = !(raw->oformat->flags & AVFMT_TS_NONSTRICT);
  while (result >= 0) {
    if (packet->pts != AV_NOPTS_VALUE) {
      first = first == AV_NOPTS_VALUE ? packet->pts : std::min(first, packet->pts);
      end = std::max(end == AV_NOPTS_VALUE ? packet->pts : end, packet->pts + packet->duration);
      // With a file start of 1.4 s and a 1/90000 time base the offset is 126000, so a packet at
      // 135000 lands at 9000, 0.1 s in.
      packet->pts -= offset;
    }
    summed += packet->duration;
    if (packet->dts != AV_NOPTS_VALUE)
      packet->dts -= offset;
    av_packet_rescale_ts(packet.get(), source->time_base, copy->time_base);
    // A muxer refuses a packet that does not come after the last; as the
    // ffmpeg tool does, such a packet is moved just after it.
    if (packet->dts != AV_NOPTS_VALUE && last_dts != AV_NOPTS_VALUE &&
        packet->dts < last_dts + strict) {
      // With last_dts 100 and a strict muxer, a packet with dts and pts 99 gets 101 for both; pts
      // must not fall below dts.
      packet->dts = last_dts + strict;
      if (packet->pts != AV_NOPTS_VALUE)
        packet->pts = std::max(packet->pts, packet->dts);
    }
    if (packet->dts != AV_NOPTS_VALUE)
      last_dts = packet->dts;
    packet->stream_index = 0;
    packet->pos = -1;
    // The call takes over the packet's data and leaves it blank, ready for the next read.
    check(av_interleaved_write_frame(raw, packet.get()));
    result = read_next(*packet);
  }
  if (result != AVERROR_EOF)
    throw read_failed(result);
  check(av_write_trailer(raw));
  // Closed here by hand, so that an error in writing out the last buffered bytes is reported.
  if (raw->pb && !(raw->oformat->flags & AVFMT_NOFILE))
    check(avio_closep(&raw->pb));

  if (end == AV_NOPTS_VALUE)
    return summed * av_q2d(source->time_base);
  // Lead-in before the stream's stated start is not counted: with first at -1024 and start_time 0,
  // an end of 48000 in 1/48000 units gives 1 second.
  const int64_t start =
      source->start_time != AV_NOPTS_VALUE ? std::max(source->start_time, first) : first;
  return std::max<int64_t>(0, end - start) * av_q2d(source->time_base);
}

} // namespace avbatch::clip
