/*
 * Checks nearest-neighbour scaling from its index rule up to blocks of pixels. A fixed table and a
 * floating-point formula pin down source_index, another table pins the clipping done by
 * visible_part, and the last test holds scale_part to the pixels that scale_whole gives for the
 * same target size.
 */
#include "views/nearest_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quibor {
namespace {

// The multiplier is odd, so its products modulo 2^32 differ for every index, and a pixel taken
// from the wrong place shows up.
std::vector<std::uint32_t> numbered(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint32_t>(i * 2654435761u);
  return px;
}

TEST(NearestScale, EachOutputPixelTakesTheSourcePixelUnderItsCentre) {
  struct Case {
    std::uint32_t src;
    std::int64_t dst;
    std::vector<std::uint32_t> want;
  };
  // The centre of output o lies at (o + 0.5) * src / dst, rounded down: for 3 to 7, o = 4 gives
  // 1.93 and so 1, and o = 5 gives 2.36 and so 2.
  const Case cases[] = {
      {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}}, {8, 4, {1, 3, 5, 7}}, {3, 7, {0, 0, 1, 1, 1, 2, 2}},
      {8, 6, {0, 2, 3, 4, 6, 7}},       {5, 1, {2}},
  };
  for (const auto& c : cases) {
    for (std::int64_t o = 0; o < c.dst; ++o) {
      EXPECT_EQ(source_index(o, c.src, c.dst), c.want[static_cast<std::size_t>(o)])
          << c.src << " -> " << c.dst << " at " << o;
    }
  }
}

TEST(NearestScale, SourceIndexAgreesWithTheCentreFormulaOverManySizes) {
  for (std::uint32_t src = 1; src <= 40; ++src) {
    for (std::int64_t dst = 1; dst <= 330; dst += 7) {
      for (std::int64_t o = 0; o < dst; ++o) {
        // A result that isn't whole lies at least 1/660 from the next integer, far more than the
        // rounding error of a double.
        const auto want = static_cast<std::uint32_t>(
            std::floor((static_cast<double>(o) + 0.5) * src / static_cast<double>(dst)));
        ASSERT_EQ(source_index(o, src, dst), want) << src << " -> " << dst << " at " << o;
      }
    }
  }
}

TEST(NearestScale, VisiblePartIsTheOnScreenPartOfThePlacedImage) {
  struct Case {
    std::int64_t x, y, w, h;
    PixelRect want;
  };
  // The result is in the image's own pixels: at x = -106 the canvas starts 106 columns in, and at
  // x = 290 it has room for 10. The last two images just touch an edge, which counts as off
  // screen.
  const Case cases[] = {
      {118, 84, 64, 32, {0, 0, 64, 32}},           // inside
      {-106, -28, 512, 256, {106, 28, 300, 200}},  // larger than the canvas
      {290, 190, 64, 32, {0, 0, 10, 10}},          // past the bottom right corner
      {300, 0, 64, 32, {}},                        // wholly off to the right
      {-64, 0, 64, 32, {}},                        // wholly off to the left
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible_part(c.x, c.y, c.w, c.h, 300, 200), c.want) << c.x << "," << c.y;
  }
}

TEST(NearestScale, PartialScaleGivesExactlyThePixelsOfTheWholeRescale) {
  struct Case {
    std::uint32_t w, h;
    std::int64_t dw, dh;
    PixelRect part;
  };
  const Case cases[] = {
      {7, 5, 23, 11, {0, 0, 23, 11}},    // odd upscale, everything
      {7, 5, 23, 11, {3, 2, 17, 8}},     // odd upscale, interior window
      {13, 9, 6, 4, {1, 1, 5, 3}},       // downscale
      {5, 3, 40, 24, {39, 23, 1, 1}},    // zoom 8, last pixel alone
      {64, 32, 73, 36, {5, 0, 68, 36}},  // zoom 1.15 touching the edges
      {1, 1, 8, 8, {2, 3, 4, 4}},
  };
  for (const auto& c : cases) {
    const auto src = numbered(c.w, c.h);
    const PixelView view{src.data(), c.w, c.h};
    const auto whole = scale_whole(view, c.dw, c.dh);
    // The gap makes a scaler that steps by the part's width instead of the stride give wrong
    // pixels.
    const std::size_t stride = static_cast<std::size_t>(c.part.width) + 3;  // a padded row
    std::vector<std::uint32_t> out(stride * static_cast<std::size_t>(c.part.height));
    scale_part(view, c.dw, c.dh, c.part, out.data(), stride);
    for (std::int64_t y = 0; y < c.part.height; ++y) {
      for (std::int64_t x = 0; x < c.part.width; ++x) {
        const auto got = out[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
        // Shifts part coordinates into the whole image: for the part at (3, 2) of a 23-wide result
        // the first pixel is 2 * 23 + 3 = 49.
        const auto want = whole[static_cast<std::size_t>((c.part.y + y) * c.dw + c.part.x + x)];
        ASSERT_EQ(got, want) << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh
                             << ", first difference at (" << x << ", " << y << ") of the part";
      }
    }
  }
}

}  // namespace
}  // namespace quibor
