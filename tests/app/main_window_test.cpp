/*
 * Drives the main window with real Qt events and checks its layout, colours, keyboard focus and
 * the effect of each command on the opened file. The fixtures build on one another: a bare window,
 * then a window with an editor and an archive in a temporary folder, then an opened archive with
 * the focus on the list. A click or menu action goes through the window to the editor, which takes
 * its answers from scripted dialogs and shows the result in the window again. Tests therefore
 * queue the answers before the action, and then read the widgets, the recorded boxes and the
 * document's bytes. The last tests call small helper functions directly, without an editor.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <QAction>
#include <QBoxLayout>
#include <QColorDialog>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "app/command_guard.h"
#include "app/qt_dialogs.h"
#include "app/resources.h"
#include "app/style.h"
#include "archive/file_io.h"
#include "editor/editor.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"
#include "views/palette_panel.h"
#include "views/qt_app.h"
#include "views/qt_theme.h"
#include "views/texture_list.h"
#include "views/zoomable_preview.h"

namespace quibor {
namespace {

using testing::ArchiveBuilder;
using testing::Box;
using testing::make_tex_param;
using testing::qt_app;
using testing::repeat;
using testing::ScriptedDialogs;

namespace fs = std::filesystem;

// A temporary folder removed at the end of the test.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and afterwards the
    // pattern holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "quibor-app-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() { fs::remove_all(path); }
};

// Two textures of different sizes: an 8 x 8 PLTT16 and a 16 x 8 PLTT4.
Bytes two_texture_archive() {
  // Both textures take 32 bytes: 64 pixels at 4 bits, and 128 pixels at 2 bits. The first palette
  // is 16 two-byte colours, each 0x1F1F; the second is red, green, blue and white.
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21), repeat(32, 0x1F))
      .block(make_tex_param(TextureFormat::pltt4, 16, 8), repeat(32, 0xE4),
             testing::words({0x001F, 0x03E0, 0x7C00, 0x7FFF}))
      .build();
}

// A window with no editor attached. Members are built in the order they are declared, so the
// application must stay above the window, and the reference to the window's widgets below it.
class WindowTest : public ::testing::Test {
 protected:
  QApplication& app_ = qt_app();  // before any widget
  MainWindow window;
  const MainWidgets& w = window.widgets();
};

TEST_F(WindowTest, StartsAt768By432AndCannotShrink) {
  window.show();
  EXPECT_EQ(window.size(), QSize(768, 432));
  EXPECT_EQ(window.minimumSize(), QSize(768, 432));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quibor Spa Editor"));
  // Run from the build tree, whose share folder holds our icon.
  EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(WindowTest, PanelsShareTheWidthFourTwoFourWithTwelvePixelGaps) {
  window.show();
  // The last size divides unevenly, so the shares fall between pixels. For a main area 768 wide,
  // inner is 756 and the columns are 302.4, 151.2 and 302.4, which is why the widths below may be
  // off by one.
  for (const QSize size : {QSize(768, 432), QSize(1200, 700), QSize(1001, 555)}) {
    window.resize(size);
    QCoreApplication::processEvents();
    const QRect l = w.left_panel->geometry();
    const QRect m = w.middle_panel->geometry();
    const QRect r = w.right_panel->geometry();
    const int inner = w.main->width() - 12;
    EXPECT_EQ(l.left(), 6);
    // QRect::right() is the last pixel inside the rectangle, left + width - 1, so a margin of 6
    // ends at width - 7. The gaps below subtract 1 for the same reason.
    EXPECT_EQ(r.right(), w.main->width() - 7);
    EXPECT_EQ(m.left() - l.right() - 1, 12);
    EXPECT_EQ(r.left() - m.right() - 1, 12);
    // Columns (panel plus its outer padding) in the ratio 4 : 2 : 4, to the pixel.
    EXPECT_NEAR(l.width() + 6, inner * 0.4, 1.0) << size.width();
    EXPECT_NEAR(m.width() + 12, inner * 0.2, 1.0) << size.width();
    EXPECT_NEAR(r.width() + 6, inner * 0.4, 1.0) << size.width();
    for (const QRect& p : {l, m, r}) {
      EXPECT_EQ(p.top(), 6);
      EXPECT_EQ(p.height(), w.main->height() - 12);
    }
  }
}

// Inside `main` of 640 x 400 (628 between the margins): a panel whose share is short of its least
// width takes it, the others share what is left 2 : 4 (or 4 : 4, 4 : 2); leasts that cannot all fit
// leave the ratio.
TEST(PanelGeometry, APanelShortOfItsLeastTakesItAndTheOthersShareTheRestByWeight) {
  // One set of least widths for the left, middle and right panels, with the panel widths expected
  // from it.
  struct Case {
    std::array<int, 3> least;
    std::array<int, 3> widths;  // the panels'
  };
  // With no leasts, 628 splits into 251.2, 125.6 and 251.2; less the padding of 6, 12 and 6, that
  // gives about 245, 113 and 246. A least of 330 takes 336 with its padding and leaves 292, shared
  // as 97.3 and 194.7, hence 85 and 189. With leasts of 330 and 100, the middle panel falls short
  // only once the left one has taken its width, so it is fixed too and the right panel gets 628 -
  // 336 - 112 - 6 = 174. In each row the widths add up to 604, which is 628 less two gaps of 12.
  const Case cases[] = {
      {{0, 0, 0}, {245, 113, 246}},  {{240, 0, 0}, {245, 113, 246}},   {{330, 0, 0}, {330, 85, 189}},
      {{0, 0, 400}, {142, 62, 400}}, {{330, 100, 0}, {330, 100, 174}}, {{400, 200, 100}, {245, 113, 246}},
  };
  for (const Case& c : cases) {
    // Calls the layout arithmetic directly, so this test needs neither an application nor a
    // window.
    const auto rects = panel_geometry(QSize(640, 400), c.least);
    SCOPED_TRACE(std::to_string(c.least[0]) + " " + std::to_string(c.least[1]) + " " +
                 std::to_string(c.least[2]));
    for (std::size_t i = 0; i < rects.size(); ++i) EXPECT_EQ(rects[i].width(), c.widths[i]) << i;
    EXPECT_EQ(rects[0].left(), 6);
    EXPECT_EQ(rects[1].left() - rects[0].right() - 1, 12);
    EXPECT_EQ(rects[2].left() - rects[1].right() - 1, 12);
    EXPECT_EQ(rects[2].right(), 640 - 7);
  }
}

TEST_F(WindowTest, NotLoadedHidesTheBarsAndDisablesSaveAndButtons) {
  // Must come before the visibility checks: children of a hidden window count as not visible, so
  // the bars would pass for the wrong reason.
  window.show();
  EXPECT_FALSE(w.save_action->isEnabled());
  EXPECT_TRUE(w.open_action->isEnabled());
  EXPECT_TRUE(w.exit_action->isEnabled());
  EXPECT_FALSE(w.bottom_left_bar->isVisible());
  EXPECT_FALSE(w.preview_bottom_bar->isVisible());
  for (QPushButton* b : {w.btn_export_all, w.btn_import_png, w.btn_import_original, w.btn_export_png}) {
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  }
}

TEST_F(WindowTest, ExitWithNoEditorClosesTheWindowAtOnce) {
  window.show();
  // The fixture attaches no editor, so there is no document to ask about and the close must go
  // straight through.
  w.exit_action->trigger();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowTest, LoadedStatePlacesEachBarOnceAtTheBottomOfItsPanel) {
  window.show();
  // Counted before loading, so the check below does not depend on how many items the panel starts
  // with.
  const int left_items = w.left_panel->layout()->count();
  window.set_loaded_state(true);
  // The repeat is deliberate: a second call must not add the bar to the layout again, so the count
  // may grow by one only.
  window.set_loaded_state(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.left_panel->layout()->count(), left_items + 1);
  EXPECT_TRUE(w.save_action->isEnabled());
  for (QPushButton* b : {w.btn_export_all, w.btn_import_png, w.btn_import_original, w.btn_export_png}) {
    EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  }
  for (auto [bar, panel] :
       {std::pair{w.bottom_left_bar, w.left_panel}, std::pair{w.preview_bottom_bar, w.right_panel}}) {
    EXPECT_TRUE(window.bar_placed(bar));
    EXPECT_TRUE(bar->isVisible());
    // 6 pixels from the panel's sides and bottom, inside its 1-pixel border.
    EXPECT_EQ(bar->geometry().left(), 1 + 6);
    // The three terms are the border, the gap and the inclusive right edge of QRect. In a panel
    // 300 wide the bar's last pixel is 292.
    EXPECT_EQ(bar->geometry().right(), panel->width() - 1 - 6 - 1);
    EXPECT_EQ(bar->geometry().bottom(), panel->height() - 1 - 6 - 1);
  }
  EXPECT_LT(w.left_list_frame->geometry().bottom(), w.bottom_left_bar->geometry().top());
  // "Export PNG" sits at the right edge of its bar, the two imports at the left.
  EXPECT_EQ(w.btn_import_png->geometry().left(), 0);
  EXPECT_EQ(w.btn_export_png->geometry().right(), w.preview_bottom_bar->width() - 1);
  // The + 1 steps to the first pixel after the button, and the 4 is the gap between the two.
  EXPECT_EQ(w.btn_import_original->geometry().left(), w.btn_import_png->geometry().right() + 1 + 4);
}

TEST_F(WindowTest, TheShortenedLabelComesBackWholeWhenTheWindowWidensAgain) {
  window.set_loaded_state(true);
  window.show();
  // Goes from wide to narrow and back, so a label shortened on the way must be restored from its
  // full text. The 600 asks for less than the minimum width of 768 that a new window has.
  for (const QSize size : {QSize(1100, 600), QSize(768, 432), QSize(600, 432), QSize(1100, 600)}) {
    window.resize(size);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(w.btn_import_original->text(), QStringLiteral("Import (Original Palette)"));
}

TEST_F(WindowTest, ButtonTextsStayWholeAndTheRowWrapsInANarrowWindow) {
  window.set_loaded_state(true);
  window.show();
  window.resize(1100, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.btn_export_all->text(), QStringLiteral("Export all PNGs"));
  EXPECT_EQ(w.btn_import_png->text(), QStringLiteral("Import PNG"));
  EXPECT_EQ(w.btn_import_original->text(), QStringLiteral("Import (Original Palette)"));
  EXPECT_EQ(w.btn_export_png->text(), QStringLiteral("Export PNG"));
  // Side by side, Export PNG at the right edge.
  EXPECT_EQ(w.btn_import_png->y(), w.btn_export_png->y());
  // The bar is the button's parent, so the button's geometry is measured from the bar's own left
  // edge.
  EXPECT_EQ(w.btn_export_png->geometry().right(), w.preview_bottom_bar->width() - 1);
  window.resize(768, 432);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.btn_import_png->text(), QStringLiteral("Import PNG"));
  EXPECT_EQ(w.btn_export_png->text(), QStringLiteral("Export PNG"));
  EXPECT_EQ(w.btn_import_original->text(), QStringLiteral("Import (Original Palette)"));
  // The text property stays whole even when a button is too narrow to draw it, so the width is
  // checked against the size hint as well.
  EXPECT_GE(w.btn_import_original->width(), w.btn_import_original->sizeHint().width());
  // The row wraps: Export PNG goes below, and the three never overlap.
  EXPECT_GT(w.btn_export_png->y(), w.btn_import_png->y());
  EXPECT_FALSE(w.btn_import_original->geometry().intersects(w.btn_export_png->geometry()));
  EXPECT_TRUE(w.preview_bottom_bar->rect().contains(w.btn_export_png->geometry()));
}

TEST_F(WindowTest, ListUsesTheFixedPitchListFontAndTheThemeColours) {
  window.show();
  // QFontInfo reports the font that Qt really found, whereas the widget's QFont only says what was
  // asked for.
  const QFontInfo info(w.listbox->font());
  EXPECT_TRUE(info.fixedPitch());
  EXPECT_EQ(info.pointSize(), 10);
  window.set_rows({"Texture 00", "Texture 01"});  // short: the probes right of the text see the background
  window.select_row(0);
  QCoreApplication::processEvents();
  // The viewport is grabbed rather than the list, because visualItemRect gives viewport
  // coordinates and the probes can then use them unchanged.
  const QImage img = w.listbox->viewport()->grab().toImage();
  const QRect row0 = w.listbox->visualItemRect(w.listbox->item(0));
  const QRect row1 = w.listbox->visualItemRect(w.listbox->item(1));
  EXPECT_EQ(img.pixelColor(row0.right() - 2, row0.center().y()), theme_qcolor(THEME.select_bg));
  EXPECT_EQ(img.pixelColor(row1.right() - 2, row1.center().y()), theme_qcolor(THEME.list_bg));
  // This probe lies near the bottom, below both rows, and so checks the empty part of the list.
  EXPECT_EQ(img.pixelColor(2, img.height() - 2), theme_qcolor(THEME.list_bg));
}

TEST_F(WindowTest, PanelsHaveAOnePixelBorderOnThePanelBackground) {
  window.show();
  QCoreApplication::processEvents();
  const QImage img = w.middle_panel->grab().toImage();
  // Columns 0 and width - 1 are the border itself, while column 2 is already inside it.
  EXPECT_EQ(img.pixelColor(0, 20), theme_qcolor(THEME.frame_bd));
  EXPECT_EQ(img.pixelColor(img.width() - 1, 20), theme_qcolor(THEME.frame_bd));
  EXPECT_EQ(img.pixelColor(2, 20), theme_qcolor(THEME.panel_bg));
  const QImage canvas = w.preview->grab().toImage();
  // No file is open, so the middle of the preview shows its bare background.
  EXPECT_EQ(canvas.pixelColor(canvas.width() / 2, canvas.height() / 2), theme_qcolor(THEME.canvas_bg));
}

// A window joined to an editor whose dialogs are scripted. SetUp writes the two-texture archive
// but does not open it, so a test can open it by path or through the menu, or write another file
// over it first.
class WindowWithEditor : public WindowTest {
 protected:
  void SetUp() override {
    window.attach(editor);
    window.show();
    archive = dir.path / "two.spa";
    const Bytes bytes = two_texture_archive();
    write_whole_file(archive.string(), bytes);
  }
  // The size at which the preview draws its image. With no image it is a default QSize, which is
  // -1 x -1 and so equals no real size.
  QSize shown_size() const {
    const auto p = w.preview->placement();
    return p ? QSize(static_cast<int>(p->width), static_cast<int>(p->height)) : QSize();
  }
  // Holds a queue of answers for each kind of question and records what was asked. A question with
  // no answer queued counts as cancelled, which several tests rely on.
  ScriptedDialogs dialogs;
  // Built from the dialogs, which must therefore be declared above it; the window belongs to the
  // base class and exists already.
  Editor editor{dialogs, window};
  TempDir dir;
  fs::path archive;
};

TEST_F(WindowWithEditor, OpenFromTheMenuFillsTheListAndShowsTheFirstTexture) {
  dialogs.open_answers.push_back(archive.string());
  w.open_action->trigger();
  ASSERT_EQ(w.listbox->count(), 2);
  // The last column is where the block starts: 0x00010, 16 bytes into the file.
  EXPECT_EQ(w.listbox->item(0)->text().toStdString(), "Texture 00       32 bytes    PLTT16      0x00010");
  EXPECT_EQ(window.selected_row(), 0u);
  EXPECT_EQ(shown_size(), QSize(8, 8));
  EXPECT_EQ(w.palette_inner->count(), 16u);
  EXPECT_TRUE(window.bar_placed(w.bottom_left_bar));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0], (Box{MessageKind::information, "Ready", "2 textures loaded"}));
}

TEST_F(WindowWithEditor, UserSelectionByKeyRefreshesButTheProgramsSelectionDoesNot) {
  editor.open_path(archive.string());
  window.select_row(1);  // the program's own choice: no refresh
  // Row 1 is now selected while the preview still has the 8 x 8 image of row 0, which shows that
  // no refresh took place.
  EXPECT_EQ(shown_size(), QSize(8, 8));
  // Back to row 0, so that the End key below makes a real change of row.
  window.select_row(0);
  w.listbox->setFocus();
  QTest::keyClick(w.listbox, Qt::Key_End);
  EXPECT_EQ(window.selected_row(), 1u);
  EXPECT_EQ(shown_size(), QSize(16, 8));
  EXPECT_EQ(w.palette_inner->count(), 4u);
  QTest::keyClick(w.listbox, Qt::Key_Up);
  EXPECT_EQ(shown_size(), QSize(8, 8));
}

// Two textures: an 8 x 8 PLTT256 of 256 colours (so the palette scrolls) and an 8 x 8 PLTT16.
Bytes scrolling_palette_archive() {
  Bytes palette;
  // Each colour is two bytes, low byte first, so colour 5 is 05 00 and all 256 differ. The counter
  // is 16 bits wide because an 8-bit one could never reach 256.
  for (std::uint16_t i = 0; i < 256; ++i) {
    palette.push_back(static_cast<std::uint8_t>(i));
    palette.push_back(0);
  }
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt256, 8, 8), repeat(64, 0x05), palette)
      .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21), repeat(32, 0x1F))
      .build();
}

// Opens the archive with the long palette, and gives the list the keyboard focus that each test
// then tries to take away.
class FocusTest : public WindowWithEditor {
 protected:
  void SetUp() override {
    // Has to run first: it attaches the editor and sets the archive path that the next line writes
    // over.
    WindowWithEditor::SetUp();
    write_whole_file(archive.string(), scrolling_palette_archive());
    editor.open_path(archive.string());
    window.activateWindow();
    // A widget has the focus only while its window is active, and activation may arrive late, so
    // the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    w.listbox->setFocus();
    ASSERT_TRUE(w.listbox->hasFocus());
  }
  // The arrow key reaches the list: the selection moves from row 0 to row 1.
  void expect_down_moves_the_selection() {
    EXPECT_TRUE(w.listbox->hasFocus())
        << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->metaObject()->className()
                                                   : "no focus");
    // The key goes to whichever widget holds the focus, as a user's key press would. Sent straight
    // to the list, it would move the selection even after the focus had been lost.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(window.selected_row(), 1u);
  }
};

TEST_F(FocusTest, ACancelledSwatchClickLeavesTheArrowsOnTheList) {
  // No colour answer is queued, so the chooser is asked once and comes back cancelled.
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(3).center());
  EXPECT_EQ(dialogs.color_requests, 1);
  expect_down_moves_the_selection();
}

TEST_F(FocusTest, AnAnsweredSwatchClickLeavesTheArrowsOnTheList) {
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(3).center());
  // Shows that the edit took place, so the focus is tested after a palette change and not after
  // another cancelled click.
  EXPECT_EQ(w.palette_inner->fill(3), QColor(0, 0, 0));
  expect_down_moves_the_selection();
}

TEST_F(FocusTest, AClickOnThePaletteScrollBarLeavesTheArrowsOnTheList) {
  // Without a scroll range the click below could not move anything; the 256 colours provide one.
  ASSERT_GT(w.palette_scrollbar->maximum(), 0);
  // A point 30 pixels above the lower end of the bar. The bar stands at 0 with its slider at the
  // top, so the click lands below the slider and pages down.
  const QPoint trough(w.palette_scrollbar->width() / 2, w.palette_scrollbar->height() - 30);
  QTest::mouseClick(w.palette_scrollbar, Qt::LeftButton, Qt::NoModifier, trough);
  EXPECT_GT(w.palette_scrollbar->value(), 0);
  expect_down_moves_the_selection();
}

TEST_F(WindowWithEditor, CtrlClickCannotUnselectTheSelectedRow) {
  editor.open_path(archive.string());
  const QRect row0 = w.listbox->visualItemRect(w.listbox->item(0));
  // Ctrl with a click usually toggles a row in a Qt list. Here it must leave the row selected,
  // since the preview and palette show the selected texture.
  QTest::mouseClick(w.listbox->viewport(), Qt::LeftButton, Qt::ControlModifier, row0.center());
  EXPECT_EQ(window.selected_row(), 0u);
  EXPECT_EQ(shown_size(), QSize(8, 8));
  // Ctrl+Space is the keyboard's way to toggle the current row, so it is held to the same rule.
  QTest::keyClick(w.listbox, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(window.selected_row(), 0u);
}

// Rows of one length whose gaps differ (a shorter size, a longer gap) narrow by different amounts:
// at every width every row fits once squeezed, with no sideways bar.
TEST_F(WindowTest, EveryRowFitsTheListNotOnlyTheFirstOfTheLongest) {
  window.show();
  // Both rows have the same number of characters, but the first has one more space before its
  // size. A squeeze worked out from the first row alone could leave the second too wide.
  window.set_rows({"Texture 00      256 bytes    A5I3        0x00A90",
                   "Texture 04     4096 bytes    A5I3        0x00E30"});
  const auto* list = static_cast<TextureList*>(w.listbox);
  std::set<int> squeezes;
  // Small steps of 2 pixels, so that widths just before and just after a change of squeeze are
  // both tried.
  for (int width = 768; width <= 1000; width += 2) {
    window.resize(width, 432);
    QCoreApplication::processEvents();
    squeezes.insert(list->squeeze());
    for (int i = 0; i < list->count(); ++i) {
      const QString shown = list->shown_text(list->item(i)->text());
      EXPECT_LE(list->fontMetrics().horizontalAdvance(shown), list->viewport()->width())
          << width << ": " << shown.toStdString();
    }
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << width << ", squeeze " << list->squeeze();
  }
  EXPECT_GE(squeezes.size(), 3u);  // the widths went through several squeezes
}

TEST_F(WindowWithEditor, RowsTellTheirDetailsAndLeftRightScrollThemSideways) {
  editor.open_path(archive.string());
  // The tooltip repeats the row with its full gaps and adds a line of details. The second block
  // starts at 0x70: the first one at 0x10 takes 96 bytes, of which 64 are texture and palette.
  EXPECT_EQ(w.listbox->item(1)->toolTip().toStdString(),
            "Texture 01       32 bytes    PLTT4       0x00070\n"
            "Texture 01: PLTT4, 16 x 8, 4 palette colours, colour 0 opaque, block at 0x00070");
  // At the default size the rows fit, their column gaps narrowed.
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.list_sideways_bar->isVisible());
  const auto* list = static_cast<TextureList*>(w.listbox);
  EXPECT_GT(list->squeeze(), 0);
  EXPECT_LE(list->fontMetrics().horizontalAdvance(list->shown_text(list->item(1)->text())),
            list->viewport()->width());
  // A row too long for any narrowing is cut, and a scroll bar below the list says so; Right shows
  // the rest, Left comes back; the row stays.
  window.set_rows({"Texture 00: " + std::string(60, 'x'), "Texture 01"});
  window.select_row(0);
  QCoreApplication::processEvents();
  QScrollBar* sideways = w.listbox->horizontalScrollBar();
  ASSERT_GT(sideways->maximum(), 0);
  EXPECT_TRUE(w.list_sideways_bar->isVisible());
  EXPECT_EQ(w.list_sideways_bar->style(), w.scrollbar->style());
  w.listbox->setFocus();
  // Far more key presses than needed; the bar stops at its maximum, so the extra ones do nothing.
  for (int i = 0; i < 100; ++i) QTest::keyClick(w.listbox, Qt::Key_Right);
  EXPECT_EQ(sideways->value(), sideways->maximum());
  EXPECT_EQ(window.selected_row(), 0u);
  // The row is drawn to its end, so the selected row's colour reaches the right edge.
  const QImage shown = w.listbox->viewport()->grab().toImage();
  const QRect row0 = w.listbox->visualItemRect(w.listbox->item(0));
  EXPECT_EQ(shown.pixelColor(shown.width() - 3, row0.center().y()), theme_qcolor(THEME.select_bg));
  // One step back from the end must land between the two ends, which shows that Left scrolls by
  // steps and does not jump to the start.
  QTest::keyClick(w.listbox, Qt::Key_Left);
  EXPECT_LT(sideways->value(), sideways->maximum());
  EXPECT_GT(sideways->value(), 0);
  // With room for whole rows the bar goes.
  window.resize(1600, 600);
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.list_sideways_bar->isVisible());
}

TEST_F(WindowWithEditor, ExitWithoutChangesClosesAtOnce) {
  editor.open_path(archive.string());
  w.exit_action->trigger();
  EXPECT_FALSE(window.isVisible());
  // An unchanged document gives nothing to lose, so no question may have been asked.
  EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(WindowWithEditor, ExitAndOpenAfterAnEditAskAndCancelKeepsAll) {
  editor.open_path(archive.string());
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(0).center());
  // Taken after the edit, so the comparison below shows that cancelling keeps the change and does
  // not bring back the opened file.
  const Bytes edited = editor.document().bytes();

  w.exit_action->trigger();  // cancelled
  EXPECT_TRUE(window.isVisible());
  w.open_action->trigger();  // cancelled, before the file dialog
  // An empty list of requests proves the order: the question about changes comes first, and
  // cancelling it means no file is asked for.
  EXPECT_TRUE(dialogs.open_requests.empty());
  EXPECT_EQ(editor.document().bytes(), edited);
  const Box question{MessageKind::information, "Unsaved changes",
                     "The changes to two.spa have not been saved.\nDo you want to save your changes?"};
  EXPECT_EQ(dialogs.questions, (std::vector<Box>{question, question}));

  // The two earlier questions found no answer and counted as cancelled; this one lets the third go
  // through.
  dialogs.discard_answers.push_back(DiscardAnswer::discard);
  EXPECT_TRUE(window.close());  // closing the window asks the same way
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(dialogs.questions.size(), 3u);
}

TEST_F(WindowWithEditor, ATooLargeTextureEmptiesBothViewsAndTheOldSwatchesEditNothing) {
  // The second texture claims 8192 x 4096 = 33554432 pixels, eight times the limit, with only 32
  // bytes of data. The file still opens, and the size is refused only when the row is selected.
  write_whole_file(archive.string(),
                   ArchiveBuilder()
                       .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21), repeat(32, 0x1F))
                       .block(make_tex_param(TextureFormat::pltt16, 8192, 4096), repeat(32, 0x21))
                       .build());
  editor.open_path(archive.string());
  // Drops the message shown on opening, so the box counted below can only come from selecting row
  // 1.
  dialogs.boxes.clear();
  const Bytes before = editor.document().bytes();
  // Taken while the swatches of row 0 exist, because the palette is empty once row 1 is selected.
  const QPoint swatch = w.palette_inner->swatch_rect(0).center();
  QTest::mouseClick(w.listbox->viewport(), Qt::LeftButton, Qt::NoModifier,
                    w.listbox->visualItemRect(w.listbox->item(1)).center());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0],
            (Box{MessageKind::error, "Error",
                 "The image is 8192x4096 pixels, more than the limit of 4194304 pixels (2048x2048)."}));
  EXPECT_FALSE(w.preview->placement().has_value());
  EXPECT_EQ(w.palette_inner->count(), 0u);

  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier, swatch);
  // The click falls where a swatch used to be. An answer is waiting in the queue, so a count of 0
  // means that the chooser was not even asked.
  EXPECT_EQ(dialogs.color_requests, 0);
  EXPECT_EQ(editor.document().bytes(), before);

  // The folder does not exist yet, so the export has to create it. It saves texture 00 and names
  // the refused one in its message.
  dialogs.folder_answers.push_back((dir.path / "out").string());
  w.btn_export_all->click();
  EXPECT_TRUE(fs::exists(dir.path / "out" / "texture_00.png"));
  EXPECT_EQ(dialogs.boxes.back(),
            (Box{MessageKind::information, "Exported",
                 "1 textures saved in:\n" + (dir.path / "out").string() + "\n\nLeft out: Texture 01."}));
}

TEST_F(WindowWithEditor, ASwatchClickStoresTheRoundedColour) {
  editor.open_path(archive.string());
  dialogs.color_answers.push_back(ChosenColor{255, 128, 0, "#ff8000"});
  const QRect slot2 = w.palette_inner->swatch_rect(2);
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier, slot2.center());
  EXPECT_EQ(dialogs.color_requests, 1);
  // Each channel is stored in 5 bits. Green 128 x 31 / 255 is 15.6, rounded to 16, and 16 is shown
  // as 16 x 8 + 16 / 4 = 132, or 0x84. Red 255 becomes 31 and is shown as 0xFF again.
  EXPECT_EQ(w.palette_inner->fill(2), QColor(0xFF, 0x84, 0x00));
  const auto& pal = editor.document().records()[0].pal_data;
  // Slot 2 starts at byte 4, with two bytes to a colour. Red 31 plus green 16 shifted left by 5 is
  // 0x021F, stored low byte first as 1F 02.
  EXPECT_EQ(pal[4], 0x1F);
  EXPECT_EQ(pal[5], 0x02);
}

// Scripted answers, but the real colour chooser.
struct RealColourChooser : ScriptedDialogs {
  QtDialogs qt;
  // Only the colour question goes to the real Qt dialog; every other one keeps its scripted
  // answer.
  std::optional<ChosenColor> choose_color(RgbTriple preset) override { return qt.choose_color(preset); }
};

TEST_F(WindowTest, TheChooserOpensOnTheSwatchColourSoEnterKeepsEveryByte) {
  RealColourChooser chooser;
  Editor editor(chooser, window);
  window.attach(editor);
  window.show();
  TempDir dir;
  const std::string archive = (dir.path / "two.spa").string();
  write_whole_file(archive, two_texture_archive());
  editor.open_path(archive);
  const Bytes before = editor.document().bytes();
  const QColor swatch = w.palette_inner->fill(5);
  bool seen = false;
  // Must be set before the click: the chooser is modal and the click does not return until it
  // closes, so the timer fires inside the chooser's own event loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    // A failed ASSERT here leaves only the lambda, not the test. The flag then stays false and the
    // check after the click reports it.
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_EQ(dialog->currentColor(), swatch);
    // Return accepts the colour the chooser opened with, without any change to it.
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(5).center());
  EXPECT_TRUE(seen);
  // Going to 8 bits a channel and back must lose nothing. The swatch's colour is 0x1F1F, whose
  // green of 24 is shown as 198 and rounds to 24 again.
  EXPECT_EQ(editor.document().bytes(), before);
  EXPECT_EQ(w.palette_inner->fill(5), swatch);
}

TEST_F(WindowWithEditor, AMemberOfANarcOpensAndSavesAsTheWholeNarcWithOnlyTheColourChanged) {
  // Member 0 is nine filler bytes and no particle archive, so the chooser should list member 1
  // alone.
  const Bytes narc = testing::NarcBuilder()
                         .member(Bytes(9, 0x44))
                         .member(testing::as_particle_archive(two_texture_archive()))
                         .build();
  write_whole_file((dir.path / "a.narc").string(), narc);
  dialogs.open_answers.push_back((dir.path / "a.narc").string());
  // The answer is a row in the chooser, not a member number: row 0 stands for member 1.
  dialogs.member_answers.push_back(0);  // the only particle archive: member 1
  w.open_action->trigger();
  ASSERT_EQ(dialogs.member_requests.size(), 1u);
  EXPECT_EQ(dialogs.member_requests[0].rows.size(), 1u);
  ASSERT_EQ(w.listbox->count(), 2);

  dialogs.color_answers.push_back(ChosenColor{0, 255, 0, "#00ff00"});
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(2).center());
  dialogs.save_answers.push_back((dir.path / "edited.narc").string());
  w.save_action->trigger();
  EXPECT_EQ(dialogs.save_requests.back().initial_name, "edited.narc");
  const Bytes saved = read_whole_file((dir.path / "edited.narc").string());
  // The sizes must match before the loop, which uses one index for both files.
  ASSERT_EQ(saved.size(), narc.size());
  int differing = 0;
  for (std::size_t i = 0; i < saved.size(); ++i) differing += saved[i] != narc[i] ? 1 : 0;
  // The old colour 0x1F1F is stored as 1F 1F and the new green 0x03E0 as E0 03, so both bytes of
  // the one colour differ and nothing else may.
  EXPECT_EQ(differing, 2);
}

TEST_F(WindowWithEditor, AnArchiveInARomImageOpensAndSavesAsTheWholeRomWithOnlyTheColourChanged) {
  // The overlay and the text file are there to be carried through the save; a changed byte in
  // either would raise the count at the end.
  const Bytes rom = testing::RomBuilder()
                        .overlay(Bytes(40, 0xA0))
                        .file("a/1/8/8", testing::NarcBuilder()
                                             .member(Bytes(9, 0x44))
                                             .member(testing::as_particle_archive(two_texture_archive()))
                                             .build())
                        .file("msg/notes.txt", Bytes(12, 'x'))
                        .build();
  write_whole_file((dir.path / "game.nds").string(), rom);
  dialogs.open_answers.push_back((dir.path / "game.nds").string());
  dialogs.archive_answers.push_back(0);  // the only particle archive: a/1/8/8#1
  w.open_action->trigger();
  ASSERT_EQ(dialogs.archive_requests.size(), 1u);
  // The operand is the file's path in the ROM, then # and the member's number in the NARC, counted
  // from 0.
  EXPECT_EQ(dialogs.archive_requests[0].rows.at(0).operand, "a/1/8/8#1");
  ASSERT_EQ(w.listbox->count(), 2);

  dialogs.color_answers.push_back(ChosenColor{0, 255, 0, "#00ff00"});
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(2).center());
  dialogs.save_answers.push_back((dir.path / "edited.nds").string());
  w.save_action->trigger();
  EXPECT_EQ(dialogs.save_requests.back().initial_name, "edited.nds");
  const Bytes saved = read_whole_file((dir.path / "edited.nds").string());
  ASSERT_EQ(saved.size(), rom.size());
  int differing = 0;
  for (std::size_t i = 0; i < saved.size(); ++i) differing += saved[i] != rom[i] ? 1 : 0;
  // The same two bytes as in the NARC test: 1F 1F becomes E0 03, and the rest of the image stays
  // as it was.
  EXPECT_EQ(differing, 2);
}

TEST_F(WindowWithEditor, AFailedSaveShowsSaveErrorAndTheWindowRunsOn) {
  editor.open_path(archive.string());
  dialogs.boxes.clear();
  // The parent folder is missing, so the file cannot be created and the save fails.
  const std::string target = (dir.path / "no such folder" / "out.spa").string();
  dialogs.save_answers.push_back(target);
  ::testing::internal::CaptureStderr();
  w.save_action->trigger();
  // The failure has to reach the user as a box. Text on stderr would mean that it had escaped to
  // the command guard, which writes there.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::error);
  EXPECT_EQ(dialogs.boxes[0].title, "Save error");
  EXPECT_EQ(dialogs.boxes[0].text, "Cannot write \"" + target + "\": No such file or directory.");
  // Still working: a later save to a writable place succeeds.
  dialogs.save_answers.push_back((dir.path / "out.spa").string());
  w.save_action->trigger();
  EXPECT_TRUE(fs::exists(dir.path / "out.spa"));
}

TEST(CommandGuard, WritesTheDescriptionAndSwallowsEveryException) {
  ::testing::internal::CaptureStderr();
  // A standard exception is reported by its own text. The int thrown next has none, so the guard
  // must catch it separately and write a general message. Reaching the line after each call shows
  // that neither escaped.
  run_guarded([] { throw std::runtime_error("the disk is full"); });
  run_guarded([] { throw 42; });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the disk is full\n"), std::string::npos);
  EXPECT_NE(err.find("unknown failure"), std::string::npos);
}

TEST(SafeConfig, DoesNothingForAnAbsentWidgetAndSwallowsFailures) {
  qt_app();
  bool called = false;
  // The callback takes a reference, so it must not run at all when there is no widget.
  safe_config(nullptr, [&](QWidget&) { called = true; });
  EXPECT_FALSE(called);
  QWidget widget;
  safe_config(&widget, [](QWidget& w) {
    w.setEnabled(false);
    throw std::runtime_error("option not supported");
  });
  // What the callback did before it threw stays in force: the failure is swallowed, not undone.
  EXPECT_FALSE(widget.isEnabled());
}

TEST(ResourceFolder, IsTheInstalledDataFolderOrElseTheWorkingDirectory) {
  TempDir dir;
  const fs::path bin = dir.path / "bin";
  const fs::path cwd = dir.path / "work";
  fs::create_directories(bin);
  // Neither the share folder nor the working directory has been created here, so the fallback is
  // returned without a check that it exists.
  EXPECT_EQ(resource_folder(bin, cwd), cwd);
  fs::create_directories(dir.path / "share" / "quibor-spa-editor");
  // The same call gives another answer once the folder exists. It is looked for beside bin, at
  // ../share/quibor-spa-editor.
  EXPECT_EQ(resource_folder(bin, cwd), dir.path / "share" / "quibor-spa-editor");
  // With an empty program folder there is no place to look from, so the working directory is used
  // even though the share folder now exists.
  EXPECT_EQ(resource_folder(fs::path(), cwd), cwd);
}

}  // namespace
}  // namespace quibor
