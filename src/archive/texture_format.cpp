/*
 * Takes a parameter word apart by shifts and masks, and answers two questions from the format
 * table: its names and colour-0 transparency.
 */
#include "archive/texture_format.h"

namespace quibor {

TexParam parse_tex_param(std::uint32_t tex_param) {
  TexParam p;
  p.format = static_cast<TextureFormat>(tex_param & 7u);
  // For 0x12 the format is 2 and this exponent 1, so the width is 16.
  p.width = 8u << ((tex_param >> 4) & 15u);
  p.height = 8u << ((tex_param >> 8) & 15u);
  p.color0_transparent = (tex_param & COLOR0_TRANSPARENT_MASK) != 0;
  return p;
}

bool color0_clear(const TexParam& param) {
  return param.color0_transparent && packs_indices(param.format);
}

std::string get_format_name(int fmt) {
  if (fmt >= 0 && fmt < static_cast<int>(FORMAT_FACTS.size()))
    return std::string(FORMAT_FACTS[static_cast<std::size_t>(fmt)].name);
  return "Unknown (" + std::to_string(fmt) + ")";
}

}  // namespace quibor
