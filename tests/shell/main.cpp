#include "shell/startup.h"

#include "support/test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests run real widgets on the offscreen platform (set by CTest; set
// here too so the binary also runs on its own).
int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  avbatch::install_chinese_translations(app);
  avbatch::test::use_private_settings();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
