#pragma once

#include <cstdint>

#include "logindex/title_record.h"

// The three flags of a title (marked, cut, deleted), the counters that go
// with them, the marker character both screens show, and the Delete command.
// Every change of a flag goes through here so that each counter always
// equals the number of records carrying its flag. The counters are 32-bit:
// the 16-bit counters of the PC-98 program wrapped on logs of more than
// 65535 titles.
namespace kiro {

class TitleStore;

// Records with FlagMarked, FlagCut, FlagDeleted.
std::uint32_t markedCount();
std::uint32_t cutCount();
std::uint32_t deletedCount();

// Sets the three counters to 0; called when the title list starts on a newly
// loaded log (whose records carry no flags).
void resetCounters();

// The marker of a record by priority: '*' marked, else 'D' deleted, else
// 'C' cut, else ' '. Drawn in accentAttr by the title list and the viewer.
char markerFor(const TitleRecord& record);

// SPACE: sets or clears FlagMarked, keeps markedCount in step; returns the
// new marker.
char toggleMark(TitleRecord& record);

// DEL: sets or clears FlagDeleted, keeps deletedCount in step; marks and
// cuts stay. Returns the new marker.
char toggleDelete(TitleRecord& record);

// Copy and Cut on one record they have written: clears FlagMarked (if set)
// and, for Cut, sets FlagCut (if not yet set), with the counters.
void unmarkRecord(TitleRecord& record);
void cutRecord(TitleRecord& record);

// The change of the Delete command without its question: every marked
// record of the whole store (records hidden by a narrowing included) loses
// FlagMarked and gets FlagDeleted; markedCount becomes 0 and deletedCount
// grows by the records that were not deleted before. Returns the records
// handled.
std::uint32_t deleteMarkedRecords(TitleStore& store);

// The Delete command (f5 of the title list, which calls it only when
// markedCount() is not 0): asks "マークされたメッセージを削除します( Y or N) --> [Y]"
// in a window on rows 10 to 12; yes runs deleteMarkedRecords, no changes
// nothing. Returns whether the user answered yes. The window is closed
// again; the caller redraws its page.
bool deleteMarked(TitleStore& store);

}  // namespace kiro
