#pragma once

#include <cstdint>

#include "base/result.h"
#include "logindex/title_store.h"
#include "sort/multi_block_sort.h"
#include "sort/sort_key.h"

// The title store's order: the Sort dialog's keys over TitleRecord, the
// sort of the store's records, and the restore of log order or of the
// narrowing's groups.
namespace kiro {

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
