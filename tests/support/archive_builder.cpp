/*
 * Assembles test archives in two stages: the builder calls queue parts in order, and build() later
 * turns the queue into bytes behind a 16-byte header. Blocks and raw bytes share one queue, so
 * call order is file order. block_bytes() serialises a block for both build() and offset_of(),
 * which keeps computed offsets in step with the output. Declared lengths and the texture count can
 * be overridden without changing the data written.
 */
#include "support/archive_builder.h"

#include <stdexcept>

namespace quibor::testing {
namespace {

constexpr std::size_t HEADER_BYTES = 16;
constexpr std::size_t COUNT_OFFSET = 10;
constexpr std::size_t BLOCK_HEADER_BYTES = 32;

// Low byte first: 0x12345678 is appended as 78 56 34 12.
void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Inverts size = 8 << e, so 8 gives 0, 64 gives 3 and 262144 gives 15. Any other size, such as 0
// or 12, throws.
std::uint32_t exponent_of(std::uint32_t size) {
  for (std::uint32_t e = 0; e < 16; ++e) {
    if ((8u << e) == size) return e;
  }
  throw std::invalid_argument("A texture side must be 8 shifted left by 0..15.");
}

// Tests whether a length was given, not its value, so an explicit 0 is written as 0 even when
// there is data.
std::uint32_t length_or(const std::optional<std::uint32_t>& given, const Bytes& data) {
  return given ? *given : static_cast<std::uint32_t>(data.size());
}

}  // namespace

// The width exponent starts at bit 4 and the height exponent at bit 8: 64x16 contributes 0x30 |
// 0x100 = 0x130. An 8x8 texture adds nothing, as both exponents are 0.
std::uint32_t make_tex_param(TextureFormat format, std::uint32_t width, std::uint32_t height,
                             bool color0_transparent) {
  return static_cast<std::uint32_t>(format) | (exponent_of(width) << 4) | (exponent_of(height) << 8) |
         (color0_transparent ? COLOR0_TRANSPARENT_MASK : 0u);
}

ArchiveBuilder& ArchiveBuilder::count(std::uint16_t n) {
  count_ = n;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::block(std::uint32_t tex_param, Bytes texels, Bytes palette, Bytes t44) {
  BlockLayout layout;
  layout.tex_param = tex_param;
  layout.texels = std::move(texels);
  layout.palette = std::move(palette);
  layout.t44 = std::move(t44);
  return block(std::move(layout));
}

ArchiveBuilder& ArchiveBuilder::block(BlockLayout layout) {
  parts_.push_back({true, std::move(layout), {}});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::raw(Bytes bytes) {
  parts_.push_back({false, {}, std::move(bytes)});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::padding(std::size_t n, std::uint8_t fill) {
  return raw(repeat(n, fill));
}

// Adds up real serialised sizes, not declared lengths. Raw parts move the position but use up no
// index, because seen++ runs for blocks alone. With 4 bytes of padding, then a block of 32 texel
// and 8 palette bytes, block 0 is at 20 and a block right after it at 92.
std::uint64_t ArchiveBuilder::offset_of(std::size_t i) const {
  std::uint64_t pos = HEADER_BYTES;
  std::size_t seen = 0;
  for (const Part& part : parts_) {
    if (part.is_block && seen++ == i) return pos;
    pos += part.is_block ? block_bytes(part.layout).size() : part.bytes.size();
  }
  throw std::out_of_range("The archive has no such block.");
}

Bytes ArchiveBuilder::build() const {
  std::size_t blocks = 0;
  for (const Part& part : parts_) blocks += part.is_block ? 1 : 0;
  const auto n = count_ ? *count_ : static_cast<std::uint16_t>(blocks);
  // Begins like a particle archive, so the command line takes an empty one for an archive.
  Bytes out = {' ', 'A', 'P', 'S', '0', '1', 0, 0, 0, 0};
  // Ten bytes are already in place, so the count lands at bytes 10 and 11, low byte first; the
  // resize then zero-fills up to byte 16.
  out.push_back(static_cast<std::uint8_t>(n & 0xFF));
  out.push_back(static_cast<std::uint8_t>(n >> 8));
  out.resize(HEADER_BYTES, 0);
  for (const Part& part : parts_) {
    const Bytes bytes = part.is_block ? block_bytes(part.layout) : part.bytes;
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// The magic and seven 32-bit words make up the 32-byte header, so the order of these writes fixes
// each field's offset. An overridden length changes its header word alone; the data that follows
// keeps its true size.
Bytes block_bytes(const BlockLayout& layout) {
  Bytes out = {0x20, 0x54, 0x50, 0x53};
  out.reserve(BLOCK_HEADER_BYTES + layout.texels.size() + layout.palette.size() + layout.t44.size());
  put_u32(out, layout.tex_param);
  put_u32(out, length_or(layout.tex_len, layout.texels));
  put_u32(out, layout.unused_words[0]);
  put_u32(out, length_or(layout.pal_len, layout.palette));
  put_u32(out, layout.unused_words[1]);
  put_u32(out, length_or(layout.t44_len, layout.t44));
  put_u32(out, layout.unused_words[2]);
  out.insert(out.end(), layout.texels.begin(), layout.texels.end());
  out.insert(out.end(), layout.palette.begin(), layout.palette.end());
  out.insert(out.end(), layout.t44.begin(), layout.t44.end());
  return out;
}

Bytes repeat(std::size_t n, std::uint8_t b) {
  // Parentheses are needed for n copies of b; braces would select the initializer-list
  // constructor.
  return Bytes(n, b);
}

// Each word goes out low byte first, so 0x7C00 becomes 00 7C.
Bytes words(std::initializer_list<std::uint16_t> w) {
  Bytes out;
  for (std::uint16_t v : w) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return out;
}

}  // namespace quibor::testing
