#include "vector_math.h"

#include <cmath>

#if defined(ORVALIA_HAVE_LIBMVEC) && defined(__x86_64__) && defined(__GLIBC__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
#define ORVALIA_LIBMVEC 1
#include <immintrin.h>
#endif

namespace orvalia::detail {

#ifdef ORVALIA_LIBMVEC

// glibc's vector forms by their vector-ABI names: b, two values in an SSE register;
// d, four in an AVX2 one.
extern "C" {
__m128d _ZGVbN2v_exp(__m128d);
__m128d _ZGVbN2v_expm1(__m128d);
__m128d _ZGVbN2v_log(__m128d);
__m128d _ZGVbN2v_log1p(__m128d);
__m128d _ZGVbN2v_erfc(__m128d);
__m256d _ZGVdN4v_exp(__m256d);
__m256d _ZGVdN4v_expm1(__m256d);
__m256d _ZGVdN4v_log(__m256d);
__m256d _ZGVdN4v_log1p(__m256d);
__m256d _ZGVdN4v_erfc(__m256d);
}

namespace {

// Whether this processor runs AVX2 (asked once; the library's own static constructors
// may run before the compiler's processor check is set up, so that is set up here).
bool hasAvx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

// The array by fours; the last one to three values padded with zeros, so that they too
// go through the vector form.
template <__m256d (*F)(__m256d)>
__attribute__((target("avx2"))) void byFours(const double* in, double* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, F(_mm256_loadu_pd(in + i)));
    if (i == n) return;
    double tail[4] = {0, 0, 0, 0};
    for (std::size_t j = i; j < n; ++j) tail[j - i] = in[j];
    _mm256_storeu_pd(tail, F(_mm256_loadu_pd(tail)));
    for (std::size_t j = i; j < n; ++j) out[j] = tail[j - i];
}

template <__m128d (*F)(__m128d)>
void byTwos(const double* in, double* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, F(_mm_loadu_pd(in + i)));
    if (i < n) {
        double tail[2] = {in[i], 0};
        _mm_storeu_pd(tail, F(_mm_loadu_pd(tail)));
        out[i] = tail[0];
    }
}

}  // namespace

#define ORVALIA_VECTOR_FUNCTION(name, f)                      \
    void name(const double* in, double* out, std::size_t n) { \
        if (hasAvx2())                                        \
            byFours<_ZGVdN4v_##f>(in, out, n);                \
        else                                                  \
            byTwos<_ZGVbN2v_##f>(in, out, n);                 \
    }

#else

#define ORVALIA_VECTOR_FUNCTION(name, f)                            \
    void name(const double* in, double* out, std::size_t n) {       \
        for (std::size_t i = 0; i < n; ++i) out[i] = std::f(in[i]); \
    }

#endif

ORVALIA_VECTOR_FUNCTION(expOf, exp)
ORVALIA_VECTOR_FUNCTION(expm1Of, expm1)
ORVALIA_VECTOR_FUNCTION(logOf, log)
ORVALIA_VECTOR_FUNCTION(log1pOf, log1p)
ORVALIA_VECTOR_FUNCTION(erfcOf, erfc)

#undef ORVALIA_VECTOR_FUNCTION

}  // namespace orvalia::detail
