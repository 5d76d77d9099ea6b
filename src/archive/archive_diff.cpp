/*
 * Compares two archives texture by texture and puts the differences into words. compare_archives
 * pairs the records by index, and diff_texture compares each pair's header, further data, texels
 * and palette through diff_fields, each area taken at its own place in its own file. The bytes
 * that no block of either archive covers are then compared position by position. describe_diff
 * turns the result into lines of text and adds one for files that differ in a way the other checks
 * did not catch.
 */
#include "archive/archive_diff.h"

#include <algorithm>

#include "archive/text_format.h"

namespace quibor {
namespace {

// The byte at i, or nothing past the end, as a value no byte has.
int byte_at(ByteView data, std::uint64_t i) {
  return i < data.size() ? data[static_cast<std::size_t>(i)] : -1;
}

// Walks the fields of `bits` bits of two areas (clipped to their files) and calls on_diff(k) for
// each field k that differs, a field only one area has included.
template <class OnDiff>
void diff_fields(ByteView a, ByteRange ra, ByteView b, ByteRange rb, std::uint32_t bits, OnDiff on_diff) {
  // The walk covers the longer area. Both ranges must already be clipped, so that end is not below
  // begin and the lengths cannot wrap.
  const std::uint64_t len_a = ra.end - ra.begin, len_b = rb.end - rb.begin;
  const std::uint64_t len = std::max(len_a, len_b);
  const auto xor_at = [&](std::uint64_t i) -> unsigned {
    const int va = i < len_a ? byte_at(a, ra.begin + i) : -1;
    const int vb = i < len_b ? byte_at(b, rb.begin + i) : -1;
    // A byte only one area has gives 0xFF: every bit is set, so each field inside that byte counts
    // as different. With fields of 2 bits that makes four differences.
    if (va < 0 || vb < 0) return va == vb ? 0u : 0xFFu;
    return static_cast<unsigned>(va ^ vb);
  };
  if (bits >= 8) {
    const std::uint64_t bytes_per_field = bits / 8;
    for (std::uint64_t k = 0; k * bytes_per_field < len; ++k) {
      bool differs = false;
      // The second condition handles an area that ends inside a field: with 16-bit fields and 5
      // bytes, field 2 is judged by byte 4 alone.
      for (std::uint64_t j = 0; j < bytes_per_field && k * bytes_per_field + j < len; ++j) {
        differs = differs || xor_at(k * bytes_per_field + j) != 0;
      }
      if (differs) on_diff(k);
    }
    // Wider fields must not go on: for 16 bits, 8 / bits below would be 0 fields per byte.
    return;
  }
  // Widths under 8 have to divide 8 evenly, since a field never crosses into the next byte here.
  const std::uint32_t per_byte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (std::uint64_t i = 0; i < len; ++i) {
    const unsigned x = xor_at(i);
    if (x == 0) continue;
    for (std::uint32_t j = 0; j < per_byte; ++j) {
      // Fields count from the low bits up. With 4-bit fields, x = 0x30 at byte 5 leaves the low
      // half equal and reports field 5 * 2 + 1 = 11.
      if (((x >> (j * bits)) & mask) != 0) on_diff(i * per_byte + j);
    }
  }
}

ByteRange texel_range(const TextureRecord& rec, std::size_t size) {
  return clip(range_of(rec.texel_start(), rec.tex_len), size);
}
ByteRange palette_range(const TextureRecord& rec, std::size_t size) {
  return clip(range_of(rec.palette_start(), rec.pal_len), size);
}
ByteRange further_range(const TextureRecord& rec, std::size_t size) {
  return clip(range_of(rec.further_start(), rec.t44_len), size);
}
ByteRange header_range(const TextureRecord& rec, std::size_t size) {
  return clip(range_of(rec.offset, BLOCK_HEADER_BYTES), size);
}
// The whole block, header to the end of the further area.
ByteRange block_range(const TextureRecord& rec, std::size_t size) {
  return clip({rec.offset, pos_add(rec.further_start(), rec.t44_len)}, size);
}

// Each area is read at its own record's position, so a block that merely moved shows no
// difference. The length fields lie inside the 32 header bytes, so areas of different declared
// length also set header_differs.
TextureDiff diff_texture(std::size_t index, ByteView a, const TextureRecord& ra, ByteView b,
                         const TextureRecord& rb) {
  TextureDiff d;
  d.index = index;
  d.tex_param_a = ra.tex_param;
  d.tex_param_b = rb.tex_param;
  diff_fields(a, header_range(ra, a.size()), b, header_range(rb, b.size()), 8,
              [&](std::uint64_t) { d.header_differs = true; });
  diff_fields(a, further_range(ra, a.size()), b, further_range(rb, b.size()), 8,
              [&](std::uint64_t) { ++d.further_bytes; });
  const TextureFormat fa = parse_tex_param(ra.tex_param).format;
  const TextureFormat fb = parse_tex_param(rb.tex_param).format;
  // Texels of two different formats cannot be matched one to one, so the areas are then compared
  // byte by byte and d.texels counts differing bytes.
  const std::uint32_t bits = fa == fb ? bits_per_texel(fa) : 8;
  diff_fields(a, texel_range(ra, a.size()), b, texel_range(rb, b.size()), bits,
              [&](std::uint64_t) { ++d.texels; });
  // A palette colour takes two bytes, so the field number is the slot: a change in byte 6 or 7
  // gives slot 3. The slots come out in rising order, each once.
  diff_fields(a, palette_range(ra, a.size()), b, palette_range(rb, b.size()), 16,
              [&](std::uint64_t k) { d.palette_slots.push_back(static_cast<std::size_t>(k)); });
  return d;
}

// Marks the blocks of `records` in `inside`.
void mark_blocks(std::vector<bool>& inside, const std::vector<TextureRecord>& records) {
  for (const auto& rec : records) {
    // Clipping to the size of `inside` keeps the fill within the vector even when a record's
    // lengths run past the end of its file.
    const ByteRange r = block_range(rec, inside.size());
    std::fill(inside.begin() + static_cast<std::ptrdiff_t>(r.begin),
              inside.begin() + static_cast<std::ptrdiff_t>(r.end), true);
  }
}

std::string shape(std::uint32_t tex_param) {
  const TexParam p = parse_tex_param(tex_param);
  return get_format_name(static_cast<int>(p.format)) + " " + std::to_string(p.width) + "x" +
         std::to_string(p.height);
}

// Expects at least one difference, which compare_archives ensures by storing no others; without
// one the line would end after the colon. A typical result is "texture 2: header differs; 5
// texels".
std::string describe_texture(const TextureDiff& d) {
  std::vector<std::string> parts;
  if (d.header_differs) {
    // The shapes are given only when tex_param changed; otherwise the difference lies in another
    // header field and both shapes would read the same.
    parts.push_back(d.tex_param_a == d.tex_param_b ? "header differs"
                                                   : "header differs (" + shape(d.tex_param_a) + " against " +
                                                         shape(d.tex_param_b) + ")");
  }
  if (!d.palette_slots.empty()) {
    parts.push_back((d.palette_slots.size() == 1 ? "palette slot " : "palette slots ") +
                    slot_list(d.palette_slots));
  }
  if (d.texels > 0) parts.push_back(std::to_string(d.texels) + (d.texels == 1 ? " texel" : " texels"));
  if (d.further_bytes > 0) {
    parts.push_back("further data " + std::to_string(d.further_bytes) +
                    (d.further_bytes == 1 ? " byte" : " bytes"));
  }
  std::string line = "texture " + std::to_string(d.index) + ": ";
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i > 0 ? "; " : "") + parts[i];
  return line;
}

}  // namespace

ArchiveDiff compare_archives(ByteView a, const std::vector<TextureRecord>& records_a, ByteView b,
                             const std::vector<TextureRecord>& records_b) {
  ArchiveDiff diff;
  // The form with both end iterators also compares the lengths, so a file that is only the
  // beginning of the other is not identical.
  diff.identical = std::equal(a.begin(), a.end(), b.begin(), b.end());
  diff.count_a = records_a.size();
  diff.count_b = records_b.size();
  // Textures that only one archive has are not compared; they show up through the two counts.
  const std::size_t common = std::min(records_a.size(), records_b.size());
  for (std::size_t i = 0; i < common; ++i) {
    TextureDiff d = diff_texture(i, a, records_a[i], b, records_b[i]);
    if (d.header_differs || d.texels > 0 || !d.palette_slots.empty() || d.further_bytes > 0) {
      diff.textures.push_back(std::move(d));
    }
  }

  // One flag for each byte position of the longer file. A position inside a block of either
  // archive is left out below, and that includes the blocks of unpaired textures.
  std::vector<bool> inside(std::max(a.size(), b.size()), false);
  mark_blocks(inside, records_a);
  mark_blocks(inside, records_b);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    // Past the end of the shorter file byte_at gives -1, which equals no byte. For files of 100
    // and 104 bytes with no block over the tail, the four extra bytes all count and first_outside
    // is 100 if nothing differs earlier.
    if (inside[i] || byte_at(a, i) == byte_at(b, i)) continue;
    // Has to come before the increment: the zero count is what marks the first difference.
    // first_outside means something only when outside_bytes is above 0.
    if (diff.outside_bytes == 0) diff.first_outside = i;
    ++diff.outside_bytes;
  }
  return diff;
}

// Returns no lines only when the files are identical, so an empty result can be taken as "no
// difference".
std::vector<std::string> describe_diff(const ArchiveDiff& diff) {
  std::vector<std::string> lines;
  for (const auto& d : diff.textures) lines.push_back(describe_texture(d));
  if (diff.outside_bytes > 0) {
    lines.push_back("bytes outside the textures: " + std::to_string(diff.outside_bytes) +
                    " differ (first at " + hex_text(diff.first_outside, 4) + ")");
  }
  if (diff.count_a != diff.count_b) {
    lines.push_back("texture count differs: " + std::to_string(diff.count_a) + " against " +
                    std::to_string(diff.count_b));
  }
  // Areas that lie at different places in the two files can hide a difference from the above.
  if (lines.empty() && !diff.identical) lines.push_back("the files differ, though no texture does");
  return lines;
}

}  // namespace quibor
