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
// 64-bit mask, and V::Starts, built from the pass, whose hit(next, afterNext) has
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
    p.lineEnd = 0;
  };
  // The LFs and 0x1As of the 64 bytes at `at`.
  auto endsAt = [&](std::uint32_t at) {
    std::uint64_t m = 0;
    for (std::uint32_t j = 0; j < 64; j += width)
      m |= static_cast<std::uint64_t>(V::mask(V::orv(V::eq(V::load(w + at + j), V::set1('\n')),
                                                    V::eq(V::load(w + at + j), V::set1(0x1A)))))
           << j;
    return m;
  };
  // A wanted line at s, in the block at i whose ends are `ends`: where it
  // ends, looked for as far as the next block, so that the reader hands
  // it out without looking for its end again.
  auto finishAtWanted = [&](std::uint32_t s, std::uint64_t ends) {
    finish(s, true);
    const std::uint32_t off = s - i;  // 1 to 64
    const std::uint64_t rest = off < 64 ? ends >> off : 0;
    std::uint32_t at = end;
    if (rest != 0) {
      at = s + static_cast<std::uint32_t>(__builtin_ctzll(rest));
    } else if (const std::uint64_t next = endsAt(i + 64); next != 0) {
      at = i + 64 + static_cast<std::uint32_t>(__builtin_ctzll(next));
    }
    if (at < end && w[at] == '\n') p.lineEnd = at + 1;
  };
  const typename V::Starts starts(p);
  const Vec lf = V::set1('\n');
  const Vec sub = V::set1(0x1A);
  // 64 bytes at a time: their LFs as one mask, and one test whether any
  // of them is followed by a line that may be wanted, or is a 0x1A.
  constexpr std::uint32_t block = 64;
  static_assert(block % width == 0);
  while (i + block <= end) {
    std::uint64_t lfs = 0;
    Vec stops = V::zero();
    for (std::uint32_t j = 0; j < block; j += width) {
      const Vec v = V::load(w + i + j);
      const Vec eqLf = V::eq(v, lf);
      lfs |= static_cast<std::uint64_t>(V::mask(eqLf)) << j;
      const Vec hit = starts.hit(V::load(w + i + j + 1), V::load(w + i + j + 2));
      stops = V::orv(stops, V::orv(V::andv(eqLf, hit), V::eq(v, sub)));
    }
    if (V::mask(stops) != 0) {
      // Walk this block LF by LF. The line that holds a 0x1A is left to
      // the line reader.
      std::uint64_t subs = 0;
      for (std::uint32_t j = 0; j < block; j += width)
        subs |= static_cast<std::uint64_t>(V::mask(V::eq(V::load(w + i + j), sub))) << j;
      const std::uint64_t before = subs != 0 ? (subs & (0 - subs)) - 1 : ~std::uint64_t{0};
      for (std::uint64_t walk = lfs & before; walk != 0; walk &= walk - 1) {
        const std::uint32_t s = i + static_cast<std::uint32_t>(__builtin_ctzll(walk)) + 1;
        ++count;
        if (s >= end) return finish(s, true);
        if (wanted(s)) return finishAtWanted(s, lfs | subs);
      }
      if (subs != 0) return finish(lineStartOf(i + static_cast<std::uint32_t>(__builtin_ctzll(subs))), true);
    } else {
      count += V::countBits(lfs);
    }
    i += block;
  }
  finish(lineStartOf(i), false);
}

}  // namespace
}  // namespace kiro::wide
