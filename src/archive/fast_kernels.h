#pragma once
// Which fast (vector) kernels run: the one place that reads the processor's features. The magic
// search and the texel decoder both pick their variants from here. A build configured with
// QUIBOR_FAST_KERNELS=OFF compiles none of them, so only the portable code runs.

// Set where the x86 vector kernels are compiled in.
#if defined(QUIBOR_FAST_KERNELS) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUIBOR_X86_KERNELS 1
#endif

namespace quibor::fast_kernels {

// What the fast kernels may use: all false in a build without them.
struct Features {
  bool sse2 = false;
  bool avx2 = false;
  bool avx512 = false;  // F, BW and VL
};

// This processor's features; read once.
const Features& features();

}  // namespace quibor::fast_kernels
