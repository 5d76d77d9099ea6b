// The AVX-512 (F, BW, VL) kernels: 16 or 32 pixels per step, the tables held in registers.
// Each function carries its own target attribute, so the build itself stays portable.
#include "codec/decode_kernel_sets.h"

#ifdef QUIBOR_X86_KERNELS
#include <immintrin.h>

namespace quibor::kernels::detail {
namespace {

#define QUIBOR_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own intrinsics start from a self-initialised "undefined" vector and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

QUIBOR_AVX512 inline __m512i load_table16(const std::uint32_t* t) {
  return _mm512_loadu_si512(t);
}

// Truth tables for _mm512_ternarylogic_epi32.
constexpr int FIELD_OR_ROUND = 0xEA;  // (a & b) | c
constexpr int OR_MASKED = 0xF8;       // a | (b & c)

// DIRECT words to pixels. c5_to_c8(v), v * 255 / 31 rounded, is for every 5-bit v the high half
// of the 16-bit product ((v << k) | d) * m, with (k, d, m) = (4, 1, 33687) for red, moved up
// to bit 4 first, and (5, 2, 16844) and (10, 45, 527) for green and blue where they stand.
struct WordsToPixels {
  __m512i red, green, blue, red_round, green_round, blue_round, red_scale, green_scale, blue_scale, high_byte;
};

QUIBOR_AVX512 inline __m512i words_of(std::uint16_t v) {
  return _mm512_set1_epi16(static_cast<short>(v));
}

QUIBOR_AVX512 inline WordsToPixels words_to_pixels() {
  return {words_of(0x1F0), words_of(0x3E0), words_of(0x7C00), words_of(1),   words_of(2),
          words_of(45),    words_of(33687), words_of(16844),  words_of(527), words_of(0xFF00)};
}

QUIBOR_AVX512 inline __m512i widen_field(__m512i w, __m512i field, __m512i round, __m512i scale) {
  return _mm512_mulhi_epu16(_mm512_ternarylogic_epi32(w, field, round, FIELD_OR_ROUND), scale);
}

// Words of blue | alpha << 8, alpha from bit 15 spread over the word.
QUIBOR_AVX512 inline __m512i blue_alpha(const WordsToPixels& c, __m512i w) {
  return _mm512_ternarylogic_epi32(widen_field(w, c.blue, c.blue_round, c.blue_scale),
                                   _mm512_srai_epi16(w, 15), c.high_byte, OR_MASKED);
}

// Interleaves red-green and blue-alpha words into 32 pixels at out. The unpacks work within
// 128-bit lanes, so the words hold pixels 0-3, 16-19, 4-7, 20-23, 8-11, 24-27, 12-15, 28-31
// in their eight qwords.
QUIBOR_AVX512 inline void store_pixel_words(__m512i rg, __m512i ba, std::uint8_t* out) {
  _mm512_storeu_si512(out, _mm512_unpacklo_epi16(rg, ba));
  _mm512_storeu_si512(out + 64, _mm512_unpackhi_epi16(rg, ba));
}

// The pixels of 32 DIRECT words, written to out.
QUIBOR_AVX512 inline void store_words(const WordsToPixels& c, __m512i w, std::uint8_t* out) {
  const __m512i r = widen_field(_mm512_slli_epi16(w, 4), c.red, c.red_round, c.red_scale);
  const __m512i g = widen_field(w, c.green, c.green_round, c.green_scale);
  store_pixel_words(_mm512_or_si512(r, _mm512_slli_epi16(g, 8)), blue_alpha(c, w), out);
}

QUIBOR_AVX512 void direct_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count) {
  const WordsToPixels c = words_to_pixels();
  const __m512i order = _mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32)
    store_words(c, _mm512_permutexvar_epi64(order, _mm512_loadu_si512(tex + 2 * i)), out + 4 * i);
  PORTABLE.direct(tex + 2 * i, out + 4 * i, count - i);
}

// PLTT256 looks each texel up twice, in the red-green and the blue-alpha words of the pixel
// table: 8 registers each, so both tables stay in registers and no arithmetic is left.
// (Widening RGB555 words after one lookup, as DIRECT does, took more time than the second.)
QUIBOR_AVX512 inline __m512i lookup256(const __m512i* t, __m512i idx, __mmask32 bit6, __mmask32 bit7) {
  // Each two-table permute covers 64 words by the low six bits; bits 6 and 7 pick among four.
  const __m512i lo = _mm512_mask_blend_epi16(bit6, _mm512_permutex2var_epi16(t[0], idx, t[1]),
                                             _mm512_permutex2var_epi16(t[2], idx, t[3]));
  const __m512i hi = _mm512_mask_blend_epi16(bit6, _mm512_permutex2var_epi16(t[4], idx, t[5]),
                                             _mm512_permutex2var_epi16(t[6], idx, t[7]));
  return _mm512_mask_blend_epi16(bit7, lo, hi);
}

QUIBOR_AVX512 void pltt256_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                                  const WordTable& table) {
  const ColorTable pixels = pixels_of(table);
  std::array<std::uint16_t, 256> rg{}, ba{};
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    rg[k] = static_cast<std::uint16_t>(pixels[k]);
    ba[k] = static_cast<std::uint16_t>(pixels[k] >> 16);
  }
  __m512i t_rg[8], t_ba[8];
  for (std::size_t k = 0; k < 8; ++k) {
    t_rg[k] = _mm512_loadu_si512(rg.data() + 32 * k);
    t_ba[k] = _mm512_loadu_si512(ba.data() + 32 * k);
  }
  const __m256i bit6 = _mm256_set1_epi8(0x40);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    // Permuted so that the in-lane unpacks at the end leave the pixels in order.
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tex + i)), order);
    const __mmask32 m6 = _mm256_test_epi8_mask(bytes, bit6), m7 = _mm256_movepi8_mask(bytes);
    const __m512i idx = _mm512_cvtepu8_epi16(bytes);
    store_pixel_words(lookup256(t_rg, idx, m6, m7), lookup256(t_ba, idx, m6, m7), out + 4 * i);
  }
  for (; i < count; ++i) store_pixel(out, i, pixels[tex[i]]);
}

#define QUIBOR_AVX512_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

// PLTT256 with VBMI's byte permutes: each component of the pixel table is 256 bytes in four
// registers, looked up for 64 texels at a time by two permutes and a blend on bit 7.
QUIBOR_AVX512_VBMI inline __m512i lookup256_bytes(const __m512i* t, __m512i idx, __mmask64 bit7) {
  return _mm512_mask_blend_epi8(bit7, _mm512_permutex2var_epi8(t[0], idx, t[1]),
                                _mm512_permutex2var_epi8(t[2], idx, t[3]));
}

QUIBOR_AVX512_VBMI void pltt256_avx512_vbmi(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                                            const WordTable& table) {
  const ColorTable pixels = pixels_of(table);
  std::array<std::uint8_t, 4 * 256> planes{};
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    std::uint8_t px[4];
    std::memcpy(px, &pixels[k], 4);
    for (std::size_t c = 0; c < 4; ++c) planes[256 * c + k] = px[c];
  }
  __m512i t[16];
  for (std::size_t k = 0; k < 16; ++k) t[k] = _mm512_loadu_si512(planes.data() + 64 * k);
  // Dword 4 * lane + j takes texel dword 4 * j + lane, so that the in-lane unpacks at the end
  // leave the pixels in order.
  const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i idx = _mm512_permutexvar_epi32(order, _mm512_loadu_si512(tex + i));
    const __mmask64 bit7 = _mm512_movepi8_mask(idx);
    const __m512i r = lookup256_bytes(t, idx, bit7), g = lookup256_bytes(t + 4, idx, bit7);
    const __m512i b = lookup256_bytes(t + 8, idx, bit7), a = lookup256_bytes(t + 12, idx, bit7);
    const __m512i rg_lo = _mm512_unpacklo_epi8(r, g), rg_hi = _mm512_unpackhi_epi8(r, g);
    const __m512i ba_lo = _mm512_unpacklo_epi8(b, a), ba_hi = _mm512_unpackhi_epi8(b, a);
    std::uint8_t* o = out + 4 * i;
    _mm512_storeu_si512(o, _mm512_unpacklo_epi16(rg_lo, ba_lo));
    _mm512_storeu_si512(o + 64, _mm512_unpackhi_epi16(rg_lo, ba_lo));
    _mm512_storeu_si512(o + 128, _mm512_unpacklo_epi16(rg_hi, ba_hi));
    _mm512_storeu_si512(o + 192, _mm512_unpackhi_epi16(rg_hi, ba_hi));
  }
  for (; i < count; ++i) store_pixel(out, i, pixels[tex[i]]);
}

// A3I5: the colour by the low five bits, masked by the alpha of the top three.
QUIBOR_AVX512 void a3i5_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                               const ColorTable& palette) {
  std::array<std::uint32_t, 16> alpha{};
  for (std::uint32_t a = 0; a < 8; ++a) alpha[a] = ~ALPHA_MASK | pack_rgba(0, 0, 0, a3_to_a8(a));
  const __m512i c0 = load_table16(palette.data()), c1 = load_table16(palette.data() + 16);
  const __m512i a = load_table16(alpha.data());
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i idx = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tex + i)));
    const __m512i colour = _mm512_permutex2var_epi32(c0, idx, c1);
    _mm512_storeu_si512(out + 4 * i,
                        _mm512_and_si512(colour, _mm512_permutexvar_epi32(_mm512_srli_epi32(idx, 5), a)));
  }
  PORTABLE.a3i5(tex + i, out + 4 * i, count - i, palette);
}

// A5I3: the colour by the low three bits, the alpha by the top five.
QUIBOR_AVX512 void a5i3_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                               const ColorTable& palette) {
  std::array<std::uint32_t, 16> colour{};
  for (std::size_t k = 0; k < 16; ++k) colour[k] = palette[k & 7] & ~ALPHA_MASK;
  const __m512i c = load_table16(colour.data());
  const __m512i a0 = load_table16(a5i3_alpha().data()), a1 = load_table16(a5i3_alpha().data() + 16);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i idx = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tex + i)));
    const __m512i a = _mm512_permutex2var_epi32(a0, _mm512_srli_epi32(idx, 3), a1);
    _mm512_storeu_si512(out + 4 * i, _mm512_or_si512(_mm512_permutexvar_epi32(idx, c), a));
  }
  PORTABLE.a5i3(tex + i, out + 4 * i, count - i, palette);
}

// Spreads texel bytes over 16 lanes (byte `first + lane / per_byte` in each) and shifts each
// lane's texel down to bit 0; the table permute then reads only the low four bits.
QUIBOR_AVX512 inline __m512i spread(__m512i bytes, __m512i pick, __m512i shift) {
  return _mm512_srlv_epi32(_mm512_permutexvar_epi32(pick, bytes), shift);
}

QUIBOR_AVX512 void pltt16_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                                 const ColorTable& table) {
  const __m512i t = load_table16(table.data());
  const __m512i pick0 = _mm512_set_epi32(7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
  const __m512i pick1 = _mm512_add_epi32(pick0, _mm512_set1_epi32(8));
  const __m512i shift = _mm512_set_epi32(4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m512i bytes =
        _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tex + i / 2)));
    _mm512_storeu_si512(out + 4 * i, _mm512_permutexvar_epi32(spread(bytes, pick0, shift), t));
    _mm512_storeu_si512(out + 4 * (i + 16), _mm512_permutexvar_epi32(spread(bytes, pick1, shift), t));
  }
  PORTABLE.pltt16(tex + i / 2, out + 4 * i, count - i, table);
}

QUIBOR_AVX512 void pltt4_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                                const ColorTable& table) {
  // Entry i of the 16-entry table is entry (i & 3): the bits above a 2-bit texel do not matter.
  std::array<std::uint32_t, 16> wide{};
  for (std::size_t k = 0; k < 16; ++k) wide[k] = table[k & 3];
  const __m512i t = load_table16(wide.data());
  const __m512i shift = _mm512_set_epi32(6, 4, 2, 0, 6, 4, 2, 0, 6, 4, 2, 0, 6, 4, 2, 0);
  const __m512i pick0 = _mm512_set_epi32(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
  const __m512i pick1 = _mm512_set_epi32(7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4);
  const __m512i pick2 = _mm512_set_epi32(11, 11, 11, 11, 10, 10, 10, 10, 9, 9, 9, 9, 8, 8, 8, 8);
  const __m512i pick3 = _mm512_set_epi32(15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 13, 12, 12, 12, 12);
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i bytes =
        _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tex + i / 4)));
    _mm512_storeu_si512(out + 4 * i, _mm512_permutexvar_epi32(spread(bytes, pick0, shift), t));
    _mm512_storeu_si512(out + 4 * (i + 16), _mm512_permutexvar_epi32(spread(bytes, pick1, shift), t));
    _mm512_storeu_si512(out + 4 * (i + 32), _mm512_permutexvar_epi32(spread(bytes, pick2, shift), t));
    _mm512_storeu_si512(out + 4 * (i + 48), _mm512_permutexvar_epi32(spread(bytes, pick3, shift), t));
  }
  PORTABLE.pltt4(tex + i / 4, out + 4 * i, count - i, table);
}

}  // namespace

constexpr DecodeKernels AVX512 = {pltt256_avx512, a3i5_avx512,  a5i3_avx512,
                                  pltt16_avx512,  pltt4_avx512, direct_avx512};
constexpr DecodeKernels AVX512_VBMI = {pltt256_avx512_vbmi, a3i5_avx512,  a5i3_avx512,
                                       pltt16_avx512,       pltt4_avx512, direct_avx512};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace quibor::kernels::detail

#endif
