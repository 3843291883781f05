// Built with -mavx2 and run only where the processor has it. It includes
// nothing but the intrinsics and the loop, whose functions all have
// internal linkage, so no AVX2 code can stand in for a shared function.
#if defined(__AVX2__)
#include <immintrin.h>

#include "logindex/wide_pass.h"
#include "logindex/wide_pass_loop.h"

namespace kiro::wide {

namespace {

struct Avx2 {
  using Vec = __m256i;
  static constexpr std::uint32_t width = 32;
  static Vec set1(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static Vec zero() { return _mm256_setzero_si256(); }
  static Vec load(const std::uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  static Vec eq(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
  static Vec andv(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  static Vec orv(Vec a, Vec b) { return _mm256_or_si256(a, b); }
  static Vec sub(Vec a, Vec b) { return _mm256_sub_epi8(a, b); }
  static std::uint32_t mask(Vec a) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)); }
  static std::uint32_t sumBytes(Vec a) {
    Vec sums = _mm256_sad_epu8(a, _mm256_setzero_si256());
    return static_cast<std::uint32_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                      _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
};

}  // namespace

void passAvx2(Pass& p) { passLoop<Avx2>(p); }

}  // namespace kiro::wide

#elif defined(__SSE2__)

#include "logindex/wide_pass.h"

// Built without AVX2: the narrow pass stands in.
void kiro::wide::passAvx2(Pass& p) { passSse2(p); }

#endif
