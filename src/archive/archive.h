#pragma once
// The archive model: the scan for texture blocks, the texture records and clipped area reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bytes.h"
#include "archive/failure.h"
#include "archive/texture_format.h"

namespace quibor {

// How a particle archive begins.
inline constexpr std::string_view PARTICLE_ARCHIVE_MAGIC = " APS";

// A texture block's header, before its texel data.
inline constexpr std::uint64_t BLOCK_HEADER_BYTES = 32;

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
  std::uint64_t block_end() const { return pos_add(further_start(), t44_len); }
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

// Writes `bytes` at `pos` of an archive's bytes: overwrites inside, grows the copy when the write
// runs past its end, and appends at the end (no gap filled) when pos is at or past the end.
void write_bytes(Bytes& data, std::uint64_t pos, ByteView bytes);

}  // namespace quibor
