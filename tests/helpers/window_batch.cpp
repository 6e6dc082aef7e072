// The window program with a replacement batch running, for the tests to end
// by a signal: the same App and the same way out as the real program, with
// the dialogs answered by a fake and the tool and inputs given here.
//
//   window_batch TOOL OUT_DIR AUDIO VIDEO...

#include "shell/main_window.h"
#include "shell/seam_support.h"
#include "shell/widgets_support.h"
#include "shell/window_program.h"

#include "media_ops/ffmpeg_tool.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  const QStringList args = qt.arguments().mid(1);
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: window_batch TOOL OUT_DIR AUDIO VIDEO...\n");
    return 2;
  }
  avbatch::set_ffmpeg_bin(args[0]);
  // The window reads its remembered sound options from the output folder,
  // where there are none: the user's own settings play no part.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, args[1]);
  auto *app = new avbatch::MainWindow(false, std::make_unique<avbatch::test::FakeSeam>());
  child<QLineEdit>(*app, "outputFolderEdit")->setText(args[1]);
  child<QListWidget>(*app, "audioList")->addItem(args[2]);
  child<QCheckBox>(*app, "loopCheck")->setChecked(true); // the one audio file serves every video
  child<QListWidget>(*app, "videoList")->addItems(args.mid(3));
  QTimer::singleShot(0, app, [app] { app->replace_audio(); });
  avbatch::run_window_program(*app);
}
