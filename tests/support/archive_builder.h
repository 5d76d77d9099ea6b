#pragma once
// Builds small .spa archives in memory for tests: a 16-byte header that begins with " APS" and
// holds the texture count at byte 10, then texture blocks and any other bytes in the order they are added.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "archive/bytes.h"

namespace quibor::testing {

// The parameter word of a texture: format, width and height (powers of two, 8..262144), flag.
std::uint32_t make_tex_param(TextureFormat format, std::uint32_t width, std::uint32_t height,
                             bool color0_transparent = false);

// One texture block. The header lengths are the sizes of the data unless overridden, so a test
// can declare lengths that run past the end of the file (e.g. 0xFFFFFFFF).
struct BlockLayout {
  std::uint32_t tex_param = 0;
  Bytes texels;
  Bytes palette;
  Bytes t44;
  std::optional<std::uint32_t> tex_len;
  std::optional<std::uint32_t> pal_len;
  std::optional<std::uint32_t> t44_len;
  std::array<std::uint32_t, 3> unused_words{};  // header words at 12, 20 and 28
};

class ArchiveBuilder {
 public:
  // The header's texture count; by default the number of blocks added.
  ArchiveBuilder& count(std::uint16_t n);
  // Appends a block whose header lengths are the sizes of the given bytes.
  ArchiveBuilder& block(std::uint32_t tex_param, Bytes texels, Bytes palette = {}, Bytes t44 = {});
  ArchiveBuilder& block(BlockLayout layout);
  // Appends bytes that are no texture block (padding, other sections).
  ArchiveBuilder& raw(Bytes bytes);
  ArchiveBuilder& padding(std::size_t n, std::uint8_t fill = 0);

  // Where block i's magic lies in the built archive.
  std::uint64_t offset_of(std::size_t i) const;
  Bytes build() const;

 private:
  struct Part {
    bool is_block = false;
    BlockLayout layout;
    Bytes bytes;
  };
  std::optional<std::uint16_t> count_;
  std::vector<Part> parts_;
};

// The 32-byte block header plus the block's data, as the builder writes it.
Bytes block_bytes(const BlockLayout& layout);

// n bytes of value b.
Bytes repeat(std::size_t n, std::uint8_t b);
// 16-bit words as little-endian bytes, e.g. a palette of RGB555 colours.
Bytes words(std::initializer_list<std::uint16_t> w);

}  // namespace quibor::testing
