/*
 * Settles the usable vector features in two cached steps: the processor is probed once, then that
 * result is narrowed by the environment's wish. Both live in function-local statics, so changing
 * the variable after the first call has no effect and a refusal is printed at most once.
 */
#include "archive/fast_kernels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quibor::fast_kernels {
namespace {

const char* best_name(const Features& f) {
  return f.avx512 ? "avx512" : f.avx2 ? "avx2" : "portable";
}

Features narrowed(const Features& have, const char* wanted) {
  if (wanted == nullptr || *wanted == '\0') return have;
  Features f = have;
  // Clears sse2 as well, whereas the avx2 choice below keeps it.
  if (std::strcmp(wanted, "portable") == 0) return Features{};
  // Without AVX2 this falls through to the refusal, which returns `have` unchanged.
  if (std::strcmp(wanted, "avx2") == 0 && have.avx2) {
    f.avx512 = false;
    f.avx512vbmi = false;
    return f;
  }
  if (std::strcmp(wanted, "avx512") == 0 && have.avx512) return f;
  const bool known = std::strcmp(wanted, "avx2") == 0 || std::strcmp(wanted, "avx512") == 0;
  if (known) {
    std::fprintf(stderr, "QUIBOR_KERNELS=%s: this processor or build cannot run that set; using %s\n", wanted,
                 best_name(have));
  } else {
    std::fprintf(stderr, "QUIBOR_KERNELS=%s: not one of avx512, avx2, portable; using %s\n", wanted,
                 best_name(have));
  }
  return have;
}

}  // namespace

const Features& processor_features() {
  static const Features found = [] {
    Features f;
#ifdef QUIBOR_X86_KERNELS
    __builtin_cpu_init();
    f.sse2 = __builtin_cpu_supports("sse2") != 0;
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    // All three are required: F and BW without VL leave avx512 false, and avx512vbmi with it.
    f.avx512 = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0;
    f.avx512vbmi = f.avx512 && __builtin_cpu_supports("avx512vbmi") != 0;
#endif
    return f;
  }();
  return found;
}

const Features& features() {
  static const Features chosen = narrowed(processor_features(), std::getenv("QUIBOR_KERNELS"));
  return chosen;
}

const char* kernel_set_name() {
  return best_name(features());
}

}  // namespace quibor::fast_kernels
