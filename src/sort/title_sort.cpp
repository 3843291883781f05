/*
 * Turns a dialog choice into a byte range of TitleRecord and hands the store's blocks to the
 * generic engine, which sorts the records in place. Restoring takes the same path: restoreOrder
 * starts from the log-position key, swaps in the scopeMark key for request 1, and calls the
 * store's sortRecords. The flag behind sortOrder() is shared state that sortRecords here does not
 * set, so a caller sorting directly must set it.
 */
#include "sort/title_sort.h"

#include <cstddef>
#include <memory>
#include <new>

#include "logindex/log_scanner.h"

namespace kiro {

std::uint8_t& sortOrder() {
  static std::uint8_t order = SortOrderLog;
  return order;
}

SortKey titleSortKey(int choice, SortDirection direction) {
  SortKey k;
  k.recordSize = sizeof(TitleRecord);
  k.direction = direction;
  k.comparison = SortComparison::Bytes;
  switch (choice) {
    case 0:  // board name: the first 10 bytes of the display line
      k.keyOffset = offsetof(TitleRecord, titleLine);
      k.keyLength = 10;
      break;
    case 1:
      k.keyOffset = offsetof(TitleRecord, authorId);
      k.keyLength = 8;
      break;
    case 2:
      k.keyOffset = offsetof(TitleRecord, postDate);
      k.keyLength = 8;
      break;
    case 3:  // the right-aligned number with the blank before it
      k.keyOffset = offsetof(TitleRecord, titleLine) + 10;
      k.keyLength = 5;
      break;
    // Byte 15 of the line, between the number (10 to 14) and the title (16 to 76), belongs to no
    // key.
    case 4:
      k.keyOffset = offsetof(TitleRecord, titleLine) + 16;
      k.keyLength = 61;
      break;
    default:
      k.keyOffset = offsetof(TitleRecord, logOffset);
      k.keyLength = 4;
      k.comparison = SortComparison::LogPosition;
      k.direction = SortDirection::Ascending;
      break;
  }
  return k;
}

Status sortRecords(TitleStore& store, std::uint32_t count, const SortKey& key) {
  if (count > store.fullCount()) count = store.fullCount();
  // Rounds up so that a partly filled last block is included: at 100 records a block, 250 records
  // use 3 blocks.
  std::size_t used = (static_cast<std::size_t>(count) + TitleStore::recordsPerBlock - 1) / TitleStore::recordsPerBlock;
  std::unique_ptr<std::byte*[]> blocks(new (std::nothrow) std::byte*[used ? used : 1]);
  if (!blocks) return failWith(ErrorCode::OutOfMemory);
  for (std::size_t b = 0; b < used; ++b) blocks[b] = reinterpret_cast<std::byte*>(store.blockRecords(b));
  return sortRecords(std::span<std::byte* const>(blocks.get(), used), TitleStore::recordsPerBlock, count, key);
}

Status restoreOrder(TitleStore& store, int request) {
  sortOrder() = SortOrderAscending;
  SortKey key = titleSortKey(5, SortDirection::Ascending);
  if (request == 1) {
    key.keyOffset = offsetof(TitleRecord, scopeMark);
    key.keyLength = 1;
    key.comparison = SortComparison::BytesInLogOrder;
  }
  return sortRecords(store, store.recordCount(), key);
}

Status restoreOrder(int request) { return restoreOrder(titleStore(), request); }

}  // namespace kiro
