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

// All ones in the first count of eight 32-bit lanes: a masked load or store
// of a run's last few values leaves what lies after the run alone.
TVM_AVX2 inline __m256i FirstLanes(int count)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

}
#endif
