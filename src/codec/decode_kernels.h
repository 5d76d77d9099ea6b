#pragma once
// Inner loops of the texel decoder, internal to src/codec. Each turns `count` texels into
// pixels (four bytes r, g, b, a at out + 4 * n) through a colour table built once per decode.
// The caller guarantees that the texel bytes and the 4 * count output bytes exist.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quibor::kernels {

// Entry i is the pixel of texel value i (a byte, or a 2- or 4-bit index in its low bits), or
// of palette entry i, as pack_rgba gives it.
using ColorTable = std::array<std::uint32_t, 256>;
// Entry i is the colour of texel byte i as a DIRECT texel word: RGB555, bit 15 set when opaque.
// Half the size of a ColorTable, so twice the entries fit in each register the kernels read.
using WordTable = std::array<std::uint16_t, 256>;

struct DecodeKernels {
  // One byte per texel: pixel n = the DIRECT decoding of table[tex[n]].
  void (*pltt256)(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const WordTable& table);
  // One byte per texel, the colour from palette[tex[n] & 31]; its alpha byte is ANDed with the
  // top three bits widened to 0..255, so an entry of 0 (past the palette) stays clear.
  void (*a3i5)(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const ColorTable& palette);
  // One byte per texel: the colour of palette[tex[n] & 7] with the top five bits widened to
  // 0..255 as its alpha.
  void (*a5i3)(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const ColorTable& palette);
  // Two texels per byte, low nibble first; count is even. Pixel = table[texel].
  void (*pltt16)(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const ColorTable& table);
  // Four texels per byte, lowest bits first; count is a multiple of 4. Pixel = table[texel].
  void (*pltt4)(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const ColorTable& table);
  // Little-endian RGB555 words; bit 15 is the texel's alpha (1 opaque, 0 transparent).
  void (*direct)(const std::uint8_t* tex, std::uint8_t* out, std::size_t count);
};

// The kernels this build and processor run fastest, or those QUIBOR_KERNELS names (see
// archive/fast_kernels.h); chosen once.
const DecodeKernels& decode_kernels();
// The portable kernels, for comparing against the fast ones. The same object as
// decode_kernels() where no fast kernels run.
const DecodeKernels& portable_decode_kernels();

struct NamedKernels {
  const char* name;  // "portable", "avx2", "avx512", "avx512 with vbmi"
  const DecodeKernels* kernels;
};
// Every set this build and processor can run, whatever QUIBOR_KERNELS says, portable first.
std::vector<NamedKernels> decode_kernel_sets();

// A pixel whose bytes in memory are r, g, b, a.
constexpr std::uint32_t pack_rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  if constexpr (std::endian::native == std::endian::little) return r | (g << 8) | (b << 16) | (a << 24);
  return (r << 24) | (g << 16) | (b << 8) | a;
}

}  // namespace quibor::kernels
