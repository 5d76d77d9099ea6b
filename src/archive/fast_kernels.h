#pragma once
// Which fast (vector) kernels run: the one place that reads the processor's features. The magic
// search and the texel decoder both pick their variants from here. A build configured with
// QUIBOR_FAST_KERNELS=OFF compiles none of them, so only the portable code runs.
//
// QUIBOR_KERNELS=avx512|avx2|portable in the environment, read once, narrows the choice to that
// set, so that tests and benchmarks can run each set on one machine. A set the processor (or
// build) lacks is refused with a line on stderr, and the best one it has runs instead.

// Set where the x86 vector kernels are compiled in.
#if defined(QUIBOR_FAST_KERNELS) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUIBOR_X86_KERNELS 1
#endif

namespace quibor::fast_kernels {

// What the fast kernels may use: all false in a build without them.
struct Features {
  bool sse2 = false;
  bool avx2 = false;
  bool avx512 = false;      // F, BW and VL
  bool avx512vbmi = false;  // with avx512: VBMI's byte permutes as well
};

// What this build and processor have, whatever QUIBOR_KERNELS says; read once.
const Features& processor_features();
// What the kernels may use: processor_features() narrowed by QUIBOR_KERNELS; read once.
const Features& features();
// "avx512", "avx2" or "portable": the decode kernel set that features() selects.
const char* kernel_set_name();

}  // namespace quibor::fast_kernels
