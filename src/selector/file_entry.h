#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/directory_listing.h"

namespace kiro {

inline constexpr std::size_t entryTextSize = 47;  // 46 display bytes and a NUL
inline constexpr std::size_t entryNameSize = 256;  // a host name (at most 255 bytes) and a NUL

// One listed directory entry. The first 51 bytes are the MS-DOS selector's
// entry (serial, then the 46-character text the list shows); the sort keys
// of the host's entries follow, because host names, sizes and dates do not
// fit the text's columns. Sorted by the generic sort engine; the serial at
// offset 0 keeps equal keys in directory order.
struct [[gnu::packed]] FileEntry {
  std::uint32_t entrySerial;        // position in directory order
  char entryText[entryTextSize];    // Shift JIS, see formatEntryText
  std::uint8_t sizeKey[8];          // big-endian: size * 2, a directory 99999 * 2 + 1
  std::uint8_t dateKey[4];          // big-endian: MS-DOS date word, time word
  char extensionKey[16];            // bytes after the last '.', NUL-padded
  char name[entryNameSize];         // the host name, NUL-padded: the name key
  std::uint8_t attribute;           // Attr* bits of the directory search
};

static_assert(offsetof(FileEntry, entrySerial) == 0);
static_assert(offsetof(FileEntry, entryText) == 4);
static_assert(offsetof(FileEntry, sizeKey) == 51);
static_assert(offsetof(FileEntry, dateKey) == 59);
static_assert(offsetof(FileEntry, extensionKey) == 63);
static_assert(offsetof(FileEntry, name) == 79);
static_assert(sizeof(FileEntry) == 336);

// The selector's sort keys.
enum class SelectorSortKey : std::uint8_t { Name = 0, Extension = 1, Size = 2, Date = 3 };

// Fills `e` from a directory search result (serial left to the caller).
// entryText columns: 0-20 the name, 21 blank, 22-29 the size right-aligned
// (or 3 blanks and "<DIR>"), 30-31 blanks, 32-39 YY-MM-DD, 40 blank, 41-45
// HH:MM. The MS-DOS attribute letters mean little on the host: their
// columns went to the name, which stands as it is (case kept); a name of
// more than 21 cells keeps its head and, larger, its tail around a '~', so
// that names differing only at their end (dates, numbers) stay apart. Sizes
// of 9 digits or more are shown in K, M or G units (1024s). Bytes that are
// no Shift JIS text show as '?'.
void formatEntry(const FindBuffer& found, FileEntry& e);

// The cells of the name column.
inline constexpr int nameCells = 21;

// The name column for a host name: nameCells cells, blank-padded.
std::string nameColumn(std::string_view hostName);

// Sorts entries [first, first + count) by `key`, ascending or descending,
// ties in directory order (the entry serial).
void sortEntries(FileEntry* first, std::uint32_t count, SelectorSortKey key, bool descending);

}  // namespace kiro
