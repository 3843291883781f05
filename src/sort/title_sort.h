#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "logindex/title_store.h"
#include "sort/sort_work_dir.h"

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

// Values of sortOrder().
inline constexpr std::uint8_t SortOrderLog = 0;
inline constexpr std::uint8_t SortOrderAscending = 1;
inline constexpr std::uint8_t SortOrderDescending = 2;

// The order the title store is in: SortOrderLog after a log is loaded,
// SortOrderAscending or SortOrderDescending after a sort.
std::uint8_t& sortOrder();

// The dialog's six key choices (0 board, 1 ID, 2 date, 3 number, 4 title,
// 5 log order) as a key over TitleRecord; choice 5 ignores `direction`.
SortKey titleSortKey(int choice, SortDirection direction);

// Sorts `count` records at `records` in place (quicksort, median of three,
// three-way partition, recursion into the smaller part). Cannot fail.
void sortBlock(std::byte* records, std::uint32_t count, const SortKey& key);

// The generic engine over the first `count` records of a chain of blocks
// holding `recordsPerBlock` records each. One block is sorted by sortBlock.
// More blocks end in the order a merge of the sorted blocks gives: by key;
// equal keys by block, the earlier block first ascending and the later one
// first descending, and within a block by serial (BytesInLogOrder: equal
// keys by serial across the blocks). That order is worked out on the
// processors there are, written to KIROSORT.TMP in the sort work directory
// (one 32-bit record number a place, a block's worth a write), and only
// then are the records moved. Memory while it runs: about 28 bytes a record
// besides the blocks. Fails when the work file cannot be created or a write
// to it fails (or no memory can be had for the ordering): each block is
// then sorted by itself, no record lost or doubled. The work file is
// removed in every case; one block never creates it.
Status sortRecords(std::span<std::byte* const> blocks, std::uint32_t recordsPerBlock, std::uint32_t count,
                   const SortKey& key);

// The same over the title store's first `count` records (recordCount(): the
// narrowed count while a narrowing is in force).
Status sortRecords(TitleStore& store, std::uint32_t count, const SortKey& key);

// Store restore requests, always ascending: 0 = log order, 1 = by scopeMark
// (narrowing matches first, each group in log order, also when an earlier
// sort left the store in another order). Sets sortOrder() to
// SortOrderAscending first; the caller puts SortOrderLog back once it has the
// log order again. Sorts store.recordCount() records. Fails as sortRecords,
// without a message.
Status restoreOrder(TitleStore& store, int request);
// The same on the program's title store.
Status restoreOrder(int request);

}  // namespace kiro
