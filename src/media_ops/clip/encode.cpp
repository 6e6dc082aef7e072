#include "media_ops/clip/encode.h"

#include "media_files/new_file.h"
#include "media_files/pending_files.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/libav_ptr.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace avbatch::clip {

using namespace detail;

namespace {

// Frames per encoder call for encoders that take any frame size (PCM).
constexpr int free_frame_size = 4096;

// Reads a stream on a thread of its own, a few blocks ahead of its reader,
// so that decoding, resampling and the edits run beside the encoder. A
// failure of the source reaches the reader after the samples before it.
class ReadAheadStream final : public SampleStream {
public:
  ReadAheadStream(std::unique_ptr<SampleStream> source, int channels)
      : source_(std::move(source)), channels_(std::size_t(channels)), thread_([this] { fill(); }) {}
  ReadAheadStream(const ReadAheadStream &) = delete;
  ReadAheadStream &operator=(const ReadAheadStream &) = delete;
  ~ReadAheadStream() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  std::size_t read(float *out, std::size_t max_frames) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !blocks_.empty() || ended_; });
    if (blocks_.empty()) {
      if (failure_)
        std::rethrow_exception(failure_);
      return 0;
    }
    std::vector<float> &block = blocks_.front();
    const std::size_t n = std::min(max_frames, block.size() / channels_ - taken_);
    std::copy_n(block.data() + taken_ * channels_, n * channels_, out);
    taken_ += n;
    if (taken_ * channels_ == block.size()) {
      blocks_.pop_front();
      taken_ = 0;
      changed_.notify_all();
    }
    return n;
  }

private:
  static constexpr std::size_t block_frames = 8192;
  static constexpr std::size_t max_blocks = 4;

  void fill() {
    std::exception_ptr failure;
    try {
      for (;;) {
        std::vector<float> block(block_frames * channels_);
        const std::size_t got = read_fully(*source_, block.data(), block_frames, int(channels_));
        if (got == 0)
          break;
        block.resize(got * channels_);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return blocks_.size() < max_blocks || stopping_; });
        if (stopping_)
          break;
        blocks_.push_back(std::move(block));
        changed_.notify_all();
      }
    } catch (...) {
      failure = std::current_exception();
    }
    source_.reset(); // its files are released on this thread, as soon as it ends
    std::lock_guard lock(mutex_);
    failure_ = failure;
    ended_ = true;
    changed_.notify_all();
  }

  std::unique_ptr<SampleStream> source_; // the reader thread's alone
  const std::size_t channels_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<float>> blocks_;
  std::size_t taken_ = 0; // frames of blocks_.front() already read
  bool ended_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_; // last: starts once everything above exists
};

// The file being written: a temporary name beside the target, or the target
// itself when the caller already chose a temporary name. Removed unless kept.
class TemporaryFile {
public:
  TemporaryFile(const QString &target, bool in_place)
      : path_(in_place ? target : new_file_beside(target)), pending_(path_) {}
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;
  ~TemporaryFile() {
    if (!kept_)
      QFile::remove(path_);
  }
  const QString &path() const { return path_; }
  void keep() { kept_ = true; }

private:
  // A short name of its own, so that every target whose name fits the file
  // system also has a temporary name that fits.
  static QString name_beside(const QString &target) {
    const QFileInfo info(target);
    QString name = ".avbatch-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!info.suffix().isEmpty())
      name += "." + info.suffix();
    return info.dir().filePath(name);
  }

  // A new empty file under a fresh name beside the target, made with
  // exclusive creation so that nothing someone else put there is written
  // to. A folder that takes no new file gives the name uncreated: opening it
  // for writing then says why.
  static QString new_file_beside(const QString &target) {
    for (int tries = 0; tries < 1000; ++tries) {
      const QString name = name_beside(target);
      if (create_new_file(name) != NewFileOutcome::Taken)
        return name;
    }
    throw ClipError(QStringLiteral("无法在%1所在的文件夹中创建临时文件：名称都已被占用。")
                        .arg(quoted_path(target)));
  }

  QString path_;
  PendingFile pending_; // removed if the program ends while it is written
  bool kept_ = false;
};

AVSampleFormat choose_sample_format(const AVCodec &codec) {
  if (!codec.sample_fmts)
    return AV_SAMPLE_FMT_FLT;
  for (AVSampleFormat wanted : {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP})
    for (const AVSampleFormat *f = codec.sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == wanted)
        return wanted;
  return codec.sample_fmts[0];
}

int choose_channels(const AVCodec &codec, int own) {
  const int wanted = own == 1 ? 1 : 2;
  if (!codec.ch_layouts || codec.ch_layouts[0].nb_channels == 0)
    return wanted;
  for (const AVChannelLayout *l = codec.ch_layouts; l->nb_channels != 0; ++l)
    if (l->nb_channels == wanted)
      return wanted;
  return codec.ch_layouts[0].nb_channels;
}

// The channels a file gets: a lossless encoder (the PCM of a WAV file)
// keeps every channel of the source, up to eight, and so does a lossy one
// that lists a layout of that many when `keep_all` asks; otherwise lossy
// ones get mono or a stereo downmix (see choose_channels).
int kept_channels(const AVCodec &codec, int own, bool keep_all) {
  constexpr int most_kept = 8;
  const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec.id);
  const bool lossless = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS);
  if (lossless && own > 2 && own <= most_kept && !codec.ch_layouts)
    return own;
  if (keep_all && own > 2 && own <= most_kept) {
    if (!codec.ch_layouts) // an encoder that lists none takes any
      return own;
    for (const AVChannelLayout *l = codec.ch_layouts; l->nb_channels != 0; ++l)
      if (l->nb_channels == own)
        return own;
  }
  return choose_channels(codec, own);
}

// The layout the encoder gets for `channels`: the clip's own when the
// encoder lists it (or lists none), else the encoder's own layout of that
// many channels (a 5.1 with side speakers is written as AAC's 5.1 with
// back ones), else the default one.
void encoder_layout(const AVCodec &codec, int channels, std::uint64_t mask, AVChannelLayout &out) {
  const ChannelLayout own(channels, mask);
  const AVChannelLayout *chosen = own.get();
  if (codec.ch_layouts && channels > 2) {
    const AVChannelLayout *same_count = nullptr;
    bool listed = false;
    for (const AVChannelLayout *l = codec.ch_layouts; l->nb_channels != 0; ++l) {
      if (av_channel_layout_compare(l, own.get()) == 0)
        listed = true;
      if (l->nb_channels == channels && !same_count)
        same_count = l;
    }
    if (!listed && same_count)
      chosen = same_count;
  }
  av_channel_layout_uninit(&out);
  if (av_channel_layout_copy(&out, chosen) < 0)
    av_channel_layout_default(&out, channels);
}

bool rate_supported(const AVCodec &codec, int rate) {
  if (!codec.supported_samplerates)
    return true;
  for (const int *r = codec.supported_samplerates; *r; ++r)
    if (*r == rate)
      return true;
  return false;
}

// The supported rate nearest to own, for a clip encoded at its own rate.
int nearest_rate(const AVCodec &codec, int own) {
  if (!codec.supported_samplerates)
    return own;
  int best = codec.supported_samplerates[0];
  for (const int *r = codec.supported_samplerates; *r; ++r)
    if (std::abs(*r - own) < std::abs(best - own))
      best = *r;
  return best;
}

class Encoding {
public:
  Encoding(const ClipPtr &clip, const QString &out_path, const EncodeOptions &options,
           bool in_place)
      : clip_(clip), out_path_(out_path),
        shown_path_(options.shown_path.isEmpty() ? out_path : options.shown_path),
        in_place_(in_place), temp_(out_path, in_place) {
    open_encoder(options);
    open_output(options);
  }

  void run() {
    const int channels = encoder_->ch_layout.nb_channels;
    std::unique_ptr<SampleStream> stream = clip_->open(encoder_->sample_rate, channels);
    // Raw PCM costs next to nothing to write: there a second thread would
    // only add the hand-over of every block.
    if (av_get_exact_bits_per_sample(encoder_->codec_id) == 0)
      stream = std::make_unique<ReadAheadStream>(std::move(stream), channels);
    const int frame_size = encoder_->frame_size > 0 && !(encoder_->codec->capabilities &
                                                         AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                               ? encoder_->frame_size
                               : free_frame_size;
    FramePtr frame = make_frame();
    frame->nb_samples = frame_size;
    frame->format = encoder_->sample_fmt;
    frame->sample_rate = encoder_->sample_rate;
    check(av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout));
    check(av_frame_get_buffer(frame.get(), 0));

    const bool direct = encoder_->sample_fmt == AV_SAMPLE_FMT_FLT;
    SwrPtr converter;
    if (!direct) {
      SwrContext *raw = nullptr;
      check(swr_alloc_set_opts2(&raw, &encoder_->ch_layout, encoder_->sample_fmt,
                                encoder_->sample_rate, &encoder_->ch_layout, AV_SAMPLE_FMT_FLT,
                                encoder_->sample_rate, 0, nullptr));
      converter.reset(raw);
      check(swr_init(converter.get()));
    }
    std::vector<float> samples(direct ? 0 : std::size_t(frame_size) * channels);

    int64_t pts = 0;
    for (;;) {
      check(av_frame_make_writable(frame.get()));
      float *target = direct ? reinterpret_cast<float *>(frame->data[0]) : samples.data();
      const std::size_t got = read_fully(*stream, target, frame_size, channels);
      if (got == 0)
        break;
      if (!direct) {
        const auto *in = reinterpret_cast<const uint8_t *>(samples.data());
        check(swr_convert(converter.get(), frame->data, int(got), &in, int(got)));
      }
      frame->nb_samples = int(got);
      frame->pts = pts;
      pts += got;
      check(avcodec_send_frame(encoder_.get(), frame.get()));
      write_packets();
      if (got < std::size_t(frame_size))
        break;
    }
    stream.reset(); // release the sources before the file is finished
    check(avcodec_send_frame(encoder_.get(), nullptr));
    write_packets();
    check(av_write_trailer(output_.get()));
    check(avio_closep(&output_->pb));
    output_.reset();

    if (!in_place_) {
      std::error_code error;
      std::filesystem::rename(QFileInfo(temp_.path()).filesystemFilePath(),
                              QFileInfo(out_path_).filesystemFilePath(), error);
      if (error)
        fail(QStringLiteral("无法保存文件%1：%2").arg(where(), system_error_reason(error)));
    }
    temp_.keep();
  }

private:
  [[noreturn]] static void fail(const QString &message) { throw ClipError(message); }
  QString where() const { return quoted_path(shown_path_); }
  void check(int result) const {
    if (result < 0)
      fail(QStringLiteral("写入%1失败：%2").arg(where(), av_error_reason(result)));
  }

  void open_encoder(const EncodeOptions &options) {
    const QByteArray target_name = QFileInfo(out_path_).fileName().toUtf8();
    format_ = av_guess_format(nullptr, target_name.constData(), nullptr);
    if (!format_)
      fail(QStringLiteral("无法识别输出文件%1的格式。").arg(where()));

    const AVCodec *codec = nullptr;
    if (!options.codec.isEmpty()) {
      codec = avcodec_find_encoder_by_name(options.codec.toUtf8().constData());
      if (!codec || codec->type != AVMEDIA_TYPE_AUDIO)
        fail(QStringLiteral("找不到音频编码器“%1”，无法写入%2。").arg(options.codec, where()));
    } else {
      if (format_->audio_codec == AV_CODEC_ID_NONE)
        fail(QStringLiteral("输出文件%1的格式不能容纳音频。").arg(where()));
      codec = avcodec_find_encoder(format_->audio_codec);
      if (!codec)
        fail(QStringLiteral("找不到输出文件%1所需的音频编码器。").arg(where()));
    }
    if (avformat_query_codec(format_, codec->id, FF_COMPLIANCE_NORMAL) == 0)
      fail(QStringLiteral("输出文件%1的格式不支持编码器“%2”。").arg(where(), codec->name));

    int rate = 0;
    if (options.sample_rate) {
      rate = *options.sample_rate;
      if (rate <= 0)
        fail(QStringLiteral("采样率 %1 无效，无法写入%2。").arg(rate).arg(where()));
      if (!rate_supported(*codec, rate))
        fail(QStringLiteral("编码器“%1”不支持采样率 %2 Hz，无法写入%3。")
                 .arg(codec->name)
                 .arg(rate)
                 .arg(where()));
    } else {
      rate = nearest_rate(*codec, clip_->sample_rate() > 0 ? clip_->sample_rate() : 44100);
    }

    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_)
      throw std::bad_alloc();
    AVCodecContext *enc = encoder_.get();
    encoder_layout(*codec,
                   options.channels
                       ? *options.channels
                       : kept_channels(*codec, clip_->channels(), options.keep_channels),
                   clip_->channel_mask(), enc->ch_layout);
    enc->sample_rate = rate;
    enc->sample_fmt = choose_sample_format(*codec);
    enc->time_base = AVRational{1, rate};
    if (!options.bitrate.isEmpty()) {
      const int error = av_opt_set(enc, "b", options.bitrate.toUtf8().constData(), 0);
      if (error < 0)
        fail(QStringLiteral("码率“%1”无效，无法写入%2：%3")
                 .arg(options.bitrate, where(), av_error_reason(error)));
    }
    if (format_->flags & AVFMT_GLOBALHEADER)
      enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int error = avcodec_open2(enc, codec, nullptr);
    if (error < 0)
      fail(QStringLiteral("编码器“%1”无法按所给设置写入%2：%3")
               .arg(codec->name, where(), av_error_reason(error)));
  }

  void open_output(const EncodeOptions &options) {
    AVFormatContext *raw = nullptr;
    const QByteArray url = file_url(temp_.path());
    check(avformat_alloc_output_context2(&raw, format_, nullptr, url.constData()));
    output_.reset(raw);
    for (const auto &[key, value] : options.tags)
      check(av_dict_set(&raw->metadata, key.toUtf8().constData(), value.toUtf8().constData(), 0));
    AVStream *stream = avformat_new_stream(raw, nullptr);
    if (!stream)
      throw std::bad_alloc();
    stream->time_base = encoder_->time_base;
    check(avcodec_parameters_from_context(stream->codecpar, encoder_.get()));
    if (const int error = open_output_file(*raw, url); error < 0)
      fail(QStringLiteral("无法在%1所在的文件夹中写入文件：%2")
               .arg(where(), av_error_reason(error)));
    check(avformat_write_header(raw, nullptr));
  }

  void write_packets() {
    AVStream *stream = output_->streams[0];
    for (;;) {
      const int result = avcodec_receive_packet(encoder_.get(), packet_.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return;
      check(result);
      av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream->time_base);
      packet_->stream_index = 0;
      const int written = av_write_frame(output_.get(), packet_.get());
      av_packet_unref(packet_.get());
      check(written);
    }
  }

  ClipPtr clip_;
  QString out_path_;
  QString shown_path_;
  bool in_place_;
  TemporaryFile temp_; // declared before output_: the file is closed before it is removed
  const AVOutputFormat *format_ = nullptr;
  CodecContextPtr encoder_;
  OutputContextPtr output_;
  PacketPtr packet_ = make_packet();
};

} // namespace

namespace {

void encode_file(const ClipPtr &clip, const QString &out_path, const EncodeOptions &options,
                 bool in_place) {
  silence_libav_logging();
  if (!clip)
    throw ClipError(
        QStringLiteral("没有可写入%1的音频。")
            .arg(quoted_path(options.shown_path.isEmpty() ? out_path : options.shown_path)));
  Encoding encoding(clip, out_path, options, in_place);
  encoding.run();
}

} // namespace

void encode(const ClipPtr &clip, const QString &out_path, const EncodeOptions &options) {
  encode_file(clip, out_path, options, false);
}

void encode_in_place(const ClipPtr &clip, const QString &path, const EncodeOptions &options) {
  encode_file(clip, path, options, true);
}

} // namespace avbatch::clip
