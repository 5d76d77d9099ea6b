/*
 * Guards image allocation: the limit is tested and reported here, and a blank image is allocated
 * only after passing it.
 */
#include "codec/image.h"

#include <string>

namespace quibor {

std::string image_too_large_text(std::uint64_t width, std::uint64_t height) {
  return "The image is " + std::to_string(width) + "x" + std::to_string(height) +
         " pixels, more than the limit of " + std::to_string(MAX_IMAGE_PIXELS) + " pixels (" +
         std::to_string(MAX_IMAGE_SIDE) + "x" + std::to_string(MAX_IMAGE_SIDE) + ").";
}

// The limit is on area, not on each side: 4096x1024 is 4194304 pixels, exactly the limit, and
// passes.
bool within_image_limit(std::uint64_t width, std::uint64_t height) {
  // Checking each side first keeps the product from wrapping.
  return width <= MAX_IMAGE_PIXELS && height <= MAX_IMAGE_PIXELS && width * height <= MAX_IMAGE_PIXELS;
}

void check_image_size(std::uint64_t width, std::uint64_t height) {
  if (!within_image_limit(width, height)) throw Failure(image_too_large_text(width, height));
}

RgbaImage RgbaImage::blank(std::uint32_t width, std::uint32_t height) {
  check_image_size(width, height);
  RgbaImage img;
  img.width = width;
  img.height = height;
  // Widening first keeps the product out of 32-bit arithmetic; a zero side gives an empty buffer.
  img.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  return img;
}

}  // namespace quibor
