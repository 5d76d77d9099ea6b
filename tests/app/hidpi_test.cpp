// The window on a 1280 x 800 screen at a scale factor of 2, where the screen offers 640 x 400.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>

#include "app/main_window.h"
#include "views/qt_app.h"

namespace quibor {
namespace {

// Set before qt_app.h makes the QApplication, which happens when the first test starts.
const bool SCALED_SCREEN = [] {
  qputenv("QT_SCALE_FACTOR", "2");
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUIBOR_SOURCE_DIR "/tests/app/screen_1280x800.json");
  return true;
}();

QRect in_window(const QWidget* widget, const QWidget* window) {
  return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

TEST(HiDpi, AtScaleTwoTheWholeWindowFitsTheScreenWithItsBottomButtons) {
  ASSERT_TRUE(SCALED_SCREEN);
  testing::qt_app();
  MainWindow window;
  window.set_loaded_state(true);
  window.show();
  QCoreApplication::processEvents();
  const QRect room = window.screen()->availableGeometry();
  ASSERT_EQ(room.size(), QSize(640, 400)) << "the scaled test screen";

  EXPECT_LE(window.minimumWidth(), room.width());
  EXPECT_LE(window.minimumHeight(), room.height());
  EXPECT_TRUE(room.contains(window.frameGeometry()))
      << window.frameGeometry().width() << "x" << window.frameGeometry().height();
  // Made as small as it goes, every bottom button is still on show, whole and apart.
  window.resize(1, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.size(), window.minimumSize());
  const MainWidgets& w = window.widgets();
  for (const QPushButton* b : {w.btn_export_all, w.btn_import_png, w.btn_import_original, w.btn_export_png}) {
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(window.rect().contains(in_window(b, &window))) << b->text().toStdString();
  }
  EXPECT_EQ(w.btn_export_all->text(), QStringLiteral("Export all PNGs"));
  EXPECT_EQ(w.btn_import_png->text(), QStringLiteral("Import PNG"));
  EXPECT_EQ(w.btn_export_png->text(), QStringLiteral("Export PNG"));
  EXPECT_LT(in_window(w.btn_import_original, &window).right(), in_window(w.btn_export_png, &window).left());
}

}  // namespace
}  // namespace quibor
