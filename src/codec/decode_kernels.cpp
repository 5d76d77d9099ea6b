#include "codec/decode_kernels.h"

#include <cstring>

#include "codec/rgb555.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUIBOR_HAVE_AVX512_KERNELS 1
#endif

namespace quibor::kernels {
namespace {

constexpr std::uint32_t ALPHA_MASK = pack_rgba(0, 0, 0, 255);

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
const DirectTables DIRECT_TABLES;

// The A5I3 alpha of each 5-bit field, in its place in a pixel.
const std::array<std::uint32_t, 32> A5I3_ALPHA = [] {
  std::array<std::uint32_t, 32> out{};
  for (std::uint32_t v = 0; v < 32; ++v)
    out[v] = pack_rgba(0, 0, 0, static_cast<std::uint32_t>(c5_to_c8(static_cast<int>(v))));
  return out;
}();

// ---- portable ----

inline void store_pixel(std::uint8_t* out, std::size_t n, std::uint32_t pixel) {
  std::memcpy(out + 4 * n, &pixel, 4);
}

void bytewise_portable(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                       const ColorTable& table) {
  for (std::size_t i = 0; i < count; ++i) store_pixel(out, i, table[tex[i]]);
}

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
    store_pixel(out, 4 * i + 3, table[b >> 6]);
  }
}

void direct_portable(const std::uint8_t* tex, std::uint8_t* out, std::size_t count) {
  const DirectTables& t = DIRECT_TABLES;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t word = tex[2 * i] | (static_cast<std::uint32_t>(tex[2 * i + 1]) << 8);
    const std::uint32_t alpha = (word & 0x8000) != 0 ? ALPHA_MASK : 0;
    store_pixel(out, i, t.red[word & 31] | t.green[(word >> 5) & 31] | t.blue[(word >> 10) & 31] | alpha);
  }
}

constexpr DecodeKernels PORTABLE = {bytewise_portable, bytewise_portable, bytewise_portable,
                                    pltt16_portable,   pltt4_portable,    direct_portable};

// ---- AVX-512F: 16 pixels per step, the tables held in registers and read by permutes ----

#ifdef QUIBOR_HAVE_AVX512_KERNELS
#define QUIBOR_AVX512 __attribute__((target("avx512f")))
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own intrinsics start from a self-initialised "undefined" vector and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

QUIBOR_AVX512 inline __m512i load_table16(const std::uint32_t* t) {
  return _mm512_loadu_si512(t);
}

// The colours of 16 texel bytes from a 256-entry table held in 16 registers.
QUIBOR_AVX512 inline __m512i lookup256(const __m512i (&t)[16], __m512i idx) {
  // Each permute covers 32 entries by the low five bits; bits 5..7 then pick among them.
  const __mmask16 m5 = _mm512_test_epi32_mask(idx, _mm512_set1_epi32(32));
  const __mmask16 m6 = _mm512_test_epi32_mask(idx, _mm512_set1_epi32(64));
  const __mmask16 m7 = _mm512_test_epi32_mask(idx, _mm512_set1_epi32(128));
  const __m512i s0 = _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t[0], idx, t[1]),
                                             _mm512_permutex2var_epi32(t[2], idx, t[3]));
  const __m512i s1 = _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t[4], idx, t[5]),
                                             _mm512_permutex2var_epi32(t[6], idx, t[7]));
  const __m512i s2 = _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t[8], idx, t[9]),
                                             _mm512_permutex2var_epi32(t[10], idx, t[11]));
  const __m512i s3 = _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t[12], idx, t[13]),
                                             _mm512_permutex2var_epi32(t[14], idx, t[15]));
  const __m512i lo = _mm512_mask_blend_epi32(m6, s0, s1);
  const __m512i hi = _mm512_mask_blend_epi32(m6, s2, s3);
  return _mm512_mask_blend_epi32(m7, lo, hi);
}

QUIBOR_AVX512 void bytewise_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                                   const ColorTable& table) {
  __m512i t[16];
  for (int k = 0; k < 16; ++k) t[k] = load_table16(table.data() + 16 * k);
  // The permutes keep the vector ports busy while the load and store ports idle, so a few
  // texels of each step go through plain table loads alongside (a sixth faster here).
  constexpr std::size_t VECTOR = 32, SCALAR = 8, STEP = VECTOR + SCALAR;
  std::size_t i = 0;
  for (; i + STEP <= count; i += STEP) {
#pragma GCC unroll 2
    for (std::size_t v = 0; v < VECTOR; v += 16) {
      const __m512i idx =
          _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tex + i + v)));
      _mm512_storeu_si512(out + 4 * (i + v), lookup256(t, idx));
    }
#pragma GCC unroll 8
    for (std::size_t s = i + VECTOR; s < i + STEP; ++s) store_pixel(out, s, table[tex[s]]);
  }
  bytewise_portable(tex + i, out + 4 * i, count - i, table);
}

// A3I5: the colour by the low five bits (alpha 255 where the index is in the palette, else
// all 0), then masked by the alpha of the top three bits.
QUIBOR_AVX512 void a3i5_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                               const ColorTable& table) {
  std::array<std::uint32_t, 16> alpha{};
  for (std::uint32_t a = 0; a < 8; ++a) alpha[a] = pack_rgba(255, 255, 255, (510 * a + 7) / 14);
  const __m512i c0 = load_table16(table.data() + 0xE0), c1 = load_table16(table.data() + 0xF0);
  const __m512i a = load_table16(alpha.data());
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i idx = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tex + i)));
    const __m512i colour = _mm512_permutex2var_epi32(c0, idx, c1);
    _mm512_storeu_si512(out + 4 * i,
                        _mm512_and_si512(colour, _mm512_permutexvar_epi32(_mm512_srli_epi32(idx, 5), a)));
  }
  bytewise_portable(tex + i, out + 4 * i, count - i, table);
}

// A5I3: the colour by the low three bits, the alpha by the top five.
QUIBOR_AVX512 void a5i3_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count,
                               const ColorTable& table) {
  std::array<std::uint32_t, 16> colour{};
  for (std::size_t k = 0; k < 16; ++k) colour[k] = table[k & 7] & ~ALPHA_MASK;
  const __m512i c = load_table16(colour.data());
  const __m512i a0 = load_table16(A5I3_ALPHA.data()), a1 = load_table16(A5I3_ALPHA.data() + 16);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i idx = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tex + i)));
    const __m512i a = _mm512_permutex2var_epi32(a0, _mm512_srli_epi32(idx, 3), a1);
    _mm512_storeu_si512(out + 4 * i, _mm512_or_si512(_mm512_permutexvar_epi32(idx, c), a));
  }
  bytewise_portable(tex + i, out + 4 * i, count - i, table);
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
  pltt16_portable(tex + i / 2, out + 4 * i, count - i, table);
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
  pltt4_portable(tex + i / 4, out + 4 * i, count - i, table);
}

QUIBOR_AVX512 void direct_avx512(const std::uint8_t* tex, std::uint8_t* out, std::size_t count) {
  const DirectTables& d = DIRECT_TABLES;
  const __m512i r0 = load_table16(d.red.data()), r1 = load_table16(d.red.data() + 16);
  const __m512i g0 = load_table16(d.green.data()), g1 = load_table16(d.green.data() + 16);
  const __m512i b0 = load_table16(d.blue.data()), b1 = load_table16(d.blue.data() + 16);
  const __m512i alpha_mask = _mm512_set1_epi32(static_cast<int>(ALPHA_MASK));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i w =
        _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tex + 2 * i)));
    const __m512i r = _mm512_permutex2var_epi32(r0, w, r1);
    const __m512i g = _mm512_permutex2var_epi32(g0, _mm512_srli_epi32(w, 5), g1);
    const __m512i b = _mm512_permutex2var_epi32(b0, _mm512_srli_epi32(w, 10), b1);
    // Bit 15 moved to the sign, then spread over the whole lane.
    const __m512i a = _mm512_and_si512(_mm512_srai_epi32(_mm512_slli_epi32(w, 16), 31), alpha_mask);
    _mm512_storeu_si512(out + 4 * i, _mm512_or_si512(_mm512_ternarylogic_epi32(r, g, b, 0xFE), a));
  }
  direct_portable(tex + 2 * i, out + 4 * i, count - i);
}

constexpr DecodeKernels AVX512 = {bytewise_avx512, a3i5_avx512,  a5i3_avx512,
                                  pltt16_avx512,   pltt4_avx512, direct_avx512};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool cpu_has_avx512f() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0;
}
#endif

}  // namespace

const DecodeKernels& decode_kernels() {
#ifdef QUIBOR_HAVE_AVX512_KERNELS
  static const bool fast = cpu_has_avx512f();
  if (fast) return AVX512;
#endif
  return PORTABLE;
}

const DecodeKernels& portable_decode_kernels() {
  return PORTABLE;
}

}  // namespace quibor::kernels
