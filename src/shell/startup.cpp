#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace avbatch {

bool install_chinese_translations(QApplication &app) {
  const QLocale zh(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(zh);
  // A packaged build carries the files beside the program; otherwise Qt's
  // own translations folder has them.
  const QStringList folders{
      QDir(QCoreApplication::applicationDirPath()).filePath("translations"),
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
  };
  for (const QString &folder : folders) {
    auto *t = new QTranslator(&app);
    if (t->load(zh, "qtbase", "_", folder)) {
      QApplication::installTranslator(t);
      return true;
    }
    delete t;
  }
  return false;
}

bool detect_drag_and_drop() {
  // Platforms without a desktop (offscreen rendering, VNC-less "minimal")
  // take no drops from a file manager.
  const QString platform = QGuiApplication::platformName();
  return !(platform == "offscreen" || platform == "minimal");
}

} // namespace avbatch
