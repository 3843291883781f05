#pragma once

#include <cstdint>

// The reader's pass over whole lines of its window that no one wants to
// see: byte vectors of 16 bytes (SSE2, every x86-64) or 32 (AVX2, chosen at
// run time). Internal to the log reader.
namespace kiro::wide {

struct Pass {
  // In: the window, the first line start to judge from, the end of the
  // window's data, the line-start filter. The pass stops at a wanted line
  // and at the line that holds a 0x1A.
  const std::uint8_t* window;
  std::uint32_t end;
  const std::uint8_t* want;    // 256 entries: 0 skip, 1 any, 2 with second[]
  const std::uint8_t* second;  // 256 entries
  const std::uint8_t* anyFirsts;   // 2 first bytes wanted whatever follows (0x1A unused)
  const std::uint8_t* pairFirsts;  // 3 first bytes wanted with pairSeconds (0x1A unused)
  const std::uint8_t* pairSeconds;
  const std::uint8_t* nibbles;  // 48 bytes: LineFilter::nibbles
  // In and out: the scan position, the start of the line being passed over,
  // the LFs passed; out: whether a line to hand out was found, and for a
  // wanted line found, where it ends (after its LF; 0 when the pass did
  // not see it end in the window's data with an LF).
  std::uint32_t i;
  std::uint32_t s;
  std::uint32_t count;
  bool stop;
  std::uint32_t lineEnd;
};

// Compares with the byte lists.
void passSse2(Pass& p);
// Looks the bytes up in the half-byte tables, which must be exact; only
// where the processor has AVX2.
void passAvx2(Pass& p);
bool haveAvx2();

}  // namespace kiro::wide
