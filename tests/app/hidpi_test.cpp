// The window on a 1280 x 800 screen at a scale factor of 2, where the screen offers 640 x 400.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <memory>
#include <string>
#include <vector>

#include "app/archive_chooser.h"
#include "app/main_window.h"
#include "app/recolour_dialog.h"
#include "app/row_chooser.h"
#include "views/qt_app.h"

namespace quibor {
namespace {

// Set before qt_app.h makes the QApplication, which happens when the first test starts.
const bool SCALED_SCREEN = [] {
  // The scale factor has to be in the environment before the application object exists, which a
  // namespace-scope initialiser ensures because it runs before any test body. At 2, the 1280 x 800
  // screen becomes 640 x 400 in Qt's own units.
  qputenv("QT_SCALE_FACTOR", "2");
  // Adjacent literals are joined at compile time, so QUIBOR_SOURCE_DIR must be a string literal.
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUIBOR_SOURCE_DIR "/tests/app/screen_1280x800.json");
  return true;
}();

// Gives the widget's rectangle in the window's coordinates, so that widgets with different parents
// can be compared. The window must be an ancestor of the widget, as mapTo requires.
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
  // Stops the test if the scaled screen is not in use, since every later limit is measured against
  // it.
  ASSERT_EQ(room.size(), QSize(640, 400)) << "the scaled test screen";

  EXPECT_LE(window.minimumWidth(), room.width());
  EXPECT_LE(window.minimumHeight(), room.height());
  EXPECT_TRUE(room.contains(window.frameGeometry()))
      << window.frameGeometry().width() << "x" << window.frameGeometry().height();
  // Made as small as it goes, every bottom button is still on show, whole and apart.
  window.resize(1, 1);
  // Lets the layouts settle after the resize, so the button positions read below are the current
  // ones.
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
  EXPECT_EQ(w.btn_import_original->text(), QStringLiteral("Import (Original Palette)"));
  EXPECT_FALSE(in_window(w.btn_import_original, &window).intersects(in_window(w.btn_export_png, &window)));
}

// The dialogs the window opens, each with hundreds of rows where it lists any, fit the same
// screen with their OK and Cancel buttons.
TEST(HiDpi, AtScaleTwoTheChoosersAndTheRecolourDialogFitTheScreen) {
  testing::qt_app();
  MainWindow window;
  window.show();
  QCoreApplication::processEvents();
  const QRect room = window.screen()->availableGeometry();
  std::vector<ArchiveChoice> archives;
  std::vector<std::string> rows;
  for (int i = 0; i < 300; ++i) {
    archives.push_back({"a/0/2/9#" + std::to_string(i), 16844, 2});
    rows.push_back("Member " + std::to_string(i) + "    16844 bytes    2 textures");
  }
  // Each dialog also has the window as its Qt parent. The vector is declared after the window and
  // so is destroyed first; each dialog then leaves its parent's list before the window would
  // delete it.
  std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> dialogs;
  dialogs.emplace_back("ROM archives",
                       std::make_unique<ArchiveChooserDialog>(QStringLiteral("Select a particle archive"),
                                                              QStringLiteral("game.nds"), archives, &window));
  dialogs.emplace_back("NARC members",
                       std::make_unique<RowChooser>("Select a particle archive", "a.narc", rows, &window));
  dialogs.emplace_back("Recolour", std::make_unique<RecolorDialog>(
                                       QStringLiteral("Texture 00"), [](const RecolorOptions&) {}, &window));
  for (const auto& [name, dialog] : dialogs) {
    SCOPED_TRACE(name);
    // show() returns at once, where exec() would wait for an answer and hold up the loop.
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(room.contains(dialog->frameGeometry()))
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
    const auto* buttons = dialog->findChild<QDialogButtonBox*>();
    // The loop below dereferences the pointer, so a dialog with no button box ends the test here.
    ASSERT_NE(buttons, nullptr);
    for (const QAbstractButton* b : buttons->buttons())
      EXPECT_TRUE(dialog->rect().contains(in_window(b, dialog.get()))) << b->text().toStdString();
    // Takes this dialog off the screen before the next one is shown and measured.
    dialog->hide();
  }
}

}  // namespace
}  // namespace quibor
