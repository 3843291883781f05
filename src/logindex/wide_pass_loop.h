#pragma once

// The body of the wide pass, shared by the SSE2 and AVX2 builds through a
// small vector policy. Everything here has internal linkage: each build
// keeps its own copy, compiled for its own instruction set.

#include <cstdint>
#include <cstring>

#include "logindex/wide_pass.h"

namespace kiro::wide {
namespace {

// The policy V gives the vector type and its operations, countBits of a
// mask, and V::Starts, built from the pass, whose hit(next, afterNext) has
// the top bit of each byte set where a line starting there (its first two
// bytes) may be wanted.
template <class V>
inline void passLoop(Pass& p) {
  using Vec = typename V::Vec;
  constexpr std::uint32_t width = V::width;
  const std::uint8_t* w = p.window;
  const std::uint32_t end = p.end;
  const std::uint32_t from = p.s;
  std::uint32_t i = p.i, count = p.count;
  auto wanted = [&](std::uint32_t at) {
    std::uint8_t how = p.want[w[at]];
    return how == 1 || (how == 2 && w[at + 1] == p.second[w[at]]);
  };
  // The start of the line that holds position `at`: after the last LF
  // before it, or where the pass began.
  auto lineStartOf = [&](std::uint32_t at) {
    const void* lf = at > from ? ::memrchr(w + from, '\n', at - from) : nullptr;
    return lf ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(lf) - w) + 1 : from;
  };
  auto finish = [&](std::uint32_t s, bool stop) {
    p.i = i > s ? i : s;
    p.s = s;
    p.count = count;
    p.stop = stop;
  };
  const typename V::Starts starts(p);
  const Vec lf = V::set1('\n');
  const Vec sub = V::set1(0x1A);
  while (i + width <= end) {
    const Vec v = V::load(w + i);
    const Vec eqLf = V::eq(v, lf);
    const Vec eqSub = V::eq(v, sub);
    const std::uint32_t m = V::mask(eqLf);
    const Vec hit = starts.hit(V::load(w + i + 1), V::load(w + i + 2));
    if (V::mask(V::orv(V::andv(eqLf, hit), eqSub)) != 0) {
      // An LF whose next line may be wanted, or a 0x1A: walk this block LF
      // by LF. The line that holds a 0x1A is left to the line reader.
      const std::uint32_t subs = V::mask(eqSub);
      const std::uint32_t before = subs != 0 ? (subs & (0u - subs)) - 1 : ~0u;
      for (std::uint32_t walk = m & before; walk != 0; walk &= walk - 1) {
        const std::uint32_t s = i + static_cast<std::uint32_t>(__builtin_ctz(walk)) + 1;
        ++count;
        if (s >= end || wanted(s)) return finish(s, true);
      }
      if (subs != 0) return finish(lineStartOf(i + static_cast<std::uint32_t>(__builtin_ctz(subs))), true);
    } else {
      count += V::countBits(m);
    }
    i += width;
  }
  finish(lineStartOf(i), false);
}

}  // namespace
}  // namespace kiro::wide
