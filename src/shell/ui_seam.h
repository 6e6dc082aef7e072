#pragma once

#include "shell/desktop_notice.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace avbatch {

// Everything through which the window talks to the user outside its own
// widgets: message boxes, file and folder choosers, the desktop's folder
// opener. The program uses QtUiSeam; tests install a seam that answers
// from a script and records what was shown.
class UiSeam {
public:
  virtual ~UiSeam() = default;

  // A folder chooser opening in `start` (the system's choice when empty); an
  // empty text when the user cancelled.
  virtual QString choose_folder(QWidget *parent, const QString &title,
                                const QString &start = {}) = 0;
  // A chooser for several existing files opening in `start`; filters such as
  // "视频 (*.mp4 *.mkv)". Empty when cancelled.
  virtual QStringList choose_files(QWidget *parent, const QString &title,
                                   const QStringList &filters, const QString &start = {}) = 0;
  // Modal boxes with one button.
  virtual void show_warning(QWidget *parent, const QString &title, const QString &text) = 0;
  virtual void show_error(QWidget *parent, const QString &title, const QString &text) = 0;
  // A box with one button whose plain text can be selected and copied.
  virtual void show_about(QWidget *parent, const QString &title, const QString &text) = 0;
  // Shows an existing folder in the desktop's file manager; false when the
  // desktop has none to show it with.
  virtual bool open_folder(const QString &path) = 0;
  // One desktop notification with `text` and `body` (desktop_notice.h) and
  // an "打开目录" action that shows `folder`; nothing when the desktop has no
  // way to show one.
  virtual void notify_desktop(const QString &text, const QString &body, const QString &folder) = 0;
};

class QtUiSeam : public UiSeam {
public:
  QString choose_folder(QWidget *parent, const QString &title, const QString &start) override;
  QStringList choose_files(QWidget *parent, const QString &title, const QStringList &filters,
                           const QString &start) override;
  void show_warning(QWidget *parent, const QString &title, const QString &text) override;
  void show_error(QWidget *parent, const QString &title, const QString &text) override;
  void show_about(QWidget *parent, const QString &title, const QString &text) override;
  bool open_folder(const QString &path) override;
  void notify_desktop(const QString &text, const QString &body, const QString &folder) override;

private:
  std::unique_ptr<SystemNotice> notice_; // made when first needed
};

} // namespace avbatch
