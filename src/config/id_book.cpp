#include "config/id_book.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/sjis_text.h"
#include "config/settings.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/file_io.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/kept_files.h"
#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

constexpr const char* bookFileName = "KIRO.ID";

// The notices (Shift JIS).
constexpr std::string_view emptyIdNotice =  // "ＩＤが空のため保存しません"
    "\x82h\x82" "c\x82\xAA\x8B\xF3\x82\xCC\x82\xBD\x82\xDF\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
constexpr std::string_view readOnlyNotice =  // "KIRO.ID は書込禁止のため保存しません"
    "KIRO.ID \x82\xCD\x8F\x91\x8D\x9E\x8B\xD6\x8E~\x82\xCC\x82\xBD\x82\xDF\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
constexpr std::string_view notWholeNotice =  // "KIRO.ID の長さが違うため保存しません"
    "KIRO.ID \x82\xCC\x92\xB7\x82\xB3\x82\xAA\x88\xE1\x82\xA4\x82\xBD\x82\xDF\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
constexpr std::string_view notSavedNotice =  // "KIRO.ID に保存できませんでした"
    "KIRO.ID \x82\xC9\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";
constexpr std::string_view notReadNotice =  // "KIRO.ID を読み込めませんでした"
    "KIRO.ID \x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";

struct Book {
  std::string path;
  int fd = -1;
  bool readOnly = false;
  std::string problem;
};

Book& book() {
  static Book b;
  return b;
}

constexpr std::uint64_t recordOffset(std::uint32_t n) { return std::uint64_t{n} * idrec::recordSize; }

// Records read at a time by a lookup.
constexpr std::uint32_t blockRecords = 256;

template <class Fn>
void forEachText(IdRecord& r, Fn&& fn) {
  fn(idrec::memberId, idrec::memberIdWidth, r.memberId);
  fn(idrec::handle1, idrec::textWidth, r.handle1);
  fn(idrec::handle2, idrec::textWidth, r.handle2);
  for (std::size_t i = 0; i < idrec::memoCount; ++i) fn(idrec::memo1 + i * idrec::textWidth, idrec::textWidth, r.memo[i]);
}

// The book's size in whole records; `whole` is false when bytes are left over.
struct BookSize {
  std::uint32_t records = 0;
  bool whole = true;
};

Result<BookSize> bookSize() {
  auto bytes = fileSize(book().fd);
  if (!bytes) return Fail{bytes.error()};
  std::uint64_t n = *bytes / idrec::recordSize;
  return BookSize{n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n), *bytes % idrec::recordSize == 0};
}

// The ID as stored and compared: at most 8 bytes, ASCII letters upper-cased.
std::string idKey(std::string_view id) {
  std::string key(id.substr(0, id.find('\0')));
  key.resize(fitText(key, idrec::memberIdWidth - 1));
  toUpperAscii(key);
  return key;
}

// Whether stored ID bytes match `key`: beginning with it (the window's
// lookup; an empty key matches only an empty ID), or equal to it (a save).
bool idMatches(const std::uint8_t* stored, std::string_view key, bool exact) {
  std::size_t len = 0;
  while (len < idrec::memberIdWidth - 1 && stored[len] != 0) ++len;
  if (exact) return len == key.size() && std::memcmp(stored, key.data(), len) == 0;
  if (key.empty()) return len == 0;
  return len >= key.size() && std::memcmp(stored, key.data(), key.size()) == 0;
}

// The first of records [from, count) whose ID matches, read in blocks,
// and its stored bytes; NothingFound when none does.
Result<std::uint32_t> findRecord(std::string_view key, bool exact, std::uint32_t from, std::uint32_t count,
                                 IdBytes& out) {
  std::vector<std::uint8_t> block(std::size_t{blockRecords} * idrec::recordSize);
  for (std::uint32_t n = from; n < count;) {
    std::uint32_t k = count - n < blockRecords ? count - n : blockRecords;
    KIRO_TRY(seekFile(book().fd, recordOffset(n)));
    auto got = readFile(book().fd, block.data(), std::size_t{k} * idrec::recordSize);
    if (!got) return Fail{got.error()};
    std::uint32_t whole = static_cast<std::uint32_t>(*got / idrec::recordSize);
    for (std::uint32_t i = 0; i < whole; ++i) {
      const std::uint8_t* rec = block.data() + std::size_t{i} * idrec::recordSize;
      if (!idMatches(rec, key, exact)) continue;
      std::memcpy(out.data(), rec, out.size());
      return n + i;
    }
    if (whole < k) break;  // the book ended early: it was cut meanwhile
    n += k;
  }
  return failWith(ErrorCode::NothingFound);
}

Result<IdBytes> readRecordBytes(std::uint32_t n) {
  KIRO_TRY(seekFile(book().fd, recordOffset(n)));
  IdBytes bytes{};
  auto got = readFile(book().fd, bytes.data(), bytes.size());
  if (!got) return Fail{got.error()};
  if (*got < bytes.size()) return failWith(ErrorCode::NothingFound);
  return bytes;
}

// Writes `bytes` at `offset`, checks the whole length and flushes.
Status writeChecked(std::uint64_t offset, const void* bytes, std::size_t n) {
  KIRO_TRY(seekFile(book().fd, offset));
  KIRO_TRY(writeAll(book().fd, bytes, n));
  return syncFile(book().fd);
}

// Appends whole records after record count - 1; a failed append is cut
// back to the records before it.
Status appendRecords(std::uint32_t count, const void* bytes, std::size_t n) {
  Status st = writeChecked(recordOffset(count), bytes, n);
  if (!st) {
    (void)truncateFile(book().fd, recordOffset(count));
    (void)syncFile(book().fd);
  }
  return st;
}

// Overwrites record n; a failed overwrite writes the old record back.
Status overwriteRecord(std::uint32_t n, const IdBytes& fresh, const IdBytes& old) {
  Status st = writeChecked(recordOffset(n), fresh.data(), fresh.size());
  if (!st) (void)writeChecked(recordOffset(n), old.data(), old.size());
  return st;
}

Fail withProblem(const std::string& reason, Error e) {
  book().problem = book().path + ": " + reason;
  return Fail{e};
}

}  // namespace

IdBytes encodeIdRecord(const IdRecord& rec) {
  IdBytes out{};
  IdRecord r = rec;
  forEachText(r, [&](std::size_t off, std::size_t width, char* field) { copyTextField(out.data() + off, field, width); });
  return out;
}

IdRecord decodeIdRecord(const IdBytes& bytes) {
  IdRecord r;
  forEachText(r, [&](std::size_t off, std::size_t width, char* field) { copyTextField(field, bytes.data() + off, width); });
  return r;
}

Status openIdBook() {
  Book& b = book();
  b.readOnly = false;
  auto kept = openProgramFile(bookFileName, b.path, b.problem);
  if (!kept) return Fail{kept.error()};
  const IdBytes blank{};
  std::string_view blankBytes(reinterpret_cast<const char*>(blank.data()), blank.size());
  if (kept->missing) {
    auto made = createFileWhole(b.path, blankBytes);
    if (!made) return withProblem(keptCreateReason(made.error()), made.error());
    b.fd = *made;
    return ok();
  }
  b.fd = kept->fd;
  b.readOnly = kept->readOnly;
  if (kept->size == 0 && !b.readOnly) {
    // An empty book (an interrupted creation) gets its blank record 0,
    // unless another program gave it one meanwhile.
    FileLock lock(b.fd, LockMode::Exclusive);
    auto size = bookSize();
    Status st = size ? ok() : Status(Fail{size.error()});
    if (st && size->records == 0 && size->whole) st = appendRecords(0, blank.data(), blank.size());
    if (!st) {
      closeFile(b.fd);
      return withProblem(keptFailReason("written", st.error()), st.error());
    }
  }
  return ok();
}

const std::string& idBookProblem() { return book().problem; }

void closeIdBook() { closeFile(book().fd); }

int idBookHandle() { return book().fd; }

Result<IdRecord> readIdRecord(std::uint32_t n) {
  if (book().fd < 0) return failWith(ErrorCode::NotFound, EBADF);
  FileLock lock(book().fd, LockMode::Shared);
  auto bytes = readRecordBytes(n);
  if (!bytes) return Fail{bytes.error()};
  return decodeIdRecord(*bytes);
}

Result<IdLookup> lookupIdEntry(std::string_view id) {
  if (book().fd < 0) return failWith(ErrorCode::NotFound, EBADF);
  IdLookup look;
  look.id = idKey(id);
  FileLock lock(book().fd, LockMode::Shared);
  auto size = bookSize();
  if (!size) return Fail{size.error()};
  if (size->records > 0) {
    auto blank = readRecordBytes(0);
    if (!blank) return Fail{blank.error()};
    look.stored = decodeIdRecord(*blank);
  }
  IdBytes record{};
  auto n = findRecord(look.id, false, 0, size->records, record);
  if (n) {
    look.found = true;
    look.entryNumber = *n;
    look.stored = look.edit = decodeIdRecord(record);
    return look;
  }
  if (n.error().code != ErrorCode::NothingFound) return Fail{n.error()};
  look.entryNumber = size->records;
  look.edit = look.stored;
  std::memset(look.edit.memberId, 0, sizeof look.edit.memberId);
  std::memcpy(look.edit.memberId, look.id.data(), look.id.size());
  return look;
}

Result<IdSaved> saveIdEntry(const IdLookup& last, const IdRecord& edit) {
  Book& b = book();
  if (b.fd < 0) return failWith(ErrorCode::NotFound, EBADF);
  // Save if changed: a form equal to what was read writes nothing.
  if (edit == last.stored) return IdSaved{last.entryNumber, false};
  IdRecord rec = edit;
  std::string key = idKey(std::string_view(edit.memberId, sizeof edit.memberId));
  std::memset(rec.memberId, 0, sizeof rec.memberId);
  std::memcpy(rec.memberId, key.data(), key.size());
  // Record 0 is the blank form: an empty ID has no record of its own.
  if (key.empty()) return failWith(ErrorCode::NothingFound);
  if (b.readOnly) return failWith(ErrorCode::AccessDenied, EACCES);

  FileLock lock(b.fd, LockMode::Exclusive);
  if (!lock.locked()) return failWith(errorCodeFromErrno(lock.error(), true), lock.error());
  auto size = bookSize();
  if (!size) return Fail{size.error()};
  if (!size->whole) return failWith(ErrorCode::BadInput);
  std::uint32_t count = size->records;
  IdBytes fresh = encodeIdRecord(rec);

  // Where the ID is now: the record the last lookup found if it still
  // holds it (records never move), else a fresh exact lookup past record 0.
  std::uint32_t target = 0;
  IdBytes old{};
  if (last.found && last.entryNumber > 0 && last.entryNumber < count) {
    auto at = readRecordBytes(last.entryNumber);
    if (!at) return Fail{at.error()};
    if (idMatches(at->data(), key, true)) {
      target = last.entryNumber;
      old = *at;
    }
  }
  if (target == 0) {
    auto n = findRecord(key, true, 1, count, old);
    if (n) target = *n;
    else if (n.error().code != ErrorCode::NothingFound) return Fail{n.error()};
  }
  if (target != 0) {
    KIRO_TRY(overwriteRecord(target, fresh, old));
    return IdSaved{target, true};
  }
  if (count == 0xFFFFFFFFu) return failWith(ErrorCode::TooLarge);
  if (count == 0) {
    // A book emptied since it was opened: its blank record 0 first.
    std::uint8_t two[2 * idrec::recordSize]{};
    std::memcpy(two + idrec::recordSize, fresh.data(), fresh.size());
    KIRO_TRY(appendRecords(0, two, sizeof two));
    return IdSaved{1, true};
  }
  KIRO_TRY(appendRecords(count, fresh.data(), fresh.size()));
  return IdSaved{count, true};
}

std::string_view idBookSaveNotice(const Error& e) {
  switch (e.code) {
    case ErrorCode::NothingFound: return emptyIdNotice;
    case ErrorCode::AccessDenied: return readOnlyNotice;
    case ErrorCode::BadInput: return notWholeNotice;
    default: return notSavedNotice;
  }
}

std::string_view idBookReadNotice() { return notReadNotice; }

}  // namespace kiro
