// Loops over the arrays of a block are compiled three times, for processors with 512-bit
// and 256-bit vectors and for the baseline, and the loader picks the best one the processor
// has. Only whole IEEE operations (+, -, *, /, sqrt, min, max, compare) run in vectors, and
// -ffp-contract=off keeps them unfused, so every version gives the same bits.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define ENDOW_VECTOR_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define ENDOW_VECTOR_CLONES
#endif
