/*
 * Words a texture's format, size and reason for not being shown from its header fields, with no
 * pixel decoded. The codec's decode_refusal decides what can be shown, and claimed_pixels relies
 * on the same answer, so the total covers just the textures a decode would accept.
 */
#include "cli/texture_text.h"

#include <cstdint>

#include "codec/image.h"
#include "codec/texel_codec.h"

namespace quibor::cli {

std::string format_name(const TextureRecord& rec) {
  return get_format_name(static_cast<int>(parse_tex_param(rec.tex_param).format));
}

std::string size_text(const TextureRecord& rec) {
  const TexParam p = parse_tex_param(rec.tex_param);
  return std::to_string(p.width) + "x" + std::to_string(p.height);
}

std::optional<NotShown> not_shown_because(const TextureRecord& rec) {
  const auto refusal = decode_refusal(rec.tex_param, rec.t44_len);
  if (!refusal) return std::nullopt;
  // Every refusal other than compressed_4x4 is reported as a size problem, so a new RefusalKind
  // needs its own case here.
  return refusal->kind == RefusalKind::compressed_4x4 ? NotShown::compressed : NotShown::too_large;
}

std::string not_shown_text(NotShown why) {
  if (why == NotShown::compressed) return "COMP4x4 with compression data";
  return "over the size limit (" + std::to_string(MAX_IMAGE_SIDE) + "x" + std::to_string(MAX_IMAGE_SIDE) +
         " pixels)";
}

std::uint64_t claimed_pixels(const std::vector<TextureRecord>& records) {
  std::uint64_t total = 0;
  for (const TextureRecord& rec : records) {
    // A refused texture costs no decoding, so its claimed size must not push a container over the
    // limit.
    if (not_shown_because(rec)) continue;
    const TexParam p = parse_tex_param(rec.tex_param);
    total += std::uint64_t{p.width} * p.height;  // each at most MAX_IMAGE_PIXELS: no wrap-around
  }
  return total;
}

// Only words the refusal; comparing the total with MAX_CONTAINER_PIXELS is left to the caller.
std::string too_many_pixels_text(std::uint64_t claimed) {
  return "its textures claim " + std::to_string(claimed) + " pixels, more than the " +
         std::to_string(MAX_CONTAINER_PIXELS) + " one command decodes from a file; nothing was decoded";
}

}  // namespace quibor::cli
