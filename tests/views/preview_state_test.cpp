/*
 * Tests the zoom and pan arithmetic of the preview without any widget. Wheel and button steps
 * change the scale, drags change the offset, and placement() combines both with the canvas and
 * image sizes into a rectangle. Most tests start from a fresh state at scale 1.0 with no pan.
 */
#include "views/preview_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quibor {
namespace {

// Rounding this way gives the same double as a four-place literal, so the tables can be compared
// with EXPECT_EQ.
double rounded4(double v) {
  return std::round(v * 10000.0) / 10000.0;
}

TEST(PreviewState, WheelStepsGrowBy115OrShrinkAndClampAtHalfAnd8) {
  struct Step {
    int delta;
    double scale;  // after the step, to 4 places
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  std::vector<Step> in;
  // Fourteen steps reach 1.15^14 = 7.0757; the fifteenth would give 8.137 and is held at 8.0.
  for (double scale : {1.15, 1.3225, 1.5209, 1.749, 2.0114, 2.3131, 2.66, 3.059, 3.5179, 4.0456, 4.6524,
                       5.3503, 6.1528, 7.0757, 8.0, 8.0}) {
    in.push_back({120, scale});
  }
  // The clamp lost a step: one down from 8.0 is not back at 7.0757.
  in.push_back({-120, 6.9565});
  const std::vector<Case> cases = {
      {"in", in},
      {"out", {{-120, 0.8696}, {-120, 0.7561}, {-120, 0.6575}, {-120, 0.5718}, {-120, 0.5}, {-120, 0.5}}},
  };
  for (const auto& c : cases) {
    PreviewState s;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      s.wheel_step(c.steps[i].delta);
      EXPECT_EQ(rounded4(s.scale), c.steps[i].scale) << c.name << " step " << i;
    }
  }
}

TEST(PreviewState, OnlyTheSignOfTheDeltaCounts) {
  struct Case {
    int delta;
    double scale;
  };
  // Zero counts as zooming out, and 960 moves no further than 1.
  for (const Case c : {Case{1, 1.15}, Case{960, 1.15}, Case{0, ZOOM_OUT_FACTOR}, Case{-1, ZOOM_OUT_FACTOR}}) {
    PreviewState s;
    s.wheel_step(c.delta);
    EXPECT_EQ(s.scale, c.scale) << "delta " << c.delta;
  }
}

TEST(PreviewState, WheelButtonFourZoomsInAnyOtherOut) {
  PreviewState s;
  s.button_step(4);
  EXPECT_EQ(s.scale, 1.15);
  s.button_step(5);
  // Kept as a product, since a factor and its rounded inverse need not multiply to exactly 1.0.
  EXPECT_EQ(s.scale, 1.15 * ZOOM_OUT_FACTOR);
}

TEST(PreviewState, PlacementCentresTheTruncatedScaledImage) {
  struct Case {
    double scale;
    Placement want;
  };
  // At 1.15, 64 x 32 becomes 73.6 x 36.8 and is cut to 73 x 36; x is 150 - 36 = 114 and y is 100 -
  // 18 = 82, with halves rounded down.
  const Case cases[] = {
      {1.0, {118, 84, 64, 32}},
      {1.15, {114, 82, 73, 36}},
      {8.0, {-106, -28, 512, 256}},
  };
  for (const auto& c : cases) {
    PreviewState s;
    s.scale = c.scale;
    EXPECT_EQ(s.placement(300, 200, 64, 32), c.want) << "scale " << c.scale;
  }
}

TEST(PreviewState, ScaledSizeTruncatesAndIsAtLeastOne) {
  EXPECT_EQ(scaled_length(8, ZOOM_OUT_FACTOR), 6);  // 6.96 truncates
  EXPECT_EQ(scaled_length(1, MIN_SCALE), 1);
  EXPECT_EQ(scaled_length(1024, MAX_SCALE), 8192);
}

TEST(PreviewState, DragMovesTheImageOnePixelPerPixelAtAnyZoom) {
  for (double scale : {1.0, 0.5, 8.0}) {
    PreviewState s;
    s.scale = scale;
    const Placement before = s.placement(300, 200, 64, 32);
    // Each motion counts from the previous point, not from the press: 4 + 6 right and 2 + 3 up.
    // Counting from the press both times would give 14 and 7.
    s.start_drag(100, 100);
    s.drag_to(104, 98);
    s.drag_to(110, 95);  // 10 right, 5 up in two motions
    const Placement after = s.placement(300, 200, 64, 32);
    EXPECT_EQ(after.x - before.x, 10) << "scale " << scale;
    EXPECT_EQ(after.y - before.y, -5) << "scale " << scale;
  }
}

TEST(PreviewState, ResetReturnsToZoomOneWithoutPanAndKeepsDragStart) {
  PreviewState s;
  s.wheel_step(1);
  s.start_drag(5, 5);
  s.drag_to(20, 30);
  s.reset_view();
  EXPECT_EQ(s.scale, 1.0);
  EXPECT_EQ(s.offset_x, 0);
  EXPECT_EQ(s.offset_y, 0);
  // The drag start follows the pointer, so it holds the last motion's point rather than the press
  // at (5, 5).
  EXPECT_EQ(s.drag_start_x, 20);
  EXPECT_EQ(s.drag_start_y, 30);
}

}  // namespace
}  // namespace quibor
