#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// The ID book KIRO.ID: fixed 226-byte records, no header; record n at
// n * 226 (32-bit record numbers, 64-bit offsets). Record 0 is 226 zero
// bytes: the blank form, and never written after the book is made.
//
// The storage of the ID-book window. The window keeps the IdLookup of its
// last lookup and hands it back with the edited form:
//
//   auto found = lookupIdEntry(typedId);          // RETURN on the ID row
//   if (!found) showNotice(idBookReadNotice());
//   IdRecord edit = found->edit;                  // the form
//   ...
//   auto saved = saveIdEntry(*found, edit);       // "Y"
//   if (!saved) showNotice(idBookSaveNotice(saved.error()));
//
// Two running programs share the book: every lookup reads under a shared
// lock and every save looks the ID up again and writes under an exclusive
// one, so neither sees half a record nor appends an ID the other just
// appended.
namespace kiro {

namespace idrec {
inline constexpr std::size_t recordSize = 226;
inline constexpr std::size_t memberId = 0, memberIdWidth = 9;
inline constexpr std::size_t handle1 = 9, handle2 = 40;
inline constexpr std::size_t memo1 = 71, textWidth = 31, memoCount = 5;
static_assert(handle2 == handle1 + textWidth && memo1 == handle2 + textWidth);
static_assert(memo1 + memoCount * textWidth == recordSize);
}  // namespace idrec

struct IdRecord {
  char memberId[idrec::memberIdWidth]{};
  char handle1[idrec::textWidth]{};
  char handle2[idrec::textWidth]{};
  char memo[idrec::memoCount][idrec::textWidth]{};

  bool operator==(const IdRecord&) const = default;
};

using IdBytes = std::array<std::uint8_t, idrec::recordSize>;

IdBytes encodeIdRecord(const IdRecord& r);
// Both ways every string field as copyTextField (settings.h) copies it.
IdRecord decodeIdRecord(const IdBytes& bytes);

// Opens programDir + "KIRO.ID" (following symbolic links); a missing file
// is made in one step (mode 0600) holding record 0, and an empty one gets
// record 0. A book the user may not write, or one that is not whole
// records, is opened for lookups; its saves are refused. Fails, with
// idBookProblem() naming the file and the reason, on a critical error at
// the open, a failed create, a directory, FIFO or device of that name, a
// symbolic link to nothing, or a file that cannot be read.
Status openIdBook();
// "path: reason" of the last failed openIdBook, for standard error.
const std::string& idBookProblem();
// Closes KIRO.ID (nothing when it is not open).
void closeIdBook();
// The open handle, -1 when closed.
int idBookHandle();

// Record n, or failure: NothingFound past the last whole record, or the
// read's error.
Result<IdRecord> readIdRecord(std::uint32_t n);

// What a lookup found: the window's storedEntry, editEntry and entryNumber.
struct IdLookup {
  std::string id;                 // the looked-up ID, upper-cased
  bool found = false;
  std::uint32_t entryNumber = 0;  // the record found, or the book's record count (where a new ID goes)
  IdRecord stored;                // the record found, or record 0
  IdRecord edit;                  // the record found, or record 0 holding the looked-up ID
};

// Looks an ID (at most 8 bytes, ASCII letters upper-cased) up from record
// 0 on: the first record whose ID begins with it (so an empty ID finds
// record 0). A read error fails rather than taking the ID for new, which
// would append it a second time.
Result<IdLookup> lookupIdEntry(std::string_view id);

struct IdSaved {
  std::uint32_t entryNumber = 0;  // the record written (or that would have been)
  bool written = false;           // false: the form equalled the stored record
};

// Stores the edited form `edit` for the ID in it, when it differs from
// `last.stored`. The ID (upper-cased) is looked up again, exactly, under
// an exclusive lock: the record that holds it is overwritten, or it is
// appended as a new record when the book does not hold it, whatever
// `last` said, so an ID edited without a lookup never lands on another
// member's record. Record 0 is never written. Every write is checked for
// its whole length and flushed; a failed append is cut back to the whole
// records before it, a failed overwrite puts the old record back. Fails
// NothingFound for an empty ID (nothing is written), AccessDenied for a
// book the user may not write, BadInput for a book that is not whole
// records, or with the write's error.
Result<IdSaved> saveIdEntry(const IdLookup& last, const IdRecord& edit);

// The notice for a failed lookup or save (Shift JIS, fits the title list's
// notice):
//   NothingFound  "ＩＤが空のため保存しません"
//   AccessDenied  "KIRO.ID は書込禁止のため保存しません"
//   BadInput      "KIRO.ID の長さが違うため保存しません"
//   any other     "KIRO.ID に保存できませんでした"
std::string_view idBookSaveNotice(const Error& e);
// The notice for a failed lookup: "KIRO.ID を読み込めませんでした".
std::string_view idBookReadNotice();

}  // namespace kiro
