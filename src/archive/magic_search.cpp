#include "archive/magic_search.h"

#include <array>
#include <bit>
#include <cstring>

#include "archive/fast_kernels.h"

#ifdef QUIBOR_X86_KERNELS
#include <immintrin.h>
#endif

namespace quibor::magic_search {
namespace {

constexpr std::array<std::uint8_t, 4> MAGIC = {0x20, 0x54, 0x50, 0x53};  // " TPS"

// In data of every byte value the magic's first byte alone turns up every 256 bytes, and a
// memchr call per hit costs more than the pass; the first two bytes together turn up every
// 65536. So the vector variants test the pair at 64 positions per step.

#ifdef QUIBOR_X86_KERNELS
// The first candidate among `hits` (bit i: the first two magic bytes start at pos + i) whose
// other two bytes match too, or `none`.
std::uint64_t check_hits(const std::uint8_t* base, std::uint64_t pos, std::uint64_t hits,
                         std::uint64_t none) {
  for (; hits != 0; hits &= hits - 1) {
    const std::uint64_t at = pos + static_cast<unsigned>(std::countr_zero(hits));
    if (base[at + 2] == MAGIC[2] && base[at + 3] == MAGIC[3]) return at;
  }
  return none;
}

// Where the pair starts among the 16 positions from p, as bits.
std::uint64_t pair_hits16(const std::uint8_t* p) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(MAGIC[0]))),
                                    _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(MAGIC[1]))));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

std::uint64_t find_sse2(ByteView data, std::uint64_t from, std::uint64_t limit) {
  const std::uint8_t* base = data.data();
  std::uint64_t pos = from;
  // Reads reach pos + 64, which stays below limit + 1 <= data.size().
  for (; pos + 64 <= limit; pos += 64) {
    const std::uint8_t* p = base + pos;
    const std::uint64_t hits = pair_hits16(p) | (pair_hits16(p + 16) << 16) | (pair_hits16(p + 32) << 32) |
                               (pair_hits16(p + 48) << 48);
    if (hits != 0) {
      const std::uint64_t at = check_hits(base, pos, hits, limit);
      if (at != limit) return at;
    }
  }
  return find_bytewise(data, pos, limit);
}

__attribute__((target("avx2"))) std::uint64_t pair_hits32(const std::uint8_t* p) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(a, _mm256_set1_epi8(static_cast<char>(MAGIC[0]))),
                                       _mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(MAGIC[1]))));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

__attribute__((target("avx2"))) std::uint64_t find_avx2(ByteView data, std::uint64_t from,
                                                        std::uint64_t limit) {
  const std::uint8_t* base = data.data();
  std::uint64_t pos = from;
  for (; pos + 64 <= limit; pos += 64) {
    const std::uint64_t hits = pair_hits32(base + pos) | (pair_hits32(base + pos + 32) << 32);
    if (hits != 0) {
      const std::uint64_t at = check_hits(base, pos, hits, limit);
      if (at != limit) return at;
    }
  }
  return find_bytewise(data, pos, limit);
}
#endif

// AVX2 wherever the processor has it, even next to AVX-512: the search is bound by memory, and
// on some processors (AMD EPYC) the AVX-512 loop runs at half the speed of this one.
Search fastest() {
#ifdef QUIBOR_X86_KERNELS
  const fast_kernels::Features& f = fast_kernels::features();
  if (f.avx2) return find_avx2;
  if (f.sse2) return find_sse2;
#endif
  return find_bytewise;
}

}  // namespace

std::uint64_t find_bytewise(ByteView data, std::uint64_t from, std::uint64_t limit) {
  const std::uint8_t* base = data.data();
  while (from < limit) {
    const void* hit = std::memchr(base + from, MAGIC[0], static_cast<std::size_t>(limit - from));
    if (hit == nullptr) return limit;
    const auto at = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - base);
    if (std::memcmp(base + at + 1, MAGIC.data() + 1, 3) == 0) return at;
    from = at + 1;
  }
  return limit;
}

std::uint64_t find_magic(ByteView data, std::uint64_t from, std::uint64_t limit) {
  static const Search search = fastest();
  return search(data, from, limit);
}

std::vector<Search> searches_for_this_cpu() {
  std::vector<Search> out = {find_bytewise};
#ifdef QUIBOR_X86_KERNELS
  const fast_kernels::Features& f = fast_kernels::features();
  if (f.sse2) out.push_back(find_sse2);
  if (f.avx2) out.push_back(find_avx2);
#endif
  return out;
}

}  // namespace quibor::magic_search
