#include "config/id_book.h"

#include <cerrno>
#include <cstring>

#include "platform/dos/critical_error.h"
#include "platform/dos/file_services.h"
#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

int bookFd = -1;

// Record numbers were 16-bit when the byte position was computed; the host
// keeps that limit instead of wrapping around.
constexpr std::uint32_t lastRecordNumber = 0xFFFF;

template <class Fn>
void forEachText(IdRecord& r, Fn&& fn) {
  fn(idrec::memberId, idrec::memberIdWidth, r.memberId);
  fn(idrec::handle1, idrec::textWidth, r.handle1);
  fn(idrec::handle2, idrec::textWidth, r.handle2);
  for (std::size_t i = 0; i < idrec::memoCount; ++i) fn(idrec::memo1 + i * idrec::textWidth, idrec::textWidth, r.memo[i]);
}

}  // namespace

IdBytes encodeIdRecord(const IdRecord& rec) {
  IdBytes out{};
  IdRecord r = rec;
  forEachText(r, [&](std::size_t off, std::size_t width, char* field) { std::memcpy(out.data() + off, field, width); });
  return out;
}

IdRecord decodeIdRecord(const IdBytes& bytes) {
  IdRecord r;
  forEachText(r, [&](std::size_t off, std::size_t width, char* field) {
    std::memcpy(field, bytes.data() + off, width);
    field[width - 1] = 0;
  });
  return r;
}

Status openIdBook() {
  std::string path = programDir() + "KIRO.ID";
  // Without a program directory the name would be looked up in the current
  // directory, which is never searched.
  if (programDir().empty()) return failWith(ErrorCode::NotFound, ENOENT);
  clearCriticalError();
  auto fd = openFile(path, OpenMode::ReadWrite, OpenOptions{.regularOnly = true});
  if (fd) {
    bookFd = *fd;
    return ok();
  }
  if (criticalError().kind != 0 || fd.error().code != ErrorCode::NotFound) return Fail{fd.error()};
  auto made = createFile(path, CreateMode::Exclusive, 0600);
  if (!made) return Fail{made.error()};
  IdBytes blank{};
  if (auto w = writeAll(*made, blank.data(), blank.size()); !w) {
    int f = *made;
    closeFile(f);
    return w;
  }
  bookFd = *made;
  return ok();
}

void closeIdBook() { closeFile(bookFd); }

int idBookHandle() { return bookFd; }

Result<IdRecord> readIdRecord(std::uint32_t n) {
  if (bookFd < 0) return failWith(ErrorCode::NotFound, EBADF);
  if (n > lastRecordNumber) return failWith(ErrorCode::NothingFound);
  KIRO_TRY(seekFile(bookFd, static_cast<std::uint64_t>(n) * idrec::recordSize));
  IdBytes bytes{};
  auto got = readFile(bookFd, bytes.data(), bytes.size());
  if (!got) return Fail{got.error()};
  if (*got < bytes.size()) return failWith(ErrorCode::NothingFound);
  return decodeIdRecord(bytes);
}

Status writeIdRecord(std::uint32_t n, const IdRecord& r) {
  if (bookFd < 0) return failWith(ErrorCode::NotFound, EBADF);
  if (n > lastRecordNumber) return failWith(ErrorCode::TooLarge);
  KIRO_TRY(seekFile(bookFd, static_cast<std::uint64_t>(n) * idrec::recordSize));
  IdBytes bytes = encodeIdRecord(r);
  return writeAll(bookFd, bytes.data(), bytes.size());
}

}  // namespace kiro
