/*
 * Keeps the mark, cut and delete flags of title records in step with three file-wide counters.
 * Each function that changes a flag tests it first and moves the counter only on a real change, so
 * repeated calls do not count a record twice. The Delete command asks its question, then turns
 * marks into delete flags across the store.
 */
#include "msgops/marks.h"

#include <string_view>

#include "config/settings.h"
#include "logindex/title_store.h"
#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"

namespace kiro {

namespace {

struct FlagCounters {
  std::uint32_t marked = 0;
  std::uint32_t cut = 0;
  std::uint32_t deleted = 0;
};

FlagCounters counters;

}  // namespace

std::uint32_t markedCount() { return counters.marked; }
std::uint32_t cutCount() { return counters.cut; }
std::uint32_t deletedCount() { return counters.deleted; }

void resetCounters() { counters = {}; }

// A marked and cut record shows '*'; toggleMark then returns 'C', the flag that was hidden
// beneath.
char markerFor(const TitleRecord& record) {
  if (record.flags & FlagMarked) return '*';
  if (record.flags & FlagDeleted) return 'D';
  if (record.flags & FlagCut) return 'C';
  return ' ';
}

char toggleMark(TitleRecord& record) {
  if (record.flags & FlagMarked) {
    record.flags &= static_cast<std::uint8_t>(~FlagMarked);
    --counters.marked;
  } else {
    record.flags |= FlagMarked;
    ++counters.marked;
  }
  return markerFor(record);
}

char toggleDelete(TitleRecord& record) {
  if (record.flags & FlagDeleted) {
    record.flags &= static_cast<std::uint8_t>(~FlagDeleted);
    --counters.deleted;
  } else {
    record.flags |= FlagDeleted;
    ++counters.deleted;
  }
  return markerFor(record);
}

// The early return keeps the unsigned counter from wrapping below 0 on an unmarked record.
void unmarkRecord(TitleRecord& record) {
  if (!(record.flags & FlagMarked)) return;
  record.flags &= static_cast<std::uint8_t>(~FlagMarked);
  --counters.marked;
}

void cutRecord(TitleRecord& record) {
  unmarkRecord(record);
  if (record.flags & FlagCut) return;
  record.flags |= FlagCut;
  ++counters.cut;
}

std::uint32_t deleteMarkedRecords(TitleStore& store) {
  std::uint32_t handled = 0;
  // The whole store, not only the records a narrowing shows; the walk stops
  // once every marked record is handled.
  const std::uint32_t count = store.fullCount();
  // The counter ends the walk, so it must match the flags: too low a value would leave later marks
  // unhandled. With marks on records 2 and 5, the loop stops after 5 and returns 2; if 5 was
  // already deleted, the deleted counter grows by 1.
  for (std::uint32_t i = 0; i < count && counters.marked > 0; ++i) {
    TitleRecord& r = store.recordAt(i);
    if (!(r.flags & FlagMarked)) continue;
    r.flags &= static_cast<std::uint8_t>(~FlagMarked);
    --counters.marked;
    if (!(r.flags & FlagDeleted)) {
      r.flags |= FlagDeleted;
      ++counters.deleted;
    }
    ++handled;
  }
  return handled;
}

bool deleteMarked(TitleStore& store) {
  // マークされたメッセージを削除します( Y or N) --> [Y]
  static constexpr std::string_view question =
      "\x83}\x81[\x83N\x82\xB3\x82\xEA\x82\xBD\x83\x81\x83"
      "b\x83Z\x81[\x83W\x82\xF0\x8D\xED\x8F\x9C\x82\xB5\x82\xDC\x82\xB7( Y or N) --> [Y]";
  const Settings& s = settings();
  TextScreen& screen = textScreen();
  WindowSave window = screen.openWindow(WindowRect{10, 10, 69, 12, s.titleAttr});
  screen.putText(11, 13, s.accentAttr, question);
  // The function-key line goes blank while the question waits.
  screen.clearCells(screenRows() - 1, 0, screenColumns, 0xE1);
  beepUnlessOff();
  // Column 62 is the Y inside the brackets: the question starts at column 13 and that letter is 49
  // bytes in.
  bool yes = askYesNo(11, 62, s.accentAttr);
  if (yes) deleteMarkedRecords(store);
  screen.closeWindow(window);
  return yes;
}

}  // namespace kiro
