#pragma once

#include "shell/ui_seam.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QQueue>
#include <QThread>

#include <functional>

namespace avbatch::test {

// A seam that answers choosers from a script and records every box and
// every folder opening, so no modal dialog ever appears.
class FakeSeam : public UiSeam {
public:
  struct Box {
    QString kind; // "warning", "error" or "about"
    QString title;
    QString text;
  };

  QQueue<QString> next_folders;   // answers of choose_folder ("" = cancel)
  QQueue<QStringList> next_files; // answers of choose_files
  QList<Box> boxes;
  QStringList opened;  // folders given to open_folder
  bool opens = true;   // whether the desktop shows them
  QStringList notices; // texts given to notify_desktop
  QStringList notice_bodies;
  QStringList notice_folders;
  QStringList chooser_titles;
  QStringList chooser_starts; // the folder each chooser opened in ("" = the system's choice)

  QString choose_folder(QWidget *, const QString &title, const QString &start) override {
    chooser_titles << title;
    chooser_starts << start;
    return next_folders.isEmpty() ? QString() : next_folders.dequeue();
  }
  QStringList choose_files(QWidget *, const QString &title, const QStringList &,
                           const QString &start) override {
    chooser_titles << title;
    chooser_starts << start;
    return next_files.isEmpty() ? QStringList() : next_files.dequeue();
  }
  void show_warning(QWidget *, const QString &title, const QString &text) override {
    boxes << Box{"warning", title, text};
  }
  void show_error(QWidget *, const QString &title, const QString &text) override {
    boxes << Box{"error", title, text};
  }
  void show_about(QWidget *, const QString &title, const QString &text) override {
    boxes << Box{"about", title, text};
  }
  bool open_folder(const QString &path) override {
    opened << path;
    return opens;
  }
  void notify_desktop(const QString &text, const QString &body, const QString &folder) override {
    notices << text;
    notice_bodies << body;
    notice_folders << folder;
  }
};

// The texts of a list's rows, top to bottom.
inline QStringList rows(const QListWidget *l) {
  QStringList r;
  for (int i = 0; i < l->count(); ++i)
    r << l->item(i)->text();
  return r;
}

} // namespace avbatch::test
