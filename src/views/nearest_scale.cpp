/*
 * Maps output pixels back to source pixels with integer arithmetic and copies them unblended. A
 * caller can clip a placed image to its canvas with visible_part and pass the rectangle to
 * scale_part, which fills just that window. Both scalers take their coordinates from source_index,
 * so a window shows the same pixels as the whole image.
 */
#include "views/nearest_scale.h"

#include <algorithm>
#include <cstring>

namespace quibor {

std::uint32_t source_index(std::int64_t out, std::uint32_t src_len, std::int64_t dst_len) {
  // Integer form of floor((out + 0.5) * src / dst): no rounding drift at large sizes.
  const auto num = static_cast<std::uint64_t>(2 * out + 1) * src_len;
  // Stretching 3 pixels over 8, output 4 gives 9 * 3 / 16 = 1.
  const auto index = num / (2 * static_cast<std::uint64_t>(dst_len));
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(index, src_len - 1u));
}

PixelRect visible_part(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, int cw,
                       int ch) {
  // The canvas edges are moved into image coordinates: with x = -30, width 100 and cw = 50,
  // columns 30 up to 80 show.
  const std::int64_t x0 = std::max<std::int64_t>(0, -x);
  const std::int64_t y0 = std::max<std::int64_t>(0, -y);
  const std::int64_t x1 = std::min<std::int64_t>(width, cw - x);
  const std::int64_t y1 = std::min<std::int64_t>(height, ch - y);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

void scale_part(PixelView src, std::int64_t dst_w, std::int64_t dst_h, PixelRect part, std::uint32_t* out,
                std::size_t out_stride) {
  if (part.empty()) return;
  const auto cols = static_cast<std::size_t>(part.width);
  // Columns map alike in every row, so the divisions are done once per column here.
  std::vector<std::uint32_t> col_index(cols);
  for (std::size_t i = 0; i < cols; ++i) {
    col_index[i] = source_index(part.x + static_cast<std::int64_t>(i), src.width, dst_w);
  }
  // No source row is -1, so the first row is sampled and previous_out is set before any copy reads
  // it.
  std::int64_t previous_row = -1;
  const std::uint32_t* previous_out = nullptr;
  for (std::int64_t r = 0; r < part.height; ++r) {
    const std::uint32_t sy = source_index(part.y + r, src.height, dst_h);
    std::uint32_t* row = out + static_cast<std::size_t>(r) * out_stride;
    if (sy == previous_row) {
      // Zoomed in, neighbouring screen rows repeat one source row: copy the finished row.
      std::memcpy(row, previous_out, cols * sizeof(std::uint32_t));
    } else {
      const std::uint32_t* src_row = src.pixels + static_cast<std::size_t>(sy) * src.width;
      for (std::size_t i = 0; i < cols; ++i) row[i] = src_row[col_index[i]];
    }
    previous_row = sy;
    previous_out = row;
  }
}

std::vector<std::uint32_t> scale_whole(PixelView src, std::int64_t dst_w, std::int64_t dst_h) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(dst_w * dst_h));
  for (std::int64_t y = 0; y < dst_h; ++y) {
    const std::uint32_t sy = source_index(y, src.height, dst_h);
    for (std::int64_t x = 0; x < dst_w; ++x) {
      const std::uint32_t sx = source_index(x, src.width, dst_w);
      out[static_cast<std::size_t>(y * dst_w + x)] =
          src.pixels[static_cast<std::size_t>(sy) * src.width + sx];
    }
  }
  return out;
}

}  // namespace quibor
