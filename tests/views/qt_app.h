#pragma once
// One QApplication for a whole test program (gtest_main owns main()).
#include <QApplication>

namespace quibor::testing {

inline QApplication& qt_app() {
  static int argc = 1;
  static char name[] = "quibor-tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace quibor::testing
