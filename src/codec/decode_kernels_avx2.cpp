// The AVX2 kernels, for the processors without AVX-512. AVX2 has no lookup across a whole
// register narrower than 32 bits, so the paletted formats look up each component of a pixel as
// a byte (vpshufb: 16 entries per 128-bit lane) and interleave the four components into pixels
// at the end. Gathers are left out: on some processors (AMD) they are slower than plain loads.
// Each function carries its own target attribute, so the build itself stays portable.
#include "codec/decode_kernel_sets.h"

#ifdef QUIBOR_X86_KERNELS
#include <immintrin.h>

namespace quibor::kernels::detail {
namespace {

#define QUIBOR_AVX2 __attribute__((target("avx2")))

// Byte `component` (r, g, b, a = 0..3) of 16 pixels, as a vpshufb table in both lanes.
QUIBOR_AVX2 inline __m256i plane(const std::uint32_t* pixels, int component) {
  std::uint8_t bytes[16];
  for (int k = 0; k < 16; ++k) {
    std::uint8_t px[4];
    std::memcpy(px, pixels + k, 4);
    bytes[k] = px[component];
  }
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

struct Planes {
  __m256i r, g, b, a;
};

QUIBOR_AVX2 inline Planes planes(const std::uint32_t* pixels) {
  return {plane(pixels, 0), plane(pixels, 1), plane(pixels, 2), plane(pixels, 3)};
}

// Interleaves four component vectors into 32 pixels at out. The unpacks work within 128-bit
// lanes, so byte q of lane L holds pixel 8 * (q / 4) + 4 * L + q % 4: the texel indices are
// laid out that way first.
QUIBOR_AVX2 inline void store_planes(__m256i r, __m256i g, __m256i b, __m256i a, std::uint8_t* out) {
  const __m256i rg_lo = _mm256_unpacklo_epi8(r, g), rg_hi = _mm256_unpackhi_epi8(r, g);
  const __m256i ba_lo = _mm256_unpacklo_epi8(b, a), ba_hi = _mm256_unpackhi_epi8(b, a);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi16(rg_lo, ba_lo));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_unpackhi_epi16(rg_lo, ba_lo));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_unpacklo_epi16(rg_hi, ba_hi));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 96), _mm256_unpackhi_epi16(rg_hi, ba_hi));
}

QUIBOR_AVX2 inline void lookup_store(const Planes& t, __m256i idx, std::uint8_t* out) {
  store_planes(_mm256_shuffle_epi8(t.r, idx), _mm256_shuffle_epi8(t.g, idx), _mm256_shuffle_epi8(t.b, idx),
               _mm256_shuffle_epi8(t.a, idx), out);
}

// The 128-bit halves of a, b, ... in the order they take in memory, with 256-bit stores that
// overlap: each store of a register puts its high half in place, and the next one, or one of
// the 128-bit stores after them, writes over its low half. Putting the halves in order in
// registers takes a cross-lane permute, and on AMD Zen 5 those cost more than the extra
// stores (DIRECT: 2.17x memset with the permute, 2.02x without).
QUIBOR_AVX2 inline void store_halves(std::uint8_t* out, __m256i a, __m256i b) {
  // Memory order: a.low, b.low, a.high, b.high.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), b);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(a));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(b));
}

QUIBOR_AVX2 inline void store_halves(std::uint8_t* out, __m256i a, __m256i b, __m256i c, __m256i d) {
  // Memory order: a.low, b.low, c.low, d.low, a.high, b.high, c.high, d.high.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 96), d);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 80), c);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), b);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 48), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(a));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(b));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm256_castsi256_si128(c));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm256_castsi256_si128(d));
}

// Interleaves the four component vectors of 32 texels in their own order (texel n in byte n)
// into 32 pixels at out.
QUIBOR_AVX2 inline void store_planes_in_order(__m256i r, __m256i g, __m256i b, __m256i a, std::uint8_t* out) {
  const __m256i rg_lo = _mm256_unpacklo_epi8(r, g), rg_hi = _mm256_unpackhi_epi8(r, g);
  const __m256i ba_lo = _mm256_unpacklo_epi8(b, a), ba_hi = _mm256_unpackhi_epi8(b, a);
  store_halves(out, _mm256_unpacklo_epi16(rg_lo, ba_lo), _mm256_unpackhi_epi16(rg_lo, ba_lo),
               _mm256_unpacklo_epi16(rg_hi, ba_hi), _mm256_unpackhi_epi16(rg_hi, ba_hi));
}

QUIBOR_AVX2 inline __m256i load32(const std::uint8_t* tex) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tex));
}

QUIBOR_AVX2 inline __m256i bytes_of(int v) {
  return _mm256_set1_epi8(static_cast<char>(v));
}

QUIBOR_AVX2 inline __m256i words_of(int v) {
  return _mm256_set1_epi16(static_cast<short>(v));
}

QUIBOR_AVX2 void pltt16_avx2(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                             const ColorTable& table) {
  const Planes t = planes(table.data());
  // Each texel byte twice, for its low and its high nibble.
  const __m256i pick = _mm256_setr_epi8(0, 0, 1, 1, 4, 4, 5, 5, 8, 8, 9, 9, 12, 12, 13, 13,  //
                                        2, 2, 3, 3, 6, 6, 7, 7, 10, 10, 11, 11, 14, 14, 15, 15);
  const __m256i low = words_of(0x000F), high = words_of(0x0F00);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tex + i / 2));
    const __m256i x = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), pick);
    const __m256i idx =
        _mm256_or_si256(_mm256_and_si256(x, low), _mm256_and_si256(_mm256_srli_epi16(x, 4), high));
    lookup_store(t, idx, out + 4 * i);
  }
  PORTABLE.pltt16(tex + i / 2, out + 4 * i, count - i, table);
}

QUIBOR_AVX2 void pltt4_avx2(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                            const ColorTable& table) {
  // Each texel byte four times; the four 2-bit fields are masked where they stand (values 0-3
  // or 0, 4, 8, 12), and the 16-entry table answers both.
  std::array<std::uint32_t, 16> wide{};
  for (std::uint32_t v = 0; v < 16; ++v) wide[v] = table[(v | v >> 2) & 3];
  const Planes t = planes(wide.data());
  const __m256i pick = _mm256_setr_epi8(0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6,  //
                                        1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7);
  const __m256i low = _mm256_set1_epi32(0x00000C03), high = _mm256_set1_epi32(0x0C030000);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    std::int64_t bytes = 0;
    std::memcpy(&bytes, tex + i / 4, 8);
    const __m256i x = _mm256_shuffle_epi8(_mm256_set1_epi64x(bytes), pick);
    const __m256i idx =
        _mm256_or_si256(_mm256_and_si256(x, low), _mm256_and_si256(_mm256_srli_epi16(x, 4), high));
    lookup_store(t, idx, out + 4 * i);
  }
  PORTABLE.pltt4(tex + i / 4, out + 4 * i, count - i, table);
}

// A5I3: the colour by the low three bits, the alpha by the top five (two tables of 16, the
// texel's top bit choosing).
QUIBOR_AVX2 void a5i3_avx2(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                           const ColorTable& palette) {
  std::array<std::uint32_t, 16> colour{};
  for (std::size_t k = 0; k < 16; ++k) colour[k] = palette[k & 7];
  const Planes c = planes(colour.data());
  const __m256i a0 = plane(a5i3_alpha().data(), 3), a1 = plane(a5i3_alpha().data() + 16, 3);
  const __m256i seven = bytes_of(7), fifteen = bytes_of(15);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i x = load32(tex + i);
    const __m256i ci = _mm256_and_si256(x, seven);
    const __m256i ai = _mm256_and_si256(_mm256_srli_epi16(x, 3), fifteen);
    const __m256i a = _mm256_blendv_epi8(_mm256_shuffle_epi8(a0, ai), _mm256_shuffle_epi8(a1, ai), x);
    store_planes_in_order(_mm256_shuffle_epi8(c.r, ci), _mm256_shuffle_epi8(c.g, ci),
                          _mm256_shuffle_epi8(c.b, ci), a, out + 4 * i);
  }
  PORTABLE.a5i3(tex + i, out + 4 * i, count - i, palette);
}

// A 32-entry lookup by the low five bits of each byte: two vpshufb lookups by the low four,
// bit 4 (moved to the top of the byte, where blendv looks) choosing between them.
struct Halves {
  __m256i idx, high;
};

QUIBOR_AVX2 inline Halves halves(__m256i x) {
  return {_mm256_and_si256(x, bytes_of(0x0F)), _mm256_slli_epi16(x, 3)};
}

QUIBOR_AVX2 inline __m256i lookup32(__m256i t0, __m256i t1, const Halves& c) {
  return _mm256_blendv_epi8(_mm256_shuffle_epi8(t0, c.idx), _mm256_shuffle_epi8(t1, c.idx), c.high);
}

// A3I5: each component by the low five bits, the alpha ANDed with the widened top three.
// When every entry is opaque (a full palette), the alpha is the texel's own: one lookup less.
template <bool OPAQUE>
QUIBOR_AVX2 void a3i5_loop(const std::uint8_t* tex, std::uint8_t* out, std::size_t count, const Planes& lo,
                           const Planes& hi, __m256i a8) {
  for (std::size_t i = 0; i < count; i += 32) {
    const __m256i x = load32(tex + i);
    const Halves c = halves(x);
    __m256i a = _mm256_shuffle_epi8(a8, _mm256_and_si256(_mm256_srli_epi16(x, 5), bytes_of(7)));
    if constexpr (!OPAQUE) a = _mm256_and_si256(lookup32(lo.a, hi.a, c), a);
    store_planes_in_order(lookup32(lo.r, hi.r, c), lookup32(lo.g, hi.g, c), lookup32(lo.b, hi.b, c), a,
                          out + 4 * i);
  }
}

QUIBOR_AVX2 void a3i5_avx2(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                           const ColorTable& palette) {
  const Planes lo = planes(palette.data()), hi = planes(palette.data() + 16);
  bool opaque = true;
  for (std::size_t k = 0; k < 32; ++k) opaque = opaque && (palette[k] & ALPHA_MASK) == ALPHA_MASK;
  const std::size_t whole = count & ~std::size_t{31};
  std::array<std::uint32_t, 16> alpha{};
  for (std::uint32_t a = 0; a < 8; ++a) alpha[a] = pack_rgba(0, 0, 0, a3_to_a8(a));
  const __m256i a8 = plane(alpha.data(), 3);
  if (opaque) {
    a3i5_loop<true>(tex, out, whole, lo, hi, a8);
  } else {
    a3i5_loop<false>(tex, out, whole, lo, hi, a8);
  }
  PORTABLE.a3i5(tex + whole, out + 4 * whole, count - whole, palette);
}

// DIRECT words to pixels, 16 at a time. c5_to_c8(v) is the rounded high half of the signed
// product (v << 4) * 16846 for red and (v << 5) * 8423 for green (vpmulhrsw), and the high half
// of ((v << 10) | 45) * 527 for blue, where no rounded product fits. One multiply per
// component: this loop is bound by the number of vector operations, not by memory.
QUIBOR_AVX2 void direct_avx2(const std::uint8_t* tex, std::uint8_t* out, std::size_t count) {
  const __m256i red = words_of(0x1F0), green = words_of(0x3E0), blue = words_of(0x7C00);
  const __m256i red_scale = words_of(16846), green_scale = words_of(8423);
  const __m256i blue_round = words_of(45), blue_scale = words_of(527);
  const __m256i high_byte = words_of(0xFF00);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i w = load32(tex + 2 * i);
    const __m256i r = _mm256_mulhrs_epi16(_mm256_and_si256(_mm256_slli_epi16(w, 4), red), red_scale);
    const __m256i g = _mm256_mulhrs_epi16(_mm256_and_si256(w, green), green_scale);
    const __m256i b = _mm256_mulhi_epu16(_mm256_or_si256(_mm256_and_si256(w, blue), blue_round), blue_scale);
    const __m256i rg = _mm256_or_si256(r, _mm256_slli_epi16(g, 8));
    // The alpha byte where bit 15 is set: blendv looks at the top bit of each byte, bit 15 for
    // the high one, and either choice keeps the low one.
    const __m256i ba = _mm256_blendv_epi8(b, _mm256_or_si256(b, high_byte), w);
    // Pixels 0-3, 8-11 and 4-7, 12-15.
    store_halves(out + 4 * i, _mm256_unpacklo_epi16(rg, ba), _mm256_unpackhi_epi16(rg, ba));
  }
  PORTABLE.direct(tex + 2 * i, out + 4 * i, count - i);
}

// PLTT256: 256 entries are too many for in-register lookups in AVX2, so plain loads from the
// pixel table, assembled into whole registers before the store. The loads bound it: one per
// pixel. Broadcasts with blends, or pairs built in general registers, were no faster; a table
// of texel pairs halves the loads but, at 512 KiB, misses the first-level cache; gathers were
// slower still (AMD Zen 5).
QUIBOR_AVX2 void pltt256_avx2(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                              const WordTable& table) {
  const ColorTable t = pixels_of(table);
  const auto px = [&](std::uint64_t bytes, int k) { return static_cast<int>(t[(bytes >> (8 * k)) & 255]); };
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t b = 0;
    std::memcpy(&b, tex + i, 8);
    __m128i lo = _mm_cvtsi32_si128(px(b, 0));
    lo = _mm_insert_epi32(lo, px(b, 1), 1);
    lo = _mm_insert_epi32(lo, px(b, 2), 2);
    lo = _mm_insert_epi32(lo, px(b, 3), 3);
    __m128i hi = _mm_cvtsi32_si128(px(b, 4));
    hi = _mm_insert_epi32(hi, px(b, 5), 1);
    hi = _mm_insert_epi32(hi, px(b, 6), 2);
    hi = _mm_insert_epi32(hi, px(b, 7), 3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_set_m128i(hi, lo));
  }
  for (; i < count; ++i) store_pixel(out, i, t[tex[i]]);
}

}  // namespace

constexpr DecodeKernels AVX2 = {pltt256_avx2, a3i5_avx2, a5i3_avx2, pltt16_avx2, pltt4_avx2, direct_avx2};

}  // namespace quibor::kernels::detail

#endif
