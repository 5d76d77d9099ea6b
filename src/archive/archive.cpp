/*
 * Turns the raw bytes of a particle archive into texture records, and reads or overwrites
 * stretches of those bytes. scan_texture_blocks goes from magic to magic, has read_record decode
 * each block's header, and uses the lengths found there to jump to where the next search starts.
 * The area reads clip to the buffer, so a record whose lengths run past the end is still usable.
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
constexpr std::uint64_t BLOCK_FIELDS_BYTES = 28;

// The caller must have checked that 28 bytes follow pos: the last field read starts at pos + 24
// and takes four.
TextureRecord read_record(ByteView data, std::uint64_t pos, std::uint32_t id) {
  const auto at = static_cast<std::size_t>(pos);
  TextureRecord rec;
  rec.id = id;
  rec.offset = pos;
  rec.tex_param = read_u32le(data, at + 4);
  rec.tex_len = read_u32le(data, at + 8);
  rec.pal_len = read_u32le(data, at + 16);
  rec.t44_len = read_u32le(data, at + 24);
  // The palette's place follows from offset, tex_len and pal_len, so those have to be set before
  // this call.
  rec.pal_data = read_palette_area(data, rec);
  rec.pal_data_original = rec.pal_data;
  return rec;
}

}  // namespace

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
  const std::uint16_t count = header_texture_count(data);
  // The last position looked at is size - 5: a magic needs its four bytes.
  const std::uint64_t limit = size - 4;
  std::vector<TextureRecord> records;
  std::uint64_t pos = 0;
  // Finding fewer blocks than the header counts is no error; the records found are returned. A
  // block whose lengths reach past the end also stops the loop here.
  while (records.size() < count && pos < limit) {
    pos = magic_search::find_magic(data, pos, limit);
    if (pos >= limit) break;
    // In a file of 100 bytes a magic at 72 passes, since 72 + 28 = 100, and one at 73 throws.
    if (pos_add(pos, BLOCK_FIELDS_BYTES) > size) {
      throw Failure("A texture block starts at byte " + std::to_string(pos) + ", but the file ends after " +
                    std::to_string(size) + " bytes; a block header needs " +
                    std::to_string(BLOCK_FIELDS_BYTES) + " bytes.");
    }
    records.push_back(read_record(data, pos, static_cast<std::uint32_t>(records.size())));
    // Searching on from the block's end keeps texel or palette bytes that happen to look like a
    // magic from being taken for a block. With offset 32, tex_len 64, pal_len 32 and t44_len 0 the
    // next search starts at 32 + 32 + 64 + 32 = 160.
    pos = records.back().block_end();
  }
  return records;
}

Bytes read_area(ByteView data, std::uint64_t from, std::uint64_t length) {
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

// For 10 bytes of data, 4 bytes written at 8 overwrite two and append two; written at 15 they are
// appended at 10. `bytes` must not be a view into `data`, because the insert can move the storage
// it points to.
void write_bytes(Bytes& data, std::uint64_t pos, ByteView bytes) {
  const auto size = static_cast<std::uint64_t>(data.size());
  const std::uint64_t at = std::min(pos, size);
  const std::size_t inside = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, bytes.size()));
  std::copy_n(bytes.begin(), inside, data.begin() + static_cast<std::ptrdiff_t>(at));
  data.insert(data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(inside), bytes.end());
}

}  // namespace quibor
