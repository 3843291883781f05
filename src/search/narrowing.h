#pragma once

#include <cstdint>

#include "base/result.h"
#include "logindex/title_store.h"
#include "search/message_search.h"

// Narrowing the title list to the records that share something with the
// cursor record, or whose text holds a keyword. The matches are marked
// (scopeMark 0, the others 1), moved to the front of the store in log order
// by the sort engine's restore, and the store's recordCount() lowered to
// their number, so that everything that walks "the list" sees only them;
// the others wait behind. A narrowing works inside the list as it stands,
// so narrowing again narrows further. The caller keeps the scope flag: set
// it on success, clear it after releaseNarrowing.
namespace kiro {

enum class NarrowKey : std::uint8_t {
  Board,   // the same board (titleLine begins with its name and white space); off a board: the same kind
  Id,      // the same author ID
  Date,    // the same date
  Thread,  // the comment thread: only from a board message
};

// Narrows by `key` from the record at `cursor`; the cursor record always
// matches itself, so the list never becomes empty. Returns the number of
// matches. Cancelled for Thread from a record that is not a board message
// (nothing changed). When the store cannot be re-sorted (the work file of a
// multi-block sort), the sort's error: recordCount() is left as it was, so
// that no record is hidden, though the order is then each block's own.
Result<std::uint32_t> narrowList(TitleStore& store, NarrowKey key, std::uint32_t cursor);

// Narrows to the records whose message holds the search's key. NothingFound
// when none does, or when the key is empty: the list is left as it was.
// Fails as narrowList when the store cannot be re-sorted.
Result<std::uint32_t> narrowByKeyword(TitleStore& store, MessageSearch& search, MessageLineSource& lines);

// Normal: the whole list back (recordCount() = fullCount()) in log order,
// sortOrder() back to SortOrderLog. When the re-sort fails the whole list is
// still shown, sortOrder() stays SortOrderAscending (so Normal is offered
// again) and the error is returned.
Status releaseNarrowing(TitleStore& store);

// Whether the list offers Normal: while it is sorted, and whenever a
// narrowing is in force (a sort by log order inside a narrowed list leaves
// the hidden titles to be brought back).
bool normalOffered(bool scopeActive);

}  // namespace kiro
