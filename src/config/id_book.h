#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/result.h"

// The ID book KIRO.ID: fixed 226-byte records, no header; record n at
// n * 226. Record 0 is 226 zero bytes.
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
// Every string field cut to its width (last byte forced to NUL).
IdRecord decodeIdRecord(const IdBytes& bytes);

// Opens programDir + "KIRO.ID" for reading and writing; a missing file is
// created (mode 0600) with record 0. Fails on a critical error at the open,
// a failed create or write, or a path that is not a regular file.
Status openIdBook();
// Closes KIRO.ID (nothing when it is not open).
void closeIdBook();
// The open handle, -1 when closed.
int idBookHandle();

// Record n, or failure when fewer than 226 bytes could be read (the end of
// the book: NothingFound) or the read failed. Numbers above 65535 are the
// end of the book.
Result<IdRecord> readIdRecord(std::uint32_t n);
// Writes record n at n * 226 (n at most 65535).
Status writeIdRecord(std::uint32_t n, const IdRecord& r);

}  // namespace kiro
