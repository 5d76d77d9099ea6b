#pragma once
// What the kernel sets of the texel decoder share, internal to src/codec: the portable kernels
// (the reference, and the tails of the vector loops) and the tables they are built from.
#include <array>
#include <cstdint>
#include <cstring>

#include "archive/fast_kernels.h"
#include "codec/decode_kernels.h"

namespace quibor::kernels::detail {

constexpr std::uint32_t ALPHA_MASK = pack_rgba(0, 0, 0, 255);

inline void store_pixel(std::uint8_t* out, std::size_t n, std::uint32_t pixel) {
  std::memcpy(out + 4 * n, &pixel, 4);
}

// The pixel of a DIRECT texel word.
std::uint32_t direct_pixel(std::uint32_t word);
// The A3I5 alpha of a 3-bit field widened to 0..255.
std::uint32_t a3_to_a8(std::uint32_t a);
// The A5I3 alpha of each 5-bit field, in its place in a pixel.
const std::array<std::uint32_t, 32>& a5i3_alpha();
// The pixel of every texel byte.
ColorTable a3i5_table(const ColorTable& palette);
ColorTable a5i3_table(const ColorTable& palette);
ColorTable pixels_of(const WordTable& words);

extern const DecodeKernels PORTABLE;
#ifdef QUIBOR_X86_KERNELS
extern const DecodeKernels AVX2;
extern const DecodeKernels AVX512;       // F, BW, VL
extern const DecodeKernels AVX512_VBMI;  // the same, PLTT256 by VBMI's byte permutes
#endif

}  // namespace quibor::kernels::detail
