/*
 * Reads the texture blocks of a particle archive into records and gives clipped access to the
 * bytes they describe. scan_texture_blocks goes through the buffer from one block to the next:
 * read_record takes the fields and the palette of each, and block_end says where the search goes
 * on. The small format functions interpret the parameter word that a record keeps undecoded.
 * Lengths in a record are taken from the file as they are, so the area reads clip them to the
 * buffer instead of expecting them to fit.
 */
#include "archive/archive.h"

#include <algorithm>
#include <array>
#include <string>

#include "archive/magic_search.h"

namespace quibor {
namespace {

constexpr std::uint64_t ARCHIVE_HEADER_BYTES = 12;
constexpr std::size_t COUNT_OFFSET = 10;
// Reaches to the end of the last field read_record takes, the four bytes at offset 24. This is
// less than BLOCK_HEADER_BYTES, so a block cut off after 28 bytes still gives a record, with empty
// areas.
constexpr std::uint64_t BLOCK_FIELDS_BYTES = 28;

constexpr std::array<const char*, 8> FORMAT_NAMES = {"NONE",    "A3I5",    "PLTT4", "PLTT16",
                                                     "PLTT256", "COMP4x4", "A5I3",  "DIRECT"};

// The caller must have checked that BLOCK_FIELDS_BYTES bytes are present from `pos`.
TextureRecord read_record(ByteView data, std::uint64_t pos, std::uint32_t id) {
  const auto at = static_cast<std::size_t>(pos);
  TextureRecord rec;
  rec.id = id;
  rec.offset = pos;
  rec.tex_param = read_u32le(data, at + 4);
  rec.tex_len = read_u32le(data, at + 8);
  rec.pal_len = read_u32le(data, at + 16);
  rec.t44_len = read_u32le(data, at + 24);
  // Comes after the lengths are set, because palette_start() is worked out from offset and
  // tex_len, and pal_len says how much to read.
  rec.pal_data = read_palette_area(data, rec);
  rec.pal_data_original = rec.pal_data;
  return rec;
}

std::uint64_t block_end(const TextureRecord& rec) {
  return pos_add(rec.further_start(), rec.t44_len);
}

}  // namespace

TexParam parse_tex_param(std::uint32_t tex_param) {
  TexParam p;
  p.format = static_cast<TextureFormat>(tex_param & 7u);
  // For 0x10233 the format is 3 (PLTT16), the width 8 << 3 = 64, the height 8 << 2 = 32, and bit
  // 16 is set. Masking each exponent to 4 bits keeps the shift at 15 or less.
  p.width = 8u << ((tex_param >> 4) & 15u);
  p.height = 8u << ((tex_param >> 8) & 15u);
  p.color0_transparent = (tex_param & COLOR0_TRANSPARENT_MASK) != 0;
  return p;
}

bool is_paletted(TextureFormat format) {
  switch (format) {
    case TextureFormat::a3i5:
    case TextureFormat::pltt4:
    case TextureFormat::pltt16:
    case TextureFormat::pltt256:
    case TextureFormat::a5i3:
      return true;
    default:
      return false;
  }
}

bool packs_indices(TextureFormat format) {
  return format == TextureFormat::pltt4 || format == TextureFormat::pltt16 ||
         format == TextureFormat::pltt256;
}

bool color0_clear(const TexParam& param) {
  return param.color0_transparent && packs_indices(param.format);
}

std::uint32_t bits_per_texel(TextureFormat format) {
  switch (format) {
    case TextureFormat::pltt4:
    case TextureFormat::comp4x4:
      return 2;
    case TextureFormat::pltt16:
      return 4;
    case TextureFormat::direct:
      return 16;
    // A3I5, A5I3 and PLTT256 end here, and so does NONE. The result is never zero, which matters
    // to callers that divide by it.
    default:
      return 8;
  }
}

std::string get_format_name(int fmt) {
  // The negative values are ruled out before the cast, which would turn them into huge indices.
  if (fmt >= 0 && fmt < static_cast<int>(FORMAT_NAMES.size()))
    return FORMAT_NAMES[static_cast<std::size_t>(fmt)];
  return "Unknown (" + std::to_string(fmt) + ")";
}

bool is_particle_archive(ByteView data) {
  return begins_with(data, PARTICLE_ARCHIVE_MAGIC);
}

std::uint16_t header_texture_count(ByteView data) {
  return data.size() < COUNT_OFFSET + 2 ? 0 : read_u16le(data, COUNT_OFFSET);
}

std::vector<TextureRecord> scan_texture_blocks(ByteView data) {
  const auto size = static_cast<std::uint64_t>(data.size());
  if (size < ARCHIVE_HEADER_BYTES) {
    throw Failure("The file has " + std::to_string(size) + " bytes, but an archive header needs " +
                  std::to_string(ARCHIVE_HEADER_BYTES) + ".");
  }
  // The count is an upper bound, not a promise: an archive with fewer blocks gives fewer records
  // and no error.
  const std::uint16_t count = header_texture_count(data);
  // The last position looked at is size - 5: a magic needs its four bytes.
  const std::uint64_t limit = size - 4;
  std::vector<TextureRecord> records;
  std::uint64_t pos = 0;
  while (records.size() < count && pos < limit) {
    pos = magic_search::find_magic(data, pos, limit);
    if (pos >= limit) break;
    if (pos_add(pos, BLOCK_FIELDS_BYTES) > size) {
      throw Failure("A texture block starts at byte " + std::to_string(pos) + ", but the file ends after " +
                    std::to_string(size) + " bytes; a block header needs " +
                    std::to_string(BLOCK_FIELDS_BYTES) + " bytes.");
    }
    records.push_back(read_record(data, pos, static_cast<std::uint32_t>(records.size())));
    // Continues behind the whole block, so bytes in its texel or palette data that look like a
    // magic are not taken for a new block. A block at 32 with 2048 texel bytes, 32 palette bytes
    // and no further data puts the next search at 2144. A length that leads past the limit ends
    // the loop.
    pos = block_end(records.back());
  }
  return records;
}

Bytes read_area(ByteView data, std::uint64_t from, std::uint64_t length) {
  // Clipping comes before the iterators are formed, since an iterator beyond the end of the buffer
  // is already undefined behaviour.
  const ByteRange r = clip(range_of(from, length), data.size());
  const auto begin = data.begin() + static_cast<std::ptrdiff_t>(r.begin);
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(r.end - r.begin));
}

Bytes read_texel_area(ByteView data, const TextureRecord& rec) {
  return read_area(data, rec.texel_start(), rec.tex_len);
}

Bytes read_palette_area(ByteView data, const TextureRecord& rec) {
  return read_area(data, rec.palette_start(), rec.pal_len);
}

void write_bytes(Bytes& data_list, std::uint64_t pos, ByteView bytes) {
  const auto size = static_cast<std::uint64_t>(data_list.size());
  // With 10 bytes in the copy, 5 bytes written at 8 give at = 8 and inside = 2: two bytes are
  // overwritten, three appended, and the size becomes 13. Written at 20 they give at = 10 and
  // inside = 0, so all five are appended. `bytes` must not be a view of data_list, because the
  // insert can move its storage.
  const std::uint64_t at = std::min(pos, size);
  const std::size_t inside = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, bytes.size()));
  std::copy_n(bytes.begin(), inside, data_list.begin() + static_cast<std::ptrdiff_t>(at));
  data_list.insert(data_list.end(), bytes.begin() + static_cast<std::ptrdiff_t>(inside), bytes.end());
}

}  // namespace quibor
