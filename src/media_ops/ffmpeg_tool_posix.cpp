/*
 * Gives the ffmpeg search its macOS and Linux parts: the tool's file name, the setting of an
 * environment variable and a package's resource folder, read from the executable's path on macOS
 * and from the environment elsewhere.
 */
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/tool_search_platform.h"

#include <QDir>
#include <QFile>

namespace avbatch {

QString ffmpeg_file_name() {
  return QStringLiteral("ffmpeg");
}

void set_path_variable(const char *name, const QString &path) {
  qputenv(name, QFile::encodeName(path));
}

std::optional<QString> bundle_resource_dir_of(const QString &app_dir) {
#ifdef Q_OS_MACOS
  // <name>.app/Contents/MacOS/<program>
  QDir contents(app_dir);
  // cdUp moves `contents` itself, so the order of these tests matters: from X.app/Contents/MacOS
  // it now stands at X.app/Contents.
  if (contents.dirName() == QLatin1String("MacOS") && contents.cdUp() &&
      contents.dirName() == QLatin1String("Contents")) {
    // A copy climbs on to the .app folder, so that `contents` still gives Contents/Resources.
    QDir bundle = contents;
    if (bundle.cdUp() && bundle.dirName().endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
      return contents.filePath(QStringLiteral("Resources"));
  }
  return std::nullopt;
#else
  Q_UNUSED(app_dir);
  // The AppImage runtime sets both while the program runs from an image.
  const QString appdir = qEnvironmentVariable("APPDIR");
  if (qEnvironmentVariableIsEmpty("APPIMAGE") || appdir.isEmpty())
    return std::nullopt;
  return appdir;
#endif
}

} // namespace avbatch
