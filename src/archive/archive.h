#pragma once
// The archive model: the scan for texture blocks, the texture records, the parameter word,
// clipped area reads and the working copy that changing commands write into.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bytes.h"
#include "archive/failure.h"

namespace quibor {

// How a particle archive begins.
inline constexpr std::string_view PARTICLE_ARCHIVE_MAGIC = " APS";

// A texture block's header, before its texel data.
inline constexpr std::uint64_t BLOCK_HEADER_BYTES = 32;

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

// True for the formats whose texels index a palette: A3I5, PLTT4, PLTT16, PLTT256, A5I3.
bool is_paletted(TextureFormat format);

// True for PLTT4, PLTT16 and PLTT256, whose texels are bare palette indices packed 2, 4 or 8 to
// a byte. Only these read the colour-0-transparent flag: A3I5 and A5I3 carry their own alpha.
bool packs_indices(TextureFormat format);

// True when palette entry 0 draws transparent: the flag is set and the format reads it.
bool color0_clear(const TexParam& param);

// Bits of one texel: 2 for PLTT4 and COMP4x4, 4 for PLTT16, 16 for DIRECT, otherwise 8.
std::uint32_t bits_per_texel(TextureFormat format);

// "NONE", "A3I5", ... for codes 0..7; "Unknown (fmt)" for any other value.
std::string get_format_name(int fmt);

// One texture block found by the scan. Areas: texel [offset + BLOCK_HEADER_BYTES, +tex_len),
// palette [.., +pal_len), further [.., +t44_len), all possibly running past the buffer's end.
struct TextureRecord {
  std::uint32_t id = 0;
  std::uint64_t offset = 0;
  std::uint32_t tex_len = 0;
  std::uint32_t pal_len = 0;
  std::uint32_t tex_param = 0;
  std::uint32_t t44_len = 0;
  Bytes pal_data;           // the palette as currently edited
  Bytes pal_data_original;  // the palette as read at open; never changed

  std::uint64_t texel_start() const { return pos_add(offset, BLOCK_HEADER_BYTES); }
  std::uint64_t palette_start() const { return pos_add(texel_start(), tex_len); }
  std::uint64_t further_start() const { return pos_add(palette_start(), pal_len); }
};

// True for bytes that begin as a particle archive does (PARTICLE_ARCHIVE_MAGIC).
bool is_particle_archive(ByteView data);

// The texture count the archive header gives; 0 for a buffer too short to hold it.
std::uint16_t header_texture_count(ByteView data);

// Finds the texture blocks of an archive, in order, at most as many as the header's count.
// Throws Failure for a buffer under 12 bytes or a magic with fewer than 28 bytes after it.
std::vector<TextureRecord> scan_texture_blocks(ByteView data);

// The bytes of [from, from + length) that lie inside data; shorter or empty when the range
// runs past the end. Never fails.
Bytes read_area(ByteView data, std::uint64_t from, std::uint64_t length);
Bytes read_texel_area(ByteView data, const TextureRecord& rec);
Bytes read_palette_area(ByteView data, const TextureRecord& rec);

// Writes `bytes` at `pos` of a working copy: overwrites inside, grows the copy when the write
// runs past its end, and appends at the end (no gap filled) when pos is at or past the end.
void write_bytes(Bytes& data_list, std::uint64_t pos, ByteView bytes);

// The working copy data_list of a command: writes go here, commit() hands the new buffer back
// for the caller to put in place of data_global. Dropping it without commit changes nothing.
class WorkingCopy {
 public:
  explicit WorkingCopy(Bytes data_global) : data_list_(std::move(data_global)) {}
  void write(std::uint64_t pos, ByteView bytes) { write_bytes(data_list_, pos, bytes); }
  const Bytes& bytes() const { return data_list_; }
  Bytes commit() && { return std::move(data_list_); }

 private:
  Bytes data_list_;
};

}  // namespace quibor
