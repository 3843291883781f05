/*
 * Runs the title list's searches and narrowings and turns their results into a cursor move, a
 * redraw or no change. Searches start from the cursor title and give back an optional index.
 * Narrowings change the store itself, so the cursor title is remembered by serial and not by
 * index. Apart from Grep, the commands here use cursorTitle() unchecked and need a list that is
 * not empty.
 */
#include "browser/list_search.h"

#include <cstdint>
#include <optional>

#include "browser/list_state.h"
#include "config/settings.h"
#include "search/log_message_lines.h"
#include "search/narrowing.h"
#include "search/search_dialogs.h"

namespace kiro {

namespace {

// Both step keys come here and differ only in direction; the beep sounds only on a hit.
CommandOutcome findFromList(TitleList& list, SearchDirection direction) {
  LogMessageLines lines(list.reader());
  std::optional<std::uint32_t> hit = findWithNotice(list.store(), lines, cursorTitle(), direction);
  if (!hit) return CommandOutcome::stay();
  beepUnlessOff();
  return CommandOutcome::moveTo(*hit);
}

// The cursor title is found again after the narrowing, wherever the list
// put it; a narrowing that did not happen leaves the list as it was.
CommandOutcome narrowed(TitleList& list, std::uint32_t serial, const Result<std::uint32_t>& kept) {
  // Only a successful narrowing rebuilds the list, but the page is redrawn either way.
  if (kept) list.showChangedList(true, serial);
  return CommandOutcome::redraw();
}

CommandOutcome narrowBy(TitleList& list, NarrowKey key) {
  // Taken before the narrowing, because afterwards the same index may belong to another title.
  const std::uint32_t serial = list.store().recordAt(cursorTitle()).serial;
  return narrowed(list, serial, narrowWithNotice(list.store(), key, cursorTitle()));
}

}  // namespace

CommandOutcome grepFromList(TitleList& list) {
  LogMessageLines lines(list.reader());
  if (std::optional<std::uint32_t> hit = grepDialog(list.store(), lines)) {
    placeCursor(*hit);
    beepUnlessOff();
  }
  // Without memory for its window Grep has cleared the screen.
  list.drawHeader();
  // A redraw carries no target title, unlike moveTo, which is why a hit has already been stored
  // with placeCursor.
  return CommandOutcome::redraw();
}

CommandOutcome findNextFromList(TitleList& list) { return findFromList(list, SearchDirection::Forward); }
CommandOutcome findPreviousFromList(TitleList& list) { return findFromList(list, SearchDirection::Backward); }

CommandOutcome narrowByBoard(TitleList& list) { return narrowBy(list, NarrowKey::Board); }
CommandOutcome narrowById(TitleList& list) { return narrowBy(list, NarrowKey::Id); }
CommandOutcome narrowByDate(TitleList& list) { return narrowBy(list, NarrowKey::Date); }
CommandOutcome narrowByThread(TitleList& list) { return narrowBy(list, NarrowKey::Thread); }

CommandOutcome narrowByKeyword(TitleList& list) {
  // Read before the dialog runs, since the dialog may narrow the store.
  const std::uint32_t serial = list.store().recordAt(cursorTitle()).serial;
  LogMessageLines lines(list.reader());
  return narrowed(list, serial, keywordDialog(list.store(), lines));
}

}  // namespace kiro
