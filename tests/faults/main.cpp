#include "fault_child_support.h"
#include "shell/startup.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <string>

// The fault suite runs real windows on the offscreen platform. Some cases run
// part of themselves in a child process (started again from this program,
// see fault_child_support.h); those child parts are tests too, but only a child runs
// them.
int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  avbatch::install_chinese_translations(app);
  ::testing::InitGoogleTest(&argc, argv);
  if (!avbatch::test::in_child()) {
    std::string filter = GTEST_FLAG_GET(filter);
    filter += filter.find('-') == std::string::npos ? "-" : ":";
    filter += std::string(avbatch::test::CHILD_SUITE) + ".*";
    GTEST_FLAG_SET(filter, filter);
  }
  return RUN_ALL_TESTS();
}
