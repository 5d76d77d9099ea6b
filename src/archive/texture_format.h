#pragma once
// The texture formats of a parameter word and what each one is: every per-format fact the
// decoder, the encoders, the imports and the texts read, in one table.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quibor {

// 3-bit format code of a texture parameter word.
enum class TextureFormat : std::uint8_t {
  none = 0,
  a3i5 = 1,
  pltt4 = 2,
  pltt16 = 3,
  pltt256 = 4,
  comp4x4 = 5,
  a5i3 = 6,
  direct = 7,
};

struct FormatFacts {
  std::string_view name;        // "PLTT16"
  std::uint8_t bits_per_texel;  // bits of one texel in the texel area
  std::uint8_t index_bits;      // bits of a texel's palette index; 0 for a format without a palette
  std::uint8_t alpha_bits;      // bits of a texel's own alpha field (A3I5, A5I3); 0 for none
  // Texels are bare palette indices packed 8 / bits_per_texel to a byte, the first texel in the
  // lowest bits. Only these formats read the colour-0-transparent flag.
  bool packs_indices;
};

inline constexpr std::array<FormatFacts, 8> FORMAT_FACTS = {{
    {"NONE", 8, 0, 0, false},
    {"A3I5", 8, 5, 3, false},
    {"PLTT4", 2, 2, 0, true},
    {"PLTT16", 4, 4, 0, true},
    {"PLTT256", 8, 8, 0, true},
    {"COMP4x4", 2, 0, 0, false},
    {"A5I3", 8, 3, 5, false},
    {"DIRECT", 16, 0, 0, false},
}};

constexpr const FormatFacts& format_facts(TextureFormat format) {
  return FORMAT_FACTS[static_cast<std::size_t>(format) & 7u];
}

// Bit 16 of tex_param: palette entry 0 stands for a transparent texel.
inline constexpr std::uint32_t COLOR0_TRANSPARENT_MASK = 0x10000;

// What a parameter word says. width and height are 8 << exponent, so 8 to 262144.
struct TexParam {
  TextureFormat format = TextureFormat::none;
  std::uint32_t width = 8;
  std::uint32_t height = 8;
  bool color0_transparent = false;
};

// Splits a parameter word into its fields. Never fails.
TexParam parse_tex_param(std::uint32_t tex_param);

// Readers of the table, for the call sites that ask one question.
constexpr bool is_paletted(TextureFormat format) {
  return format_facts(format).index_bits > 0;
}
constexpr bool packs_indices(TextureFormat format) {
  return format_facts(format).packs_indices;
}
constexpr bool has_alpha_field(TextureFormat format) {
  return format_facts(format).alpha_bits > 0;
}
constexpr std::uint32_t bits_per_texel(TextureFormat format) {
  return format_facts(format).bits_per_texel;
}
// A texture's index reaches 1 << index_bits(format) palette slots at most.
constexpr int index_bits(TextureFormat format) {
  return format_facts(format).index_bits;
}

// True when palette entry 0 draws transparent: the flag is set and the format reads it.
bool color0_clear(const TexParam& param);

// "NONE", "A3I5", ... for codes 0..7; "Unknown (fmt)" for any other value.
std::string get_format_name(int fmt);

}  // namespace quibor
