#pragma once

// Text files that libavformat would read as media naming other files: an HLS
// playlist and an ffconcat script. Saved under a media name, they stand for
// what a hostile or careless input folder holds.

#include <QByteArray>
#include <QString>

namespace avbatch::test {

// An HLS playlist that names `target` `times` times, 4 seconds each.
inline QByteArray hls_playlist(const QString &target, int times) {
  QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:4\n";
  for (int i = 0; i < times; ++i)
    text += "#EXTINF:4,\n" + target.toUtf8() + "\n";
  return text + "#EXT-X-ENDLIST\n";
}

// A live playlist (no end mark) whose one entry is `path`, the playlist's own
// name: a reader that follows it reads it again and again, waiting for more.
inline QByteArray hls_naming_itself(const QString &path) {
  return "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n" + path.toUtf8() + "\n";
}

// An ffconcat script that names `target` (relative to the script's folder, or
// absolute) `times` times.
inline QByteArray concat_script(const QString &target, int times) {
  QByteArray text = "ffconcat version 1.0\n";
  for (int i = 0; i < times; ++i)
    text += "file '" + target.toUtf8() + "'\n";
  return text;
}

} // namespace avbatch::test
