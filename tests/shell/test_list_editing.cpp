/*
 * Edits the two lists as a user would, with mouse clicks, keys and the context menu, and checks
 * which rows are left. Clicks are aimed at the centre of a row's rectangle in the list's viewport,
 * so the window must be shown and laid out before a test begins. Menus are opened by a right click
 * plus the request that goes with it, then used by clicking an entry found by its text. Rows are
 * put in directly with addItems, so most need not name a real file.
 */
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::rows;

class ListEditing : public test::WindowTest {
protected:
  ListEditing() : WindowTest(test::Drops::On) {}
  // Row positions and key presses depend on a shown, active window, so a test does not start
  // without one.
  void SetUp() override { ASSERT_TRUE(show_active()); }

  // The rectangle is in viewport coordinates, which is why the clicks below go to the viewport and
  // not to the list.
  QPoint centre_of_row(QListWidget *list, int row) {
    return list->visualItemRect(list->item(row)).center();
  }
  void click_row(QListWidget *list, int row, Qt::KeyboardModifiers mods = {},
                 Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(list->viewport(), button, mods, centre_of_row(list, row));
  }
  // The menu a right click on the row opened, or null.
  QMenu *right_click(QListWidget *list, int row) {
    const QPoint at = centre_of_row(list, row);
    return right_click_at(list, at);
  }
  // A right button click and the context-menu request that the window
  // system sends with it.
  QMenu *right_click_at(QListWidget *list, const QPoint &at) {
    // The simulated click changes the selection but brings no context-menu request of its own, so
    // the request is sent by hand next.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &request);
    QApplication::processEvents();
    // The helper needs a menu that opens without blocking: sendEvent has to return while the menu
    // is still up. The result is null when no popup is active or the popup is not a QMenu.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
  }
  // Clicks the menu's entry with the given text, as the user would.
  void choose(QMenu *menu, const QString &text) {
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_NE(menu, nullptr) << "no menu for " << text.toStdString();
    for (QAction *a : menu->actions()) {
      if (a->text() == text) {
        // Clicking at the entry's place in the menu, instead of triggering the action, also closes
        // the menu, so the next right click starts afresh.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        QApplication::processEvents();
        return;
      }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
  }
};

TEST_F(ListEditing, DeleteOrBackspaceRemovesExactlyTheSelectedRowsInBothLists) {
  // Both keys are tried on both lists; `audio` picks the list that gets the key, and the other one
  // must stay whole.
  const struct {
    Qt::Key key;
    bool audio;
  } cases[] = {{Qt::Key_Delete, false},
               {Qt::Key_Backspace, false},
               {Qt::Key_Delete, true},
               {Qt::Key_Backspace, true}};
  for (const auto &c : cases) {
    QListWidget *list =
        c.audio ? child<QListWidget>(app, "audioList") : child<QListWidget>(app, "videoList");
    QListWidget *other =
        c.audio ? child<QListWidget>(app, "videoList") : child<QListWidget>(app, "audioList");
    list->clear();
    other->clear();
    // "b" stands twice so that removal by text would show: rows 1 and 3 are b and d, and the last
    // b must remain.
    list->addItems({"a", "b", "c", "d", "b"});
    other->addItems({"x", "y"});
    // The other list is fully selected, so a key that acted on both lists would empty it.
    other->selectAll();
    click_row(list, 1);
    click_row(list, 3, Qt::ControlModifier);
    QTest::keyClick(list, c.key);
    const std::string where = (c.audio ? "audio list, key " : "video list, key ") +
                              QKeySequence(c.key).toString().toStdString();
    EXPECT_EQ(rows(list), QStringList({"a", "c", "b"})) << where;
    EXPECT_EQ(rows(other), QStringList({"x", "y"})) << where;
  }
}

TEST_F(ListEditing, ShiftSelectsARangeAndOtherKeysRemoveNothing) {
  child<QListWidget>(app, "videoList")->addItems({"a", "b", "c", "d", "e"});
  click_row(child<QListWidget>(app, "videoList"), 1);
  click_row(child<QListWidget>(app, "videoList"), 3, Qt::ShiftModifier);
  // Ctrl+Delete and a letter key must leave the rows and the selection alone. No row begins with
  // x, so the list's own keyboard search finds nothing to move to.
  QTest::keyClick(child<QListWidget>(app, "videoList"), Qt::Key_Delete, Qt::ControlModifier);
  QTest::keyClick(child<QListWidget>(app, "videoList"), Qt::Key_X);
  EXPECT_EQ(child<QListWidget>(app, "videoList")->count(), 5);
  // Rows 1 to 3 are still selected, so b, c and d go and a and e stay.
  QTest::keyClick(child<QListWidget>(app, "videoList"), Qt::Key_Delete);
  EXPECT_EQ(rows(child<QListWidget>(app, "videoList")), QStringList({"a", "e"}));
}

TEST_F(ListEditing, RightClickMenuRemovesTheSelectionAndOpensTheRowsFolder) {
  const QString in_a = tmp.file("a/one.mp3"), in_b = tmp.file("b/two.mp3");
  test::write_file(in_a, "x");
  test::write_file(in_b, "x");
  child<QListWidget>(app, "audioList")->addItems({in_a, in_b, tmp.file("gone/three.mp3"), "keep"});

  QMenu *menu = right_click(child<QListWidget>(app, "audioList"), 1);
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  for (QAction *a : menu->actions())
    entries << a->text();
  // The empty text is the separator before the import entry.
  EXPECT_EQ(entries, QStringList({QStringLiteral("移除所选"), QStringLiteral("打开所在文件夹"),
                                  QString(), QStringLiteral("导入配对表…")}));
  choose(menu, QStringLiteral("打开所在文件夹"));
  EXPECT_EQ(seam->opened, QStringList{tmp.file("b")});

  // A row whose folder is gone opens nothing and says nothing.
  choose(right_click(child<QListWidget>(app, "audioList"), 2), QStringLiteral("打开所在文件夹"));
  EXPECT_EQ(seam->opened.size(), 1);
  EXPECT_TRUE(seam->boxes.isEmpty());

  // A right click inside the selection keeps it; one outside selects the
  // clicked row alone.
  click_row(child<QListWidget>(app, "audioList"), 0);
  click_row(child<QListWidget>(app, "audioList"), 2, Qt::ControlModifier);
  // Rows 0 and 2 are selected and the click is on row 2, so both go and in_b and "keep" remain.
  choose(right_click(child<QListWidget>(app, "audioList"), 2), QStringLiteral("移除所选"));
  EXPECT_EQ(rows(child<QListWidget>(app, "audioList")), QStringList({in_b, "keep"}));
  // Row 1 is now "keep"; it was not part of a selection, so it alone is removed.
  choose(right_click(child<QListWidget>(app, "audioList"), 1), QStringLiteral("移除所选"));
  EXPECT_EQ(rows(child<QListWidget>(app, "audioList")), QStringList({in_b}));
  EXPECT_TRUE(QFileInfo(in_a).isFile()); // rows go, files stay
  EXPECT_EQ(child<QListWidget>(app, "videoList")->count(), 0);
}

TEST_F(ListEditing, VideoListHasTheSameMenuAndNoneBelowItsRows) {
  const QString v = tmp.file("in/clip.mp4");
  test::write_file(v, "x");
  child<QListWidget>(app, "videoList")->addItems({v, "other.mp4"});
  choose(right_click(child<QListWidget>(app, "videoList"), 0), QStringLiteral("打开所在文件夹"));
  EXPECT_EQ(seam->opened, QStringList{tmp.file("in")});
  choose(right_click(child<QListWidget>(app, "videoList"), 0), QStringLiteral("移除所选"));
  EXPECT_EQ(rows(child<QListWidget>(app, "videoList")), QStringList{"other.mp4"});

  // One row is left at the top, so a point 3 pixels above the viewport's lower edge lies on no
  // row.
  const QPoint below_rows(5, child<QListWidget>(app, "videoList")->viewport()->height() - 3);
  EXPECT_EQ(right_click_at(child<QListWidget>(app, "videoList"), below_rows), nullptr);
}

} // namespace
} // namespace avbatch
