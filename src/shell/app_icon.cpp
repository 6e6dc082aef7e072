/*
 * Loads the built-in SVG icon, or a transparent pixmap when it renders to nothing.
 */
#include "shell/app_icon.h"

#include <QPixmap>

namespace avbatch {

QIcon app_icon() {
  QIcon icon(QStringLiteral(":/avbatch/avbatch.svg"));
  if (!icon.pixmap(16, 16).isNull())
    return icon;
  QPixmap empty(16, 16);
  empty.fill(Qt::transparent);
  return QIcon(empty);
}

} // namespace avbatch
