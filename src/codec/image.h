#pragma once
// Plain image values shared by the codecs, the exchange layer and the views.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "archive/failure.h"

namespace quibor {

struct RgbTriple {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};

using PaletteRgb = std::vector<RgbTriple>;

// Largest image the program will allocate: 2048 x 2048 pixels (16 MiB as RGBA), four times
// the largest texture the DS hardware draws, so that a tiny hostile file cannot make an import
// take hundreds of MiB.
inline constexpr std::uint64_t MAX_IMAGE_SIDE = 2048;
inline constexpr std::uint64_t MAX_IMAGE_PIXELS = MAX_IMAGE_SIDE * MAX_IMAGE_SIDE;

// True when an image of width x height stays within MAX_IMAGE_PIXELS.
bool within_image_limit(std::uint64_t width, std::uint64_t height);

// The sentence for an image of width x height past the limit.
std::string image_too_large_text(std::uint64_t width, std::uint64_t height);

// Throws Failure (image_too_large_text) when width x height is past MAX_IMAGE_PIXELS.
void check_image_size(std::uint64_t width, std::uint64_t height);

// An allocator whose value-less construct leaves the element uninitialised, so that resize()
// without a value does not zero memory the decoder is about to overwrite anyway: zeroing a
// 1024x1024 image costs as much as decoding one.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  explicit UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  // Cache-line aligned, so that the decoder's 64-byte stores never straddle two lines.
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{64})); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t{64}); }

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    std::construct_at(p, std::forward<Args>(args)...);
  }
};

// Pixel bytes: like Bytes, except that resize(n) leaves the new bytes unset. Give a value
// (resize(n, 0)) wherever the bytes are not all written straight after.
using PixelBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// width x height pixels, four channels r, g, b, a; (0, 0) top left, rows top to bottom.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelBytes pixels;  // 4 * width * height bytes

  // A transparent black image; throws Failure past MAX_IMAGE_PIXELS.
  static RgbaImage blank(std::uint32_t width, std::uint32_t height);

  std::uint8_t* at(std::uint32_t x, std::uint32_t y) {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

// width x height pixels of three channels, row-major.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<RgbTriple> pixels;
};

}  // namespace quibor
