#pragma once
// Wider vector instructions, where the processor has them: the functions
// marked TVM_AVX2 may use AVX2 and run only when HasAvx2() says so, those
// marked TVM_AVX512 AVX-512 only when HasAvx512() does. On 64-bit builds
// only. A Windows stack is aligned for 16 bytes, not 32: the
// Windows build has its assembler make every aligned vector move an
// unaligned one, so that a register the compiler keeps on the stack never
// faults.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TVM_AVX2 __attribute__((target("avx2")))
#define TVM_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

namespace tvmplayer {

inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The 512-bit instructions on bytes and words, and their masks on 128 and
// 256 bits as well.
inline bool HasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl");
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
