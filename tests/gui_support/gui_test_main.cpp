// The main of the GUI test programs: GoogleTest inside a Qt application
// on the offscreen platform (unless the caller chose another), with the
// program's templates and look.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/platform.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no window system.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (!dxfkrd::platform::InitialisePlatform()) return 1;
  return RUN_ALL_TESTS();
}
