#include "views/preview_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quibor {
namespace {

double rounded4(double v) {
  return std::round(v * 10000.0) / 10000.0;
}

TEST(PreviewState, ZoomingInGrowsBy115AndClampsAt8) {
  PreviewState s;
  std::vector<double> seen;
  for (int i = 0; i < 16; ++i) {
    s.wheel_step(120);
    seen.push_back(rounded4(s.scale));
  }
  EXPECT_EQ(seen[0], 1.15);
  EXPECT_EQ(seen[1], 1.3225);
  EXPECT_EQ(seen[2], 1.5209);
  EXPECT_EQ(seen[13], 7.0757);
  EXPECT_EQ(seen[14], 8.0);
  EXPECT_EQ(seen[15], 8.0);
  // The clamp lost a step: one down from 8.0 is not back at 7.0757.
  s.wheel_step(-120);
  EXPECT_EQ(rounded4(s.scale), 6.9565);
}

TEST(PreviewState, ZoomingOutShrinksAndClampsAtHalf) {
  PreviewState s;
  const std::vector<double> expected{0.8696, 0.7561, 0.6575, 0.5718, 0.5, 0.5};
  for (double want : expected) {
    s.wheel_step(-120);
    EXPECT_EQ(rounded4(s.scale), want);
  }
}

TEST(PreviewState, OnlyTheSignOfTheDeltaCounts) {
  struct Case {
    int delta;
    double scale;
  };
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
  EXPECT_EQ(s.scale, 1.15 * ZOOM_OUT_FACTOR);
}

TEST(PreviewState, PlacementCentresTheTruncatedScaledImage) {
  struct Case {
    double scale;
    Placement want;
  };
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
  EXPECT_EQ(s.drag_start_x, 20);
  EXPECT_EQ(s.drag_start_y, 30);
}

}  // namespace
}  // namespace quibor
