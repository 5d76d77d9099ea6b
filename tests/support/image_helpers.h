#pragma once
// RGBA image values for tests, and a comparison that names the first differing pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>

#include "codec/image.h"

namespace quibor::testing {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& p);

// The pixel at (x, y); the caller keeps x, y inside the image.
Rgba pixel_at(const RgbaImage& img, std::uint32_t x, std::uint32_t y);
void set_pixel(RgbaImage& img, std::uint32_t x, std::uint32_t y, Rgba p);

// An image of width x height, every pixel `fill`.
RgbaImage solid_image(std::uint32_t width, std::uint32_t height, Rgba fill);
// An image whose pixel (x, y) is paint(x, y).
RgbaImage painted_image(std::uint32_t width, std::uint32_t height,
                        const std::function<Rgba(std::uint32_t x, std::uint32_t y)>& paint);

// Success when both have the same size and pixels; otherwise the sizes, or the first
// differing pixel with both values. Use as EXPECT_TRUE(images_match(expected, actual)).
::testing::AssertionResult images_match(const RgbaImage& expected, const RgbaImage& actual);

}  // namespace quibor::testing
