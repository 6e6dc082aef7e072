// avbatch_bench extract VIDEO OUT_DIR FMT [BITRATE [SAMPLE_RATE]]
//
// Runs extract_audio_one once, as a worker of a batch would, and prints its
// result text; a failure is printed as the log would show it, with exit
// status 1.

#include "media_ops/extract_audio.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 4 || args.size() > 6 || args[0] != "extract") {
    std::fputs("usage: avbatch_bench extract VIDEO OUT_DIR FMT [BITRATE [SAMPLE_RATE]]\n", stderr);
    return 2;
  }
  try {
    const QString bitrate = args.size() > 4 ? args[4] : QStringLiteral("192k");
    std::optional<int> rate;
    if (args.size() > 5)
      rate = args[5].toInt();
    const QString result = avbatch::extract_audio_one(args[1], args[2], args[3], bitrate, rate);
    std::puts(result.toUtf8().constData());
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "出错：%s\n", e.what());
    return 1;
  }
}
