/*
 * Looks for the first reason why a written file is unusable, in steps that rely on the ones
 * before: it exists, it opens, it has the wanted streams, they hold frames, and the picture has a
 * length. The stream indexes found once serve the later checks on the same open context.
 */
#include "media_ops/clip/written_video.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/file_stream.h"
#include "media_ops/clip/libav_ptr.h"

#include <QFileInfo>

namespace avbatch::clip {

using namespace detail;

namespace {

int first_stream(const AVFormatContext &format, AVMediaType type) {
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream &s = *format.streams[i];
    // A cover image is stored as a video stream too; counting it would let a file with only a
    // cover pass as having a picture.
    if (s.codecpar->codec_type == type && !(s.disposition & AV_DISPOSITION_ATTACHED_PIC))
      return int(i);
  }
  return -1;
}

bool positive_length(const AVFormatContext &format, const AVStream &stream) {
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
    return true;
  // Some containers state a length only for the whole file, so a stream without a positive one of
  // its own falls back to that.
  return format.duration != AV_NOPTS_VALUE && format.duration > 0;
}

// Whether each of the streams `wanted` (-1: not wanted) has a frame: counted
// in the header (MP4 states every stream's frames), else a packet of it is
// read.
struct HasFrames {
  bool video = false;
  bool audio = false;
};

HasFrames frames_of(AVFormatContext &format, int video, int audio) {
  HasFrames has;
  // A count of 0 can mean that the header states none, so the packets decide then. `video` must be
  // a real index; only `audio` may be -1, which counts as satisfied from the start.
  has.video = format.streams[video]->nb_frames > 0;
  has.audio = audio < 0 || format.streams[audio]->nb_frames > 0;
  PacketPtr packet = make_packet();
  // Ends as soon as both flags are set. End of file and a read error end it too, leaving the flag
  // of a stream not met false.
  while (!(has.video && has.audio) && av_read_frame(&format, packet.get()) >= 0) {
    has.video = has.video || packet->stream_index == video;
    has.audio = has.audio || packet->stream_index == audio;
    av_packet_unref(packet.get());
  }
  return has;
}

} // namespace

std::optional<QString> written_video_fault(const QString &path, bool with_sound) {
  if (!QFileInfo(path).isFile())
    return QStringLiteral("没有生成输出文件");
  InputContextPtr format;
  try {
    format = open_probed_input(path);
  } catch (const ClipError &) {
    return QStringLiteral("输出文件无法读取，不是完整的视频");
  }
  const int video = first_stream(*format, AVMEDIA_TYPE_VIDEO);
  if (video < 0)
    return QStringLiteral("输出文件没有画面");
  const int audio = first_stream(*format, AVMEDIA_TYPE_AUDIO);
  if (with_sound && audio < 0)
    return QStringLiteral("输出文件没有声音");
  // Without with_sound the audio index is dropped even if a track exists, so an empty track is
  // then no fault.
  const HasFrames has = frames_of(*format, video, with_sound ? audio : -1);
  if (!has.video)
    return QStringLiteral("输出文件没有画面");
  if (!has.audio)
    return QStringLiteral("输出文件没有声音");
  if (!positive_length(*format, *format->streams[video]))
    return QStringLiteral("输出文件时长为零");
  return std::nullopt;
}

} // namespace avbatch::clip
