/*
 * Converts texels to pixels one at a time, supplies the lookup tables the vector kernels share,
 * and picks which kernel set the decoder runs. PLTT256, A3I5 and A5I3 first expand their palette
 * into a pixel for each of the 256 byte values, then share one loop. The choice of set is made on
 * the first request and kept.
 */
#include "codec/decode_kernels.h"

#include "codec/decode_kernel_sets.h"
#include "codec/rgb555.h"

namespace quibor::kernels {
namespace detail {
namespace {

// Per-component tables of the 32 widened 5-bit values, each already in its place in a pixel.
struct DirectTables {
  std::array<std::uint32_t, 32> red{}, green{}, blue{};
  DirectTables() {
    for (std::uint32_t v = 0; v < 32; ++v) {
      const auto c = static_cast<std::uint32_t>(c5_to_c8(static_cast<int>(v)));
      red[v] = pack_rgba(c, 0, 0, 0);
      green[v] = pack_rgba(0, c, 0, 0);
      blue[v] = pack_rgba(0, 0, c, 0);
    }
  }
};
// Built with the program's static objects, so a decode must not start from another file's static
// initialiser.
const DirectTables DIRECT_TABLES;

const std::array<std::uint32_t, 32> A5I3_ALPHA = [] {
  std::array<std::uint32_t, 32> out{};
  for (std::uint32_t v = 0; v < 32; ++v)
    out[v] = pack_rgba(0, 0, 0, static_cast<std::uint32_t>(c5_to_c8(static_cast<int>(v))));
  return out;
}();

void bytewise_portable(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                       const ColorTable& table) {
  for (std::size_t i = 0; i < count; ++i) store_pixel(out, i, table[tex[i]]);
}

// The loop counts bytes, not texels: byte 0x2A gives table[10], then table[2]. An odd count would
// leave its last pixel unwritten.
void pltt16_portable(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const ColorTable& table) {
  for (std::size_t i = 0; i < count / 2; ++i) {
    store_pixel(out, 2 * i, table[tex[i] & 15]);
    store_pixel(out, 2 * i + 1, table[tex[i] >> 4]);
  }
}

void pltt4_portable(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const ColorTable& table) {
  for (std::size_t i = 0; i < count / 4; ++i) {
    const std::uint8_t b = tex[i];
    store_pixel(out, 4 * i, table[b & 3]);
    store_pixel(out, 4 * i + 1, table[(b >> 2) & 3]);
    store_pixel(out, 4 * i + 2, table[(b >> 4) & 3]);
    // The shift alone leaves two bits of a byte, so no mask is needed: 0xE4 yields texels 0, 1, 2,
    // 3.
    store_pixel(out, 4 * i + 3, table[b >> 6]);
  }
}

void direct_portable(const std::uint8_t* tex, std::uint8_t* out, std::size_t count) {
  // Joining the two bytes by hand gives the same word on any host byte order and needs no
  // alignment.
  for (std::size_t i = 0; i < count; ++i)
    store_pixel(out, i, direct_pixel(tex[2 * i] | (static_cast<std::uint32_t>(tex[2 * i + 1]) << 8)));
}

// Expands all 256 words on each call, however small count is.
void pltt256_portable(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const WordTable& table) {
  bytewise_portable(tex, out, count, pixels_of(table));
}

void a3i5_portable(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const ColorTable& palette) {
  bytewise_portable(tex, out, count, a3i5_table(palette));
}

void a5i3_portable(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const ColorTable& palette) {
  bytewise_portable(tex, out, count, a5i3_table(palette));
}

}  // namespace

// A clear bit 15 zeroes only the alpha and the colour stays: 0x801F gives 255, 0, 0, 255 and
// 0x001F gives 255, 0, 0, 0.
std::uint32_t direct_pixel(std::uint32_t word) {
  const DirectTables& t = DIRECT_TABLES;
  const std::uint32_t alpha = (word & 0x8000) != 0 ? ALPHA_MASK : 0;
  return t.red[word & 31] | t.green[(word >> 5) & 31] | t.blue[(word >> 10) & 31] | alpha;
}

std::uint32_t a3_to_a8(std::uint32_t a) {
  return static_cast<std::uint32_t>(c3_to_c8(static_cast<int>(a)));
}

const std::array<std::uint32_t, 32>& a5i3_alpha() {
  return A5I3_ALPHA;
}

// The mask has every colour bit set, so the AND can lower only the alpha. Byte 0xE3 takes
// palette[3] with alpha field 7.
ColorTable a3i5_table(const ColorTable& palette) {
  ColorTable t;
  for (std::uint32_t byte = 0; byte < 256; ++byte)
    t[byte] = palette[byte & 31] & (~ALPHA_MASK | pack_rgba(0, 0, 0, a3_to_a8(byte >> 5)));
  return t;
}

// Unlike A3I5, the palette's own alpha is dropped: byte 0xFA takes the colour of palette[2] and
// alpha entry 31.
ColorTable a5i3_table(const ColorTable& palette) {
  ColorTable t;
  for (std::uint32_t byte = 0; byte < 256; ++byte)
    t[byte] = (palette[byte & 7] & ~ALPHA_MASK) | A5I3_ALPHA[byte >> 3];
  return t;
}

ColorTable pixels_of(const WordTable& words) {
  ColorTable t;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = direct_pixel(words[i]);
  return t;
}

// The order must follow the fields of DecodeKernels. Several share a signature, so swapping a3i5
// and a5i3 would still compile.
constexpr DecodeKernels PORTABLE = {pltt256_portable, a3i5_portable,  a5i3_portable,
                                    pltt16_portable,  pltt4_portable, direct_portable};

}  // namespace detail

const DecodeKernels& decode_kernels() {
  // A function-local static is initialised once even when threads race here, and VBMI counts only
  // alongside the base AVX-512 set.
  static const DecodeKernels& chosen = [] {
#ifdef QUIBOR_X86_KERNELS
    const fast_kernels::Features& f = fast_kernels::features();
    if (f.avx512) return f.avx512vbmi ? detail::AVX512_VBMI : detail::AVX512;
    if (f.avx2) return detail::AVX2;
#endif
    return detail::PORTABLE;
  }();
  return chosen;
}

const DecodeKernels& portable_decode_kernels() {
  return detail::PORTABLE;
}

std::vector<NamedKernels> decode_kernel_sets() {
  std::vector<NamedKernels> sets = {{"portable", &detail::PORTABLE}};
#ifdef QUIBOR_X86_KERNELS
  const fast_kernels::Features& f = fast_kernels::processor_features();
  if (f.avx2) sets.push_back({"avx2", &detail::AVX2});
  if (f.avx512) sets.push_back({"avx512", &detail::AVX512});
  if (f.avx512vbmi) sets.push_back({"avx512 with vbmi", &detail::AVX512_VBMI});
#endif
  return sets;
}

}  // namespace quibor::kernels
