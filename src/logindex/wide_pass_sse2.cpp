/*
 * Instantiates the shared line-skipping loop for 16-byte SSE2 vectors, so each 64-byte block takes
 * four loads per step, and reports whether the processor has AVX2. The loop asks Starts which
 * positions may begin a wanted line and uses countBits to count the LFs of blocks it need not
 * walk.
 */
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
  static std::uint32_t mask(Vec a) { return static_cast<std::uint32_t>(_mm_movemask_epi8(a)); }
  // Without a population-count instruction in the base instruction set.
  static std::uint32_t countBits(std::uint64_t x) {
    // Counts in parallel: per 2 bits, per 4 bits, then per byte, and the multiplication adds the
    // eight byte counts into the top byte. For 0xFF the steps give 0xAA, 0x44, 0x08 and the result
    // 8; the largest sum, 64, fits the byte.
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::uint32_t>((x * 0x0101010101010101u) >> 56);
  }

  // Line starts compared with the filter's byte lists.
  class Starts {
   public:
    explicit Starts(const Pass& p)
        : any0_(set1(p.anyFirsts[0])), any1_(set1(p.anyFirsts[1])), f0_(set1(p.pairFirsts[0])),
          f1_(set1(p.pairFirsts[1])), f2_(set1(p.pairFirsts[2])), s0_(set1(p.pairSeconds[0])),
          s1_(set1(p.pairSeconds[1])), s2_(set1(p.pairSeconds[2])) {}
    Vec hit(Vec n1, Vec n2) const {
      // Each second byte is tied to its own first byte, so one pair's first with another pair's
      // second is no hit.
      Vec h = orv(eq(n1, any0_), eq(n1, any1_));
      h = orv(h, andv(eq(n1, f0_), eq(n2, s0_)));
      h = orv(h, andv(eq(n1, f1_), eq(n2, s1_)));
      return orv(h, andv(eq(n1, f2_), eq(n2, s2_)));
    }

   private:
    Vec any0_, any1_, f0_, f1_, f2_, s0_, s1_, s2_;
  };
};

}  // namespace

void passSse2(Pass& p) { passLoop<Sse2>(p); }

bool haveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

}  // namespace kiro::wide

#endif
