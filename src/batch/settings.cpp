#include "batch/settings.h"

#include <QDir>
#include <QLocale>

#include <cmath>

namespace avbatch {

MediaPath read_out_dir(const QString &text) {
  const QString t = text.trimmed();
  return MediaPath(t.isEmpty() ? QDir::currentPath() : t);
}

QString read_extract_fmt(const QString &text) {
  return text.trimmed().toLower();
}

namespace {

// Plain decimal numbers only: "1,000" is no number here.
QLocale number_locale() {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  return c;
}

} // namespace

int read_samplerate(const QString &text) {
  bool ok = false;
  const int v = number_locale().toInt(text.trimmed(), &ok);
  return ok ? v : DEFAULT_SAMPLE_RATE;
}

double read_fade_out(const QString &text) {
  bool ok = false;
  const double v = number_locale().toDouble(text.trimmed(), &ok);
  return ok && std::isfinite(v) ? v : DEFAULT_FADE_OUT_SEC;
}

QString read_video_mode(const QString &label) {
  return label.trimmed().startsWith(QStringLiteral("兼容")) ? QStringLiteral("compat")
                                                            : QStringLiteral("fidelity");
}

} // namespace avbatch
