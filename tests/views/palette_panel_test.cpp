/*
 * Checks the palette panel's geometry, painting, mouse handling and text by driving a real widget.
 * The fixture shows the panel with a canvas of exactly 200 pixels, which gives nine columns, and
 * most expected positions follow from that and from cells of 20 pixels. Mouse and wheel events are
 * built by hand and sent straight to a widget, so their effect is there when the call returns.
 * Results are read from the inner grid, the scroll bar, a grabbed image or the panel's signal.
 */
#include "views/palette_panel.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include "views/palette_layout.h"
#include "views/qt_app.h"
#include "views/qt_theme.h"

namespace quibor {
namespace {

using testing::qt_app;

// Red counts up with the slot and green counts down, so the colours differ for up to 256 swatches;
// slot 0 is (0, 255, 64), which the fill test relies on. The text is left empty.
std::vector<Swatch> swatches(std::size_t n) {
  std::vector<Swatch> out;
  for (std::size_t i = 0; i < n; ++i) {
    const RgbTriple c{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0x40};
    out.push_back({c, ""});
  }
  return out;
}

TEST(PaletteLayout, ColumnsFitTheWidthAndAnUnlaidPanelCountsAs200) {
  // From 20 pixels up the cases fit (width - 5) / 20 rounded down, but at least 1: 204 gives 199 /
  // 20 = 9, 205 gives 200 / 20 = 10, and 24 gives 0, raised to 1. Widths below 20 count as 200 and
  // give 9.
  const std::pair<int, int> cases[] = {{200, 9}, {204, 9}, {205, 10}, {24, 1},
                                       {20, 1},  {19, 9},  {0, 9},    {1000, 49}};
  for (const auto& [width, cols] : cases) EXPECT_EQ(palette_columns(width), cols) << "width " << width;
}

class PalettePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.show();
    set_canvas_width(200);
  }
  // Makes the visible canvas (without the scroll bar) `w` pixels wide.
  void set_canvas_width(int w) {
    // The panel's width less the viewport's is what the scroll bar and frame take up, so adding it
    // to `w` leaves `w` for the canvas. The check below guards the tests that depend on exact
    // column counts.
    panel.resize(w + panel.width() - panel.viewport()->width(), 300);
    ASSERT_EQ(panel.viewport()->width(), w);
  }
  void move_to(QPoint pos) {
    // `pos` is in the grid's own coordinates, so it stays right however far the panel is scrolled.
    // The system pointer does not move.
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), panel.inner()->mapToGlobal(QPointF(pos)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.inner(), &event);
  }
  void click(QPoint pos) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(pos), panel.inner()->mapToGlobal(QPointF(pos)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.inner(), &event);
  }
  // Members are built in the order they are declared, so this must stay above `panel`: Qt aborts
  // when a widget is made without a QApplication.
  QApplication& app_ = qt_app();  // before any widget
  PalettePanel panel;
  const PaletteBinding binding{7, 3};
};

TEST_F(PalettePanelTest, TwoHundredFiftySixSwatchesMakeTwentyNineRowsOfNine) {
  panel.show_palette(binding, swatches(256));
  SwatchGrid& grid = *panel.inner();
  EXPECT_EQ(grid.columns(), 9);
  EXPECT_EQ(grid.width(), 200);
  // 256 swatches in nine columns fill 28 rows and leave 4 over, hence 29 rows of 20 pixels. Slot
  // 255 = 28 * 9 + 3 is the last of them, in row 28, column 3.
  EXPECT_EQ(grid.height(), 29 * 20);
  EXPECT_EQ(grid.swatch_rect(0), QRect(1, 1, 18, 18));
  EXPECT_EQ(grid.swatch_rect(255), QRect(3 * 20 + 1, 28 * 20 + 1, 18, 18));
  // The scroll range covers every row.
  EXPECT_EQ(panel.verticalScrollBar()->maximum(), 29 * 20 - panel.viewport()->height());
}

TEST_F(PalettePanelTest, TheWheelOverTheSwatchesDoesNotScrollButTheBarDoes) {
  panel.show_palette(binding, swatches(256));
  // An angle delta of -120 is one notch of a common wheel, turned down. The same event goes to
  // both widgets, so only the receiver makes the difference.
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(panel.viewport(), &down);
  EXPECT_EQ(panel.verticalScrollBar()->value(), 0);
  QCoreApplication::sendEvent(panel.verticalScrollBar(), &down);
  EXPECT_GT(panel.verticalScrollBar()->value(), 0);
}

TEST_F(PalettePanelTest, WideningFrom204To205AddsAColumnAtOnce) {
  panel.show_palette(binding, swatches(256));
  set_canvas_width(204);
  EXPECT_EQ(panel.inner()->columns(), 9);
  set_canvas_width(205);
  EXPECT_EQ(panel.inner()->columns(), 10);
  // Ten columns need 26 rows for 256 swatches, the last holding 6.
  EXPECT_EQ(panel.inner()->height(), 26 * 20);
  EXPECT_EQ(panel.inner()->width(), 205);
}

TEST_F(PalettePanelTest, ASwatchIsARingAroundAnOutlinedSquareOfItsColour) {
  panel.show_palette(binding, {{{0xFF, 0x84, 0x00}, "#FF8400"}, {{1, 2, 3}, "#010203"}});
  const QImage img = panel.inner()->grab().toImage();
  const QColor ring = theme_qcolor(THEME.frame_bd);
  const QColor back = theme_qcolor(THEME.panel_bg);
  // Walks the diagonal of slot 0 from both ends: gap at 0, ring at 1 and 18, background at 2 and
  // 17, outline at 3 and 16, fill from 4 to 15. The last four probes cross the gap at x = 19 and
  // 20 into slot 1, whose ring starts at 21.
  const std::pair<QPoint, QColor> probes[] = {
      {{0, 0}, back},
      {{1, 1}, ring},
      {{18, 18}, ring},
      {{2, 2}, back},
      {{17, 17}, back},
      {{3, 3}, ring},
      {{16, 16}, ring},
      {{4, 4}, QColor(0xFF, 0x84, 0x00)},
      {{15, 15}, QColor(0xFF, 0x84, 0x00)},
      {{19, 10}, back},
      {{20, 10}, back},
      {{21, 10}, ring},
      {{30, 10}, QColor(1, 2, 3)},
  };
  for (const auto& [at, color] : probes) {
    EXPECT_EQ(img.pixelColor(at), color) << "at " << at.x() << "," << at.y();
  }
}

TEST_F(PalettePanelTest, ClickOnASwatchReportsItsBindingAndSlotAndGapsDoNothing) {
  panel.show_palette(binding, swatches(20));
  QSignalSpy spy(&panel, &PalettePanel::swatch_clicked);
  click(QPoint(20 * 2 + 10, 20 + 10));    // row 1, column 2: slot 11
  click(QPoint(20, 5));                   // the 2-pixel gap between two swatches
  // Row 2, column 5 would be slot 2 * 9 + 5 = 23, but the palette ends at slot 19.
  click(QPoint(5 * 20 + 5, 20 * 2 + 5));  // past the last swatch
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<PaletteBinding>(), binding);
  EXPECT_EQ(spy.at(0).at(1).value<std::size_t>(), 11u);
}

TEST_F(PalettePanelTest, PointerOverASwatchShowsTheHand) {
  panel.show_palette(binding, swatches(4));
  move_to(QPoint(10, 10));
  EXPECT_EQ(panel.inner()->cursor().shape(), Qt::PointingHandCursor);
  move_to(QPoint(19, 10));
  EXPECT_EQ(panel.inner()->cursor().shape(), Qt::ArrowCursor);
  // Puts the pointer over slot 1 first, so that the arrow checked below can only come from the
  // leave event.
  move_to(QPoint(30, 10));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(panel.inner(), &leave);
  EXPECT_EQ(panel.inner()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PalettePanelTest, RebuildingUnderAStillPointerUpdatesTheCursor) {
  panel.show_palette(binding, swatches(4));
  move_to(QPoint(10, 10));
  // The event above does not move the system pointer, so it is placed on the same spot. No move
  // event is sent after this; the cursor has to change through the rebuilds alone.
  QCursor::setPos(panel.inner()->mapToGlobal(QPoint(10, 10)));
  ASSERT_EQ(panel.inner()->cursor().shape(), Qt::PointingHandCursor);
  panel.clear_palette();
  EXPECT_EQ(panel.inner()->cursor().shape(), Qt::ArrowCursor);
  panel.show_palette(binding, swatches(1));
  EXPECT_EQ(panel.inner()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(PalettePanelTest, EachSwatchTellsItsSlotColourAndStoredWord) {
  // The word has red in its low five bits: 0x021F is red 31, green 16, blue 0, and 16 * 255 / 31
  // rounds to 132, the 0x84 in the text. 0xFFFF has the top bit set too and must be shown as
  // stored. A slot past the end gives an empty string.
  panel.show_palette(binding, {{{255, 132, 0}, "#FF8400", 0x021F}, {{255, 255, 255}, "#FFFFFF", 0xFFFF}});
  EXPECT_EQ(panel.inner()->details(0), QStringLiteral("Slot 0: #FF8400, stored as 0x021F"));
  EXPECT_EQ(panel.inner()->details(1), QStringLiteral("Slot 1: #FFFFFF, stored as 0xFFFF"));
  EXPECT_EQ(panel.inner()->details(2), QString());
}

TEST_F(PalettePanelTest, OnlyTheGridTakesKeyboardFocusAndOnlyByTab) {
  for (QWidget* w :
       {static_cast<QWidget*>(&panel), panel.viewport(), static_cast<QWidget*>(panel.verticalScrollBar())}) {
    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className();
  }
  // With TabFocus a click on a swatch leaves the keyboard focus where it was.
  EXPECT_EQ(panel.inner()->focusPolicy(), Qt::TabFocus);
}

TEST_F(PalettePanelTest, FillsChangeOneSwatchAndClearingEmptiesThePanel) {
  panel.show_palette(binding, swatches(3));
  panel.set_swatch_fill(1, "#ff8000");
  panel.set_swatch_fill(9, "#ffffff");  // no such slot
  panel.set_swatch_fill(0, "not a colour");
  EXPECT_EQ(panel.inner()->fill(1), QColor(0xff, 0x80, 0x00));
  // Still the colour that swatches() gave slot 0, so text that is no colour changes nothing.
  EXPECT_EQ(panel.inner()->fill(0), QColor(0, 255, 0x40));
  panel.clear_palette();
  EXPECT_EQ(panel.inner()->count(), 0u);
  EXPECT_EQ(panel.inner()->height(), 0);
  EXPECT_FALSE(panel.inner()->binding());
}

}  // namespace
}  // namespace quibor
