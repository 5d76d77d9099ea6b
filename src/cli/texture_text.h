#pragma once
// What the command line says about a texture from its header alone: its format, its size, and
// why the editor would not show it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace quibor::cli {

// "PLTT16".
std::string format_name(const TextureRecord& rec);
// "64x32".
std::string size_text(const TextureRecord& rec);

enum class NotShown {
  compressed,  // COMP4x4 with compression data
  too_large,   // past the size limit
};
// Why the editor would refuse to show a texture, read from its header (no decode).
std::optional<NotShown> not_shown_because(const TextureRecord& rec);
// "COMP4x4 with compression data", "over the size limit (2048x2048 pixels)".
std::string not_shown_text(NotShown why);

// Most pixels one export-all or sheet decodes from one container (a file, a NARC, a ROM image):
// 2^31, a hundred times a whole game's textures and over a minute of decoding, so that a small
// hostile file claiming thousands of large textures is refused instead of running for hours.
inline constexpr std::uint64_t MAX_CONTAINER_PIXELS = std::uint64_t{1} << 31;

// The pixels the textures of `records` that would be decoded claim in their headers.
std::uint64_t claimed_pixels(const std::vector<TextureRecord>& records);
// "its textures claim 3000000000 pixels, more than the 2147483648 one command decodes
// from a file; nothing was decoded".
std::string too_many_pixels_text(std::uint64_t claimed);

}  // namespace quibor::cli
