#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kiro {

// The header class that introduced a record; stored in TitleRecord::kind and
// compared by number. Values 5 to 7 are not used.
enum class LineKind : std::uint8_t {
  BoardMessage = 0,
  LibraryEntry = 1,
  LibraryFile = 2,
  OslList = 3,
  ProductNews = 4,
  Mail = 8,
  Notice = 9,
};

// Bits of TitleRecord::flags.
inline constexpr std::uint8_t FlagMarked = 0x01;
inline constexpr std::uint8_t FlagCut = 0x04;
inline constexpr std::uint8_t FlagDeleted = 0x08;

// Values of TitleRecord::scopeMark.
inline constexpr std::uint8_t ScopeMatch = 0;
inline constexpr std::uint8_t ScopeNoMatch = 1;
inline constexpr std::uint8_t ScopeThreadStart = 2;

inline constexpr std::size_t authorIdSize = 11;
inline constexpr std::size_t postDateSize = 11;
inline constexpr std::size_t titleLineSize = 78;

static_assert(std::endian::native == std::endian::little,
              "title records are kept in memory in their little-endian file layout");

// One message of the index: 118 bytes, little-endian, no padding: the
// layout is the record's byte format, not only its memory image. Text
// fields are Shift JIS and NUL-terminated.
struct [[gnu::packed]] TitleRecord {
  std::uint32_t serial;       // creation order (log order); never changed
  std::uint32_t logOffset;    // byte offset of the record's first line
  std::uint32_t lineNumber;   // 1-based line number of that line
  std::uint8_t kind;          // LineKind
  std::uint8_t flags;         // FlagMarked, FlagCut, FlagDeleted
  std::uint8_t scopeMark;     // narrowing mark
  std::uint8_t hasCommentRef; // 1 when the title holds a comment reference
  std::uint16_t commentTo;    // number commented on, 0 = none
  char authorId[authorIdSize];   // 8-byte ID, two spaces, NUL; or empty
  char postDate[postDateSize];   // YY/MM/DD, two spaces, NUL; or empty
  char titleLine[titleLineSize]; // display line of the title list

  LineKind lineKind() const { return static_cast<LineKind>(kind); }
};

static_assert(sizeof(TitleRecord) == 118);
static_assert(alignof(TitleRecord) == 1);
static_assert(offsetof(TitleRecord, serial) == 0);
static_assert(offsetof(TitleRecord, logOffset) == 4);
static_assert(offsetof(TitleRecord, lineNumber) == 8);
static_assert(offsetof(TitleRecord, kind) == 12);
static_assert(offsetof(TitleRecord, flags) == 13);
static_assert(offsetof(TitleRecord, scopeMark) == 14);
static_assert(offsetof(TitleRecord, hasCommentRef) == 15);
static_assert(offsetof(TitleRecord, commentTo) == 16);
static_assert(offsetof(TitleRecord, authorId) == 18);
static_assert(offsetof(TitleRecord, postDate) == 29);
static_assert(offsetof(TitleRecord, titleLine) == 40);

// The record's 118 bytes as a file holds them (numbers little-endian), and
// back: for writers that must not depend on the memory image.
void encodeTitleRecord(const TitleRecord& r, std::uint8_t* out);
TitleRecord decodeTitleRecord(const std::uint8_t* in);

}  // namespace kiro
