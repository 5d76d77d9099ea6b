#pragma once
// One QApplication for a whole test program (gtest_main owns main()). It lives from before the
// first test to after the last, and is destroyed while main() still runs: a QApplication left
// to static destruction outlives the Qt state it needs and crashes the exit.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace quibor::testing {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "quibor-tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const QT_ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The program's QApplication; call it before making any widget.
inline QApplication& qt_app() {
  return *static_cast<QApplication*>(QCoreApplication::instance());
}

}  // namespace quibor::testing
