#pragma once

// The body of the wide pass, shared by the SSE2 and AVX2 builds through a
// small vector policy. Everything here has internal linkage: each build
// keeps its own copy, compiled for its own instruction set.

#include <cstdint>

#include "logindex/wide_pass.h"

namespace kiro::wide {
namespace {

template <class V>
inline void passLoop(Pass& p) {
  using Vec = typename V::Vec;
  constexpr std::uint32_t width = V::width;
  const std::uint8_t* w = p.window;
  const std::uint32_t end = p.end;
  std::uint32_t i = p.i, s = p.s, count = p.count;
  bool stop = false;
  auto wanted = [&](std::uint32_t at) {
    std::uint8_t how = p.want[w[at]];
    return how == 1 || (how == 2 && w[at + 1] == p.second[w[at]]);
  };
  const Vec lf = V::set1('\n');
  const Vec sub = V::set1(0x1A);
  const Vec any0 = V::set1(p.anyFirsts[0]), any1 = V::set1(p.anyFirsts[1]);
  const Vec f0 = V::set1(p.pairFirsts[0]), f1 = V::set1(p.pairFirsts[1]), f2 = V::set1(p.pairFirsts[2]);
  const Vec s0 = V::set1(p.pairSeconds[0]), s1 = V::set1(p.pairSeconds[1]), s2 = V::set1(p.pairSeconds[2]);
  Vec lfBytes = V::zero();
  int pending = 0;
  auto flush = [&] {
    count += V::sumBytes(lfBytes);
    lfBytes = V::zero();
    pending = 0;
  };
  // The last block that held an LF and its LFs: the line being passed
  // over starts right after the highest of them.
  std::uint32_t lastBlock = s;
  std::uint32_t lastMask = 0;
  auto settle = [&] {
    if (lastMask != 0) s = lastBlock + 32 - static_cast<std::uint32_t>(__builtin_clz(lastMask));
  };
  while (i + width <= end) {
    Vec v = V::load(w + i);
    Vec n1 = V::load(w + i + 1);
    Vec n2 = V::load(w + i + 2);
    Vec eq = V::eq(v, lf);
    Vec hit = V::orv(V::eq(n1, any0), V::eq(n1, any1));
    hit = V::orv(hit, V::andv(V::eq(n1, f0), V::eq(n2, s0)));
    hit = V::orv(hit, V::andv(V::eq(n1, f1), V::eq(n2, s1)));
    hit = V::orv(hit, V::andv(V::eq(n1, f2), V::eq(n2, s2)));
    std::uint32_t m = V::mask(eq);
    if (V::mask(V::orv(V::andv(eq, hit), V::eq(v, sub))) != 0) {
      // An LF whose next line may be wanted, or a 0x1A: walk this block LF
      // by LF. The line that holds a 0x1A is left to the line reader.
      flush();
      settle();
      const std::uint32_t subs = V::mask(V::eq(v, sub));
      const std::uint32_t before = subs != 0 ? (subs & (0u - subs)) - 1 : ~0u;
      std::uint32_t walk = m & before;
      while (walk != 0) {
        std::uint32_t at = i + static_cast<std::uint32_t>(__builtin_ctz(walk));
        walk &= walk - 1;
        ++count;
        s = at + 1;
        if (s >= end || wanted(s)) break;
      }
      if (subs != 0 || s >= end || wanted(s)) {
        p.i = i;
        p.s = s;
        p.count = count;
        p.stop = true;
        return;
      }
    } else {
      lfBytes = V::sub(lfBytes, eq);
      if (++pending == 255) flush();
    }
    lastBlock = m != 0 ? i : lastBlock;
    lastMask = m != 0 ? m : lastMask;
    i += width;
  }
  flush();
  settle();
  p.i = i > s ? i : s;
  p.s = s;
  p.count = count;
  p.stop = stop;
}

}  // namespace
}  // namespace kiro::wide
