#pragma once

namespace kiro {

struct TitleRecord;

// The ID-book window (f7 in the viewer) on the writer of `record`: shows
// what KIRO.ID holds for the ID and lets the user edit the entry, look up
// other IDs and store them. Stores only through saveIdEntry (id_book.h), so
// an empty ID is never stored and an ID changed without a lookup goes to
// its own record. A failed lookup or save says so; after a failed save the
// form stays as it was, on the ID row. Does nothing for a record without an
// author ID (notices, OSL lists), when the window cannot be opened, or when
// the book cannot be read. Restores what it covered.
void idBookWindow(const TitleRecord& record);

}  // namespace kiro
