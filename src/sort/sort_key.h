#pragma once

#include <cstddef>
#include <cstdint>

#include "logindex/title_record.h"

// What a sort orders by: the record layout, the key's place and length, how
// two keys compare and in which direction. Used over title records and the
// file selector's entries alike.
namespace kiro {

// How two keys compare. Every record the engine sorts starts with a 32-bit
// little-endian serial (creation or directory order) that breaks ties.
enum class SortComparison : std::uint8_t {
  Bytes,        // key bytes as unsigned values (memcmp order), then serial
  LogPosition,  // the u32 at the key position, unsigned, then serial; always ascending
  // Bytes, with equal keys in serial order across blocks too (the merge
  // breaks its ties by serial before the run): the narrowing's restore,
  // whose groups must each stand in log order whatever order the blocks
  // were left in by an earlier sort.
  BytesInLogOrder,
};

enum class SortDirection : std::uint8_t { Ascending, Descending };

// The record layout and ordering of one sort.
struct SortKey {
  std::size_t recordSize = sizeof(TitleRecord);
  std::size_t keyOffset = 0;
  std::size_t keyLength = 0;
  SortComparison comparison = SortComparison::Bytes;
  SortDirection direction = SortDirection::Ascending;
};

}  // namespace kiro
