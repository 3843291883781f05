#pragma once

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "logindex/title_store.h"
#include "search/message_search.h"
#include "search/narrowing.h"

// The screens of Grep, of the step keys and of the narrowing keys. Each
// searches the list's records (the first recordCount(), in store order) and
// changes no record but for the narrowing's marks and order.
namespace kiro {

// Grep: the window on rows 10 to 16 asking for the text (searchMemory()'s
// searchText, edited; it and its folded key are kept for the step keys).
// The index of the first record whose message holds the key, or none for
// ESC and for a text that folds to nothing. Nothing found: the notice in
// the window, and the text can be edited again. Without memory for the
// window: the memory notice on a cleared screen (the list redraws itself).
std::optional<std::uint32_t> grepDialog(const TitleStore& store, MessageLineSource& lines);

// SHIFT+DOWN and SHIFT+UP: the searching notice while the nearest record
// after (before) `from` whose message holds the step keys' key is looked
// for; its index, or none after the "該当するメッセージはありません" notice.
std::optional<std::uint32_t> findWithNotice(const TitleStore& store, MessageLineSource& lines, std::uint32_t from,
                                            SearchDirection direction);

// Key: the window asking for the keyword (searchMemory()'s scopeKeyword,
// edited; its folded form becomes the step keys' key), then the narrowing
// to the messages holding it. The number of matches; Cancelled for ESC, an
// empty text or no window. A keyword found nowhere gives the notice and the
// question again. A failed re-sort: the work-file notice, and its error.
Result<std::uint32_t> keywordDialog(TitleStore& store, MessageLineSource& lines);

// Boad, ID, Date and Coment: narrowList under the searching notice.
// Cancelled when the notice's window cannot be had or for Coment off a
// board message; a failed re-sort shows the work-file notice and returns
// its error.
Result<std::uint32_t> narrowWithNotice(TitleStore& store, NarrowKey key, std::uint32_t cursor);

// Normal: releaseNarrowing under the searching notice. Cancelled when the
// window cannot be had (nothing changed); a failed re-sort shows the
// work-file notice and returns its error (the whole list is back, in the
// order the blocks were left in).
Status releaseWithNotice(TitleStore& store);

}  // namespace kiro
