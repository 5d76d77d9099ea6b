/*
 * Asks the processor for its vector features on the first call and keeps the answer for later
 * ones; without QUIBOR_X86_KERNELS every flag stays false.
 */
#include "archive/fast_kernels.h"

namespace quibor::fast_kernels {

const Features& features() {
  static const Features found = [] {
    Features f;
#ifdef QUIBOR_X86_KERNELS
    __builtin_cpu_init();
    f.sse2 = __builtin_cpu_supports("sse2") != 0;
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    f.avx512 = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0;
#endif
    return f;
  }();
  return found;
}

}  // namespace quibor::fast_kernels
