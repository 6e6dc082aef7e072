#include "shell/app_icon.h"
#include "window_fixture.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

// The built-in drawing at 16 px: the blue ground at the top edge, a white
// level bar in the right half, and the white play mark on the left.
void expect_program_icon(const QIcon &icon) {
  ASSERT_FALSE(icon.isNull());
  const QImage img = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(img.size(), QSize(16, 16));
  EXPECT_EQ(QColor(img.pixel(8, 0)), QColor("#3C7EEA")) << "ground";
  EXPECT_EQ(QColor(img.pixel(11, 8)), QColor(Qt::white)) << "level bar";
  EXPECT_EQ(QColor(img.pixel(3, 8)), QColor(Qt::white)) << "play mark";
  EXPECT_EQ(QColor(img.pixel(10, 8)), QColor("#3C7EEA")) << "gap between mark and bars";
}

TEST(AppIcon, IsTheBuiltInDrawing) {
  expect_program_icon(app_icon());
}

TEST(AppIcon, EveryWindowOfTheProgramCarriesIt) {
  QApplication::setWindowIcon(QIcon());
  const test::TestWindow w;
  expect_program_icon(QApplication::windowIcon());
  expect_program_icon(w.app.windowIcon());
}

} // namespace
} // namespace avbatch
