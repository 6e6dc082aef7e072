#pragma once

// The files users really hand the program, good and bad, made on the spot:
// one second of 160x120 picture at most.

#include <QString>

namespace avbatch::test {

// A 1 s 160x120 H.264 video with a 440 Hz stereo AAC track.
QString good_video(const QString &path);
// Zero bytes.
QString empty_file(const QString &path);
// A few lines of text.
QString text_file(const QString &path);
// 64 KiB of pseudo-random bytes (always the same ones).
QString noise_file(const QString &path);
// A video cut off after 40% of its bytes, as an interrupted download leaves
// it: the index MP4 writes at the end is missing.
QString truncated_mp4(const QString &path);
// An MP4 holding only an AAC track.
QString audio_only_mp4(const QString &path);
// H.264 in 4:4:4 (which allows odd sizes) with sound, in MKV, 161x121
// unless told otherwise.
QString odd_sized_video(const QString &path, int width = 161, int height = 121);
// An HLS playlist at `path` that names the media file `target` fifty times.
QString playlist_naming(const QString &path, const QString &target);
// An ffconcat script at `path` that names `target`, in its own folder, fifty
// times.
QString script_naming(const QString &path, const QString &target);
// Half a second at 25 fps, then half a second at 60 fps, no sound, as phones
// record; `scratch` is a folder for the parts.
QString variable_rate_video(const QString &path, const QString &scratch);
// A good video whose sound has `channels` channels at `rate` Hz.
QString video_with_sound(const QString &path, int channels, int rate, int seconds = 1);
// An ID3 header and then bytes that are no MPEG audio: a damaged MP3.
QString corrupt_mp3(const QString &path);

} // namespace avbatch::test
