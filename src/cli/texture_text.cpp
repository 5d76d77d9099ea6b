/*
 * Describes a texture without touching its texels: the functions here parse tex_param afresh, and
 * the reason not_shown_because returns is what not_shown_text puts into words.
 */
#include "cli/texture_text.h"

#include <cstdint>

#include "codec/image.h"

namespace quibor::cli {

std::string format_name(const TextureRecord& rec) {
  return get_format_name(static_cast<int>(parse_tex_param(rec.tex_param).format));
}

std::string size_text(const TextureRecord& rec) {
  const TexParam p = parse_tex_param(rec.tex_param);
  return std::to_string(p.width) + "x" + std::to_string(p.height);
}

std::optional<NotShown> not_shown_because(const TextureRecord& rec) {
  const TexParam p = parse_tex_param(rec.tex_param);
  // Tested before the size, so a texture failing both tests counts as compressed.
  if (p.format == TextureFormat::comp4x4 && rec.t44_len > 0) return NotShown::compressed;
  // Multiplied in 64 bits; exactly the limit still passes.
  if (std::uint64_t{p.width} * p.height > MAX_IMAGE_PIXELS) return NotShown::too_large;
  return std::nullopt;
}

std::string not_shown_text(NotShown why) {
  if (why == NotShown::compressed) return "COMP4x4 with compression data";
  return "over the size limit (" + std::to_string(MAX_IMAGE_SIDE) + "x" + std::to_string(MAX_IMAGE_SIDE) +
         " pixels)";
}

}  // namespace quibor::cli
