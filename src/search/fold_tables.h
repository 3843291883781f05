#pragma once

#include <cstdint>

// The search fold's lookup tables, built from the code tables in
// fold_tables.cpp at compile time.
namespace kiro {

struct FoldTables {
  // For each single byte: the folded byte in the low 8 bits and the number
  // of bytes written (0 or 1) in bits 8 and up.
  std::uint16_t single[256];
  // For each double-byte character (lead << 8 | trail): up to two folded
  // bytes in output order in the low 16 bits (little-endian, so that one
  // 16-bit store writes them in order) and the number written (0, 1 or 2)
  // in bits 16 and up.
  std::uint32_t pair[65536];
};

// The one set of tables.
const FoldTables& foldTables();

}  // namespace kiro
