#pragma once
// Nearest-neighbour scaling of 32-bit pixels, whole or only a visible window of the result.
// Both give the same pixel for the same output position, so the preview may paint only
// what is on screen.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quibor {

// A rectangle in the pixel grid of the scaled image: [x, x + width) x [y, y + height).
struct PixelRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Source pixels, row-major, `width` x `height`.
struct PixelView {
  const std::uint32_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The source index under the centre of output index `out` when `src_len` source pixels are
// stretched over `dst_len` output pixels: floor((out + 0.5) * src_len / dst_len), exact.
// Requires dst_len > 0 and 0 <= out < dst_len.
std::uint32_t source_index(std::int64_t out, std::uint32_t src_len, std::int64_t dst_len);

// The part of a scaled image placed at (x, y) with size width x height (canvas pixels) that
// shows on a cw x ch canvas, in the scaled image's own coordinates; empty when none shows.
PixelRect visible_part(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, int cw,
                       int ch);

// Writes the pixels of `part` of `src` scaled to dst_w x dst_h into `out`, row by row with
// `out_stride` pixels per row. `part` must lie inside the scaled image; out must hold
// part.height rows of out_stride >= part.width pixels.
void scale_part(PixelView src, std::int64_t dst_w, std::int64_t dst_h, PixelRect part, std::uint32_t* out,
                std::size_t out_stride);

// Reference: the whole image scaled to dst_w x dst_h, one output pixel at a time.
std::vector<std::uint32_t> scale_whole(PixelView src, std::int64_t dst_w, std::int64_t dst_h);

}  // namespace quibor
