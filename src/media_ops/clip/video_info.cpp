/*
 * Turns a media file's header into a plain VideoInfo value. probe_video opens and probes the file,
 * then video_info_of walks the stream table three times: for the subtitle and audio lists, for the
 * first audio stream's language and for the first video stream. Text is copied into QStrings, so
 * the result stays valid after the context is closed.
 */
#include "media_ops/clip/video_info.h"

#include "media_ops/clip/file_stream.h"
#include "media_ops/clip/libav_ptr.h"

#include <algorithm>

namespace avbatch::clip {

using namespace detail;

namespace {

// An unset rate holds a zero (0/1 or 0/0), so both parts must be positive before a comparison
// means anything.
bool known(AVRational rate) {
  return rate.num > 0 && rate.den > 0;
}

} // namespace

VideoInfo probe_video(const QString &path) {
  return video_info_of(*open_probed_input(path));
}

QString VideoInfo::tag(const QString &key) const {
  for (const auto &[k, v] : tags)
    if (k.compare(key, Qt::CaseInsensitive) == 0)
      return v;
  return {};
}

VideoInfo detail::video_info_of(const AVFormatContext &format) {
  VideoInfo info;
  const AVDictionaryEntry *entry = nullptr;
  // Handing the previous entry back makes av_dict_get go on after it; null both starts and ends
  // the walk.
  while ((entry = av_dict_get(format.metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
    info.tags.append({QString::fromUtf8(entry->key), QString::fromUtf8(entry->value)});
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVCodecParameters &par = *format.streams[i]->codecpar;
    if (par.codec_type == AVMEDIA_TYPE_SUBTITLE)
      info.subtitle_codecs << QString::fromUtf8(avcodec_get_name(par.codec_id));
    else if (par.codec_type == AVMEDIA_TYPE_AUDIO) {
      // The three audio lists grow together, one entry per audio stream, so the same index means
      // the same stream in each.
      info.audio_codecs << QString::fromUtf8(avcodec_get_name(par.codec_id));
      info.audio_channels << std::max(0, par.ch_layout.nb_channels);
      const AVDictionaryEntry *title =
          av_dict_get(format.streams[i]->metadata, "title", nullptr, 0);
      info.audio_titles << (title ? QString::fromUtf8(title->value) : QString());
    }
  }
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream &stream = *format.streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      continue;
    // The loop ends at the first audio stream whatever it says: if that one is "und", a later
    // "eng" is not used.
    if (const AVDictionaryEntry *language = av_dict_get(stream.metadata, "language", nullptr, 0))
      if (QString::fromUtf8(language->value) != QLatin1String("und"))
        info.audio_language = QString::fromUtf8(language->value);
    break;
  }
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream &stream = *format.streams[i];
    const AVCodecParameters &par = *stream.codecpar;
    if (par.codec_type != AVMEDIA_TYPE_VIDEO)
      continue;
    info.has_video = true;
    info.width = par.width;
    info.height = par.height;
    info.codec_name = QString::fromUtf8(avcodec_get_name(par.codec_id));
    // Compared by value: 60/2 equals 30/1, while 2997/100 against 30/1 counts as variable.
    info.variable_frame_rate = known(stream.avg_frame_rate) && known(stream.r_frame_rate) &&
                               av_cmp_q(stream.avg_frame_rate, stream.r_frame_rate) != 0;
    const AVOutputFormat *mp4 = av_guess_format("mp4", nullptr, nullptr);
    // The query can also answer with a negative code for "not known"; only a plain 1 counts as
    // yes.
    info.mp4_can_hold = mp4 && avformat_query_codec(mp4, par.codec_id, FF_COMPLIANCE_NORMAL) == 1;
    break;
  }
  return info;
}

} // namespace avbatch::clip
