/*
 * Carries the window's dialogs, folder opening and notifications over to Qt and SystemNotice. The
 * choosers and message boxes hold their caller until the user answers, while a notification's
 * action comes back as a signal and ends in open_folder. The notification object is the only
 * state, built on first use and kept for later calls.
 */
#include "shell/ui_seam.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace avbatch {

QString QtUiSeam::choose_folder(QWidget *parent, const QString &title, const QString &start) {
  return QFileDialog::getExistingDirectory(parent, title, start);
}

QStringList QtUiSeam::choose_files(QWidget *parent, const QString &title,
                                   const QStringList &filters, const QString &start) {
  // Qt takes the filters as one text: "A (*.a)" and "B (*.b)" become "A (*.a);;B (*.b)".
  return QFileDialog::getOpenFileNames(parent, title, start, filters.join(";;"));
}

void QtUiSeam::show_warning(QWidget *parent, const QString &title, const QString &text) {
  QMessageBox::warning(parent, title, text);
}

void QtUiSeam::show_error(QWidget *parent, const QString &title, const QString &text) {
  QMessageBox::critical(parent, title, text);
}

void QtUiSeam::show_about(QWidget *parent, const QString &title, const QString &text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText); // paths may hold '<' and '&'
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
}

bool QtUiSeam::open_folder(const QString &path) {
  // The shell's open action on Windows, `open` on macOS, xdg-open elsewhere.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtUiSeam::notify_desktop(const QString &text, const QString &body, const QString &folder) {
  if (!notice_) {
    notice_ = std::make_unique<SystemNotice>();
    // Connected once, together with the object's creation; a connection per call would open the
    // folder several times for one request.
    QObject::connect(notice_.get(), &SystemNotice::open_folder_requested,
                     [this](const QString &f) { open_folder(f); });
  }
  notice_->show(text, body, folder);
}

} // namespace avbatch
