/*
 * Paints and compares RGBA images pixel by pixel for tests. Reading and writing go through the
 * image's own addressing, with four bytes to a pixel in the order r, g, b, a. The painting
 * functions build on the single-pixel setter and the comparison on the getter, so that byte order
 * is kept in two places that must agree.
 */
#include "support/image_helpers.h"

namespace quibor::testing {

// The channels are widened to int because a stream prints a uint8_t as a character: 65 would come
// out as "A".
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ", " << int{p.a} << ")";
}

Rgba pixel_at(const RgbaImage& img, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* px = img.at(x, y);
  return {px[0], px[1], px[2], px[3]};
}

void set_pixel(RgbaImage& img, std::uint32_t x, std::uint32_t y, Rgba p) {
  std::uint8_t* px = img.at(x, y);
  px[0] = p.r;
  px[1] = p.g;
  px[2] = p.b;
  px[3] = p.a;
}

RgbaImage solid_image(std::uint32_t width, std::uint32_t height, Rgba fill) {
  return painted_image(width, height, [fill](std::uint32_t, std::uint32_t) { return fill; });
}

RgbaImage painted_image(std::uint32_t width, std::uint32_t height,
                        const std::function<Rgba(std::uint32_t x, std::uint32_t y)>& paint) {
  RgbaImage img = RgbaImage::blank(width, height);
  // Calls `paint` once for each pixel, row by row from the top.
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) set_pixel(img, x, y, paint(x, y));
  }
  return img;
}

::testing::AssertionResult images_match(const RgbaImage& expected, const RgbaImage& actual) {
  if (expected.width != actual.width || expected.height != actual.height) {
    return ::testing::AssertionFailure() << "expected a " << expected.width << "x" << expected.height
                                         << " image, got " << actual.width << "x" << actual.height;
  }
  // Equal dimensions do not prove equal buffers, so the lengths are compared before any pixel is
  // read.
  if (expected.pixels.size() != actual.pixels.size()) {
    return ::testing::AssertionFailure()
           << "pixel data of " << expected.pixels.size() << " and " << actual.pixels.size() << " bytes";
  }
  // Scans by rows, so the pixel reported is the topmost difference, and the leftmost in its row.
  for (std::uint32_t y = 0; y < expected.height; ++y) {
    for (std::uint32_t x = 0; x < expected.width; ++x) {
      const Rgba e = pixel_at(expected, x, y), a = pixel_at(actual, x, y);
      if (!(e == a)) {
        return ::testing::AssertionFailure()
               << "first differing pixel (" << x << ", " << y << "): expected " << e << ", got " << a;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quibor::testing
