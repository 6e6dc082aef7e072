#include "fake_seam.h"
#include "shell/app.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::FakeSeam;

struct Window {
  FakeSeam *seam = new FakeSeam;
  App app{true, std::unique_ptr<UiSeam>(seam)};

  Window() {
    app.root->show();
    QApplication::processEvents();
  }
  // Top-left corner of w in the window's coordinates.
  QRect geom(const QWidget *w) const { return QRect(w->mapTo(app.root, QPoint(0, 0)), w->size()); }
};

TEST(MainWindow, StartsWithItsTitleSizeAndDefaultSettings) {
  const QString cwd = QDir::currentPath();
  Window w;
  EXPECT_TRUE(APP_TITLE.startsWith(QStringLiteral("岚溪音视频批量提取替换工具  http")));
  EXPECT_EQ(w.app.root->windowTitle(), APP_TITLE);
  EXPECT_EQ(w.app.root->size(), QSize(880, 810));

  EXPECT_EQ(w.app.out_dir_var(), QDir(cwd).filePath("output"));
  EXPECT_EQ(w.app.extract_fmt(), "mp3");
  EXPECT_EQ(w.app.extract_bitrate(), "192k");
  EXPECT_EQ(w.app.extract_samplerate(), "44100");
  EXPECT_EQ(w.app.fade_out_var(), "1.5");
  EXPECT_FALSE(w.app.loop_assign_var());
  EXPECT_FALSE(w.app.random_assign_var());
  EXPECT_TRUE(w.app.auto_open_var());
  EXPECT_EQ(w.app.video_out_mode(), QStringLiteral("优先保真（推荐）"));
  EXPECT_EQ(w.app.status(), QStringLiteral("就绪"));
  EXPECT_EQ(w.app.pbar->value(), 0);
  EXPECT_TRUE(w.app.log->toPlainText().isEmpty());
  EXPECT_FALSE(w.app.log->isReadOnly());
  EXPECT_EQ(w.app.workers, 4);

  QStringList fmts, modes;
  for (int i = 0; i < w.app.extract_fmt_cb->count(); ++i)
    fmts << w.app.extract_fmt_cb->itemText(i);
  for (int i = 0; i < w.app.video_mode_cb->count(); ++i)
    modes << w.app.video_mode_cb->itemText(i);
  EXPECT_EQ(fmts, QStringList({"mp3", "wav"}));
  EXPECT_EQ(modes, QStringList(
                       {QStringLiteral("优先保真（推荐）"), QStringLiteral("兼容模式（重编码）")}));
  EXPECT_FALSE(w.app.extract_fmt_cb->isEditable());
  EXPECT_FALSE(w.app.video_mode_cb->isEditable());
  EXPECT_EQ(w.app.vlist_main->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(w.app.audio_box->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST(MainWindow, OutputFolderIsNotCreatedAtStart) {
  test::TempDir tmp;
  const QString old = QDir::currentPath();
  QDir::setCurrent(tmp.path());
  {
    Window w;
    EXPECT_EQ(w.app.out_dir_var(), QDir(tmp.path()).filePath("output"));
  }
  EXPECT_FALSE(QFileInfo::exists(tmp.file("output")));
  QDir::setCurrent(old);
}

TEST(MainWindow, EveryRowIsThereInOrder) {
  Window w;
  // Texts that the user sees, from the top of the window to the bottom.
  const QStringList in_order{
      QStringLiteral("输出目录："),
      QStringLiteral("浏览…"),
      QStringLiteral("打开目录"),
      QStringLiteral("完成后自动打开"),
      QStringLiteral("将视频拖拽到此处（或使用“添加文件/文件夹”）"),
      QStringLiteral("添加文件"),
      QStringLiteral("提取格式："),
      QStringLiteral("视频输出："),
      QStringLiteral("音频文件（可多选/拖拽）："),
      QStringLiteral("添加音频"),
      QStringLiteral("结尾淡出（秒）："),
      QStringLiteral("就绪"),
      QStringLiteral("已启用拖放（Qt 拖放）"),
  };
  auto find_text = [&](const QString &t) -> QWidget * {
    for (QWidget *c : w.app.root->findChildren<QWidget *>()) {
      QString text;
      if (auto *l = qobject_cast<QLabel *>(c))
        text = l->text();
      else if (auto *b = qobject_cast<QAbstractButton *>(c))
        text = b->text();
      if (text == t)
        return c;
    }
    return nullptr;
  };
  int last_top = -1;
  for (const QString &t : in_order) {
    QWidget *found = find_text(t);
    ASSERT_NE(found, nullptr) << t.toStdString();
    const int top = w.geom(found).top();
    EXPECT_GE(top, last_top) << t.toStdString();
    last_top = top;
  }
  EXPECT_EQ(w.app.dnd_hint->text(), QStringLiteral("已启用拖放（Qt 拖放）"));
  EXPECT_EQ(w.geom(w.app.dnd_hint).right(), w.app.root->width() - 1 - 10);
}

TEST(MainWindow, HintSaysWhenDragAndDropIsMissing) {
  FakeSeam *seam = new FakeSeam;
  App app(false, std::unique_ptr<UiSeam>(seam));
  EXPECT_EQ(app.dnd_hint->text(), QStringLiteral("未安装 Qt 拖放（仍可用按钮添加）"));
}

TEST(MainWindow, StopIsRightmostWithTheReplaceCommandJustLeftOfIt) {
  Window w;
  const QRect stop = w.geom(w.app.stop_btn);
  const QRect replace = w.geom(w.app.replace_btn);
  EXPECT_EQ(w.app.stop_btn->text(), QStringLiteral("停止"));
  EXPECT_EQ(w.app.replace_btn->text(), QStringLiteral("开始替换/添加"));
  EXPECT_EQ(stop.right(), w.app.root->width() - 1 - 10);
  EXPECT_EQ(replace.top(), stop.top());
  EXPECT_EQ(stop.left() - replace.right() - 1, 6);
  // Nothing else of that row stands right of the replace command.
  for (QWidget *c : w.app.stop_btn->parentWidget()->findChildren<QWidget *>()) {
    if (c != w.app.stop_btn && c != w.app.replace_btn && c->isVisible()) {
      EXPECT_LE(w.geom(c).right(), replace.left()) << c->metaObject()->className();
    }
  }
}

TEST(MainWindow, ExtraHeightGoesToTheLogAndExtraWidthToTheExtractionSpacer) {
  Window w;
  const int v = w.app.vlist_main->height(), a = w.app.audio_box->height();
  const int log_h = w.app.log->height(), spacer_w = w.app.extract_spacer->width();
  const QRect mute = w.geom(w.app.mute_btn);
  const int line = w.app.vlist_main->fontMetrics().lineSpacing();
  EXPECT_GE(v, 8 * line);
  EXPECT_LT(v, 9 * line);
  EXPECT_GE(a, 6 * line);
  EXPECT_LT(a, 7 * line);

  w.app.root->resize(1080, 1010);
  QApplication::processEvents();
  EXPECT_EQ(w.app.vlist_main->height(), v);
  EXPECT_EQ(w.app.audio_box->height(), a);
  EXPECT_EQ(w.app.log->height(), log_h + 200);
  EXPECT_EQ(w.app.extract_spacer->width(), spacer_w + 200);
  // The two command buttons stay at the right edge.
  EXPECT_EQ(w.geom(w.app.mute_btn).right(), mute.right() + 200);
  EXPECT_EQ(w.geom(w.app.mute_btn).width(), mute.width());
}

TEST(MainWindow, ComboboxTextFieldsAreAsWideAsTheirCharacterCounts) {
  Window w;
  const struct {
    QComboBox *cb;
    int chars;
  } cases[] = {{w.app.extract_fmt_cb, 8}, {w.app.video_mode_cb, 22}};
  for (const auto &c : cases) {
    QStyleOptionComboBox opt;
    opt.initFrom(c.cb);
    const QRect field = c.cb->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                      QStyle::SC_ComboBoxEditField, c.cb);
    const int avg = c.cb->fontMetrics().averageCharWidth();
    EXPECT_NEAR(field.width(), c.chars * avg, avg) << c.chars << " characters";
  }
}

TEST(MainWindow, ListsAndLogShowNoScrollBarsAndTheLogStillFollowsItsEnd) {
  test::TempDir tmp;
  Window w;
  w.app.set_out_dir_var(tmp.file("out")); // opened when the batch ends
  const QString long_row = QString("/very/long/folder/name").repeated(20) + "/clip.mp4";
  for (int i = 0; i < 30; ++i) {
    w.app.vlist_main->addItem(long_row);
    w.app.audio_box->addItem(long_row);
  }
  std::vector<Job> jobs;
  for (int i = 0; i < 60; ++i)
    jobs.push_back([i] { return JobResult::skipped(QStringLiteral("提取完成：%1.mp3").arg(i)); });
  w.app._run_batch(std::move(jobs));
  ASSERT_TRUE(test::wait_until([&] { return !w.app.batch_running(); }));
  QApplication::processEvents();
  for (QAbstractScrollArea *area :
       std::initializer_list<QAbstractScrollArea *>{w.app.vlist_main, w.app.audio_box, w.app.log}) {
    EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << area->metaObject()->className();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << area->metaObject()->className();
  }
  QScrollBar *bar = w.app.log->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(MainWindow, BrowseReplacesTheFolderOnlyWhenOneIsChosen) {
  Window w;
  w.app.set_out_dir_var("/kept");
  w.seam->next_folders.enqueue(""); // cancelled
  w.app._choose_out_dir();
  EXPECT_EQ(w.app.out_dir_var(), "/kept");
  w.seam->next_folders.enqueue("/chosen/place");
  w.app._choose_out_dir();
  EXPECT_EQ(w.app.out_dir_var(), "/chosen/place"); // no "output" added
  EXPECT_EQ(w.seam->chooser_titles.value(0), QStringLiteral("选择输出目录"));
}

TEST(MainWindow, OpenFolderCreatesItWithItsParentsThenShowsIt) {
  test::TempDir tmp;
  Window w;
  const QString target = tmp.file("a/b/c");
  w.app.set_out_dir_var("  " + target + " ");
  w.app._open_out_dir();
  EXPECT_TRUE(QFileInfo(target).isDir());
  EXPECT_EQ(w.seam->opened, QStringList{target});

  // An empty text stands for the current folder.
  const QString old = QDir::currentPath();
  QDir::setCurrent(tmp.path());
  w.app.set_out_dir_var("   ");
  w.app._open_out_dir();
  QDir::setCurrent(old);
  EXPECT_EQ(w.seam->opened.value(1), QDir(tmp.path()).absolutePath());

  // A file in the way: silent, nothing opened.
  test::write_file(tmp.file("file"), "x");
  w.app.set_out_dir_var(tmp.file("file/sub"));
  w.app._open_out_dir();
  EXPECT_EQ(w.seam->opened.size(), 2);
  EXPECT_TRUE(w.seam->boxes.isEmpty());
}

// Stands in for a toolkit whose combobox does not open on a press of its text:
// it takes every press and release before the combobox's own handling, and
// counts the presses it saw.
class ToolkitPressOff : public QObject {
public:
  int presses = 0;

protected:
  bool eventFilter(QObject *, QEvent *e) override {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
      ++presses;
      return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return true;
    default:
      return false;
    }
  }
};

class CountingCombo : public QComboBox {
public:
  int openings = 0;
  void showPopup() override {
    ++openings;
    QComboBox::showPopup();
  }
};

TEST(MainWindow, ClickOnTheTextOfAReadOnlyComboboxOpensItsList) {
  Window w;
  for (QComboBox *cb : {w.app.extract_fmt_cb, w.app.video_mode_cb}) {
    QObject *handler = cb->findChild<QObject *>("comboClickToPost", Qt::FindDirectChildrenOnly);
    ASSERT_NE(handler, nullptr) << "no click-to-open on " << cb->currentText().toStdString();
    ToolkitPressOff toolkit_off;
    cb->installEventFilter(&toolkit_off);
    cb->removeEventFilter(handler); // the last filter installed sees events first
    cb->installEventFilter(handler);

    EXPECT_FALSE(_combobox_is_posted(cb));
    QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(10, cb->height() / 2));
    EXPECT_EQ(toolkit_off.presses, 1); // the press still went on
    EXPECT_TRUE(test::wait_until([&] { return _combobox_is_posted(cb); }, 3000))
        << cb->currentText().toStdString();
    cb->hidePopup();
    EXPECT_TRUE(test::wait_until([&] { return !_combobox_is_posted(cb); }, 3000));
    cb->removeEventFilter(&toolkit_off);
  }
}

TEST(MainWindow, ClickToOpenOpensAtTheNextIdleMomentAndOnlyWhenTheListIsClosed) {
  CountingCombo cb;
  cb.addItems({"mp3", "wav"});
  ToolkitPressOff toolkit_off;
  cb.installEventFilter(&toolkit_off);
  bind_combobox_click_to_post(&cb);
  cb.show();
  QApplication::processEvents();

  auto press = [&] {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 5), cb.mapToGlobal(QPointF(10, 5)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&cb, &e);
  };
  press();
  EXPECT_EQ(cb.openings, 0); // not at once
  QApplication::processEvents();
  EXPECT_EQ(cb.openings, 1);
  EXPECT_TRUE(_combobox_is_posted(&cb));
  press(); // while the list is shown
  QApplication::processEvents();
  EXPECT_EQ(cb.openings, 1);
  EXPECT_EQ(toolkit_off.presses, 2);
  cb.hidePopup();
}

TEST(MainWindow, ToolkitButtonsSpeakChinese) {
  QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

TEST(MainWindow, ClearEmptiesOnlyTheGivenList) {
  Window w;
  w.app.vlist_main->addItems({"a.mp4", "b.mp4"});
  w.app.audio_box->addItems({"a.mp3"});
  w.app.set_out_dir_var("/x");
  w.app._clear_list(w.app.vlist_main);
  EXPECT_EQ(w.app.vlist_main->count(), 0);
  EXPECT_EQ(w.app.audio_box->count(), 1);
  EXPECT_EQ(w.app.out_dir_var(), "/x");
}

} // namespace
} // namespace avbatch
