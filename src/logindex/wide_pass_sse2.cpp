#include "logindex/wide_pass.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "logindex/wide_pass_loop.h"

namespace kiro::wide {

namespace {

struct Sse2 {
  using Vec = __m128i;
  static constexpr std::uint32_t width = 16;
  static Vec set1(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static Vec zero() { return _mm_setzero_si128(); }
  static Vec load(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static Vec eq(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
  static Vec andv(Vec a, Vec b) { return _mm_and_si128(a, b); }
  static Vec orv(Vec a, Vec b) { return _mm_or_si128(a, b); }
  static Vec sub(Vec a, Vec b) { return _mm_sub_epi8(a, b); }
  static std::uint32_t mask(Vec a) { return static_cast<std::uint32_t>(_mm_movemask_epi8(a)); }
  static std::uint32_t sumBytes(Vec a) {
    Vec sums = _mm_sad_epu8(a, _mm_setzero_si128());
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
};

}  // namespace

void passSse2(Pass& p) { passLoop<Sse2>(p); }

bool haveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

}  // namespace kiro::wide

#endif
