#pragma once
// Wider vector instructions, where the processor has them: the functions
// marked TVM_AVX2 may use AVX2 and run only when HasAvx2() says so. On
// 64-bit builds only. A Windows stack is aligned for 16 bytes, not 32: the
// Windows build has its assembler make every aligned vector move an
// unaligned one, so that a register the compiler keeps on the stack never
// faults.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TVM_AVX2 __attribute__((target("avx2")))

namespace tvmplayer {

inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}
#endif
