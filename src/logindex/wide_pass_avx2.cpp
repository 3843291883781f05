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
  static std::uint32_t mask(Vec a) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)); }
  static std::uint32_t countBits(std::uint64_t m) { return static_cast<std::uint32_t>(__builtin_popcountll(m)); }

  // Line starts looked up by half-byte: the class of the first byte, and
  // for a Second class the next byte its low half asks for. Three lookups
  // whatever the number of bytes wanted.
  class Starts {
   public:
    explicit Starts(const Pass& p)
        : low_(table(p.nibbles)), high_(table(p.nibbles + 16)), second_(table(p.nibbles + 32)),
          lowHalf_(set1(0x0F)) {}
    Vec hit(Vec n1, Vec n2) const {
      const Vec lo = andv(n1, lowHalf_);
      const Vec hi = andv(_mm256_srli_epi16(n1, 4), lowHalf_);
      const Vec cls = andv(_mm256_shuffle_epi8(low_, lo), _mm256_shuffle_epi8(high_, hi));
      const Vec secondOk = eq(_mm256_shuffle_epi8(second_, lo), n2);
      // Any is the top bit; Second (0x40) moves up to it where its next
      // byte is the one asked for.
      return orv(cls, andv(_mm256_add_epi8(cls, cls), secondOk));
    }

   private:
    static Vec table(const std::uint8_t* t) {
      return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    }
    Vec low_, high_, second_, lowHalf_;
  };
};

}  // namespace

void passAvx2(Pass& p) { passLoop<Avx2>(p); }

}  // namespace kiro::wide

#elif defined(__SSE2__)

#include "logindex/wide_pass.h"

// Built without AVX2: the narrow pass stands in.
void kiro::wide::passAvx2(Pass& p) { passSse2(p); }

#endif
