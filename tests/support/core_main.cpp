#include <QCoreApplication>
#include <gtest/gtest.h>

// Test entry for the folders without widgets: a QCoreApplication so that
// QProcess, QStandardPaths and the like behave as in the program.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
