// Any host names, sizes, dates and attributes through the file selector's
// entry layout. Each entry's text is the name column (21 cells of whole,
// printable Shift JIS characters, blank-padded: the name itself while it
// fits), a blank, the size right-aligned in 8 cells or "<DIR>", two
// blanks, the date, a blank and the time, all of it inside the text field;
// its sort keys hold what they say. A sort of the entries by any key,
// either way, gives the order of a plain stable sort of the same keys.
//
// Input: byte 0 the attributes of the first entry and the sort (bits 6-7
// the key, the attributes' bit 3 the direction), bytes 1-4 its time and
// date words, bytes 5-12 its size; the rest are names, split at '/' (a NUL
// stands for 01h), each further entry's numbers varied from the first's.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/sjis_text.h"
#include "fuzz_support.h"
#include "platform/dos/directory_listing.h"
#include "selector/file_entry.h"
#include "ui/text_fit.h"

using namespace kiro;

namespace {

bool isTrail(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::uint64_t bigEndian(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

void checkEntry(const FindBuffer& f, const FileEntry& e) {
  const char* t = e.entryText;
  const std::string column = nameColumn(f.name);
  FUZZ_CHECK(textCells(column) == nameCells);
  // The name column: whole, printable characters.
  for (std::size_t i = 0; i < column.size();) {
    const auto b = static_cast<std::uint8_t>(column[i]);
    if (isLeadByte(b)) {
      FUZZ_CHECK(i + 1 < column.size() && isTrail(static_cast<std::uint8_t>(column[i + 1])));
      i += 2;
    } else {
      FUZZ_CHECK(b >= 0x20 && b != 0x7F);
      ++i;
    }
  }
  // A name that fits stands as it is.
  bool printable = true;
  for (unsigned char c : f.name) printable = printable && c >= 0x20 && c < 0x7F;
  if (printable && f.name.size() <= static_cast<std::size_t>(nameCells))
    FUZZ_CHECK(column.compare(0, f.name.size(), f.name) == 0);
  // The whole text, the time included, inside the field.
  const std::size_t n = column.size();
  FUZZ_CHECK(std::strlen(t) == n + 25 && std::string_view(t, n) == column && t[n] == ' ');
  const bool dir = (f.attribute & AttrDirectory) != 0;
  const char* size = t + n + 1;
  if (dir) {
    FUZZ_CHECK(std::string_view(size, 10) == "   <DIR>  ");
  } else {
    // Right-aligned digits, the last one perhaps a unit letter.
    std::size_t k = 0;
    while (k < 8 && size[k] == ' ') ++k;
    FUZZ_CHECK(k < 8);
    for (; k < 7; ++k) FUZZ_CHECK(isDigit(size[k]));
    FUZZ_CHECK(isDigit(size[7]) || (f.size64 > 99999999 && std::strchr("KMGT", size[7]) != nullptr));
    if (f.size64 <= 99999999) FUZZ_CHECK(std::stoull(std::string(size, 8)) == f.size64);
    FUZZ_CHECK(size[8] == ' ' && size[9] == ' ');
  }
  const char* stamp = size + 10;
  for (int k : {0, 1, 3, 4, 6, 7, 9, 10, 12, 13}) FUZZ_CHECK(isDigit(stamp[k]));
  FUZZ_CHECK(stamp[2] == '-' && stamp[5] == '-' && stamp[8] == ' ' && stamp[11] == ':');

  FUZZ_CHECK(bigEndian(e.sizeKey, 8) == (dir ? 99999u * 2 + 1 : f.size64 * 2));
  FUZZ_CHECK(bigEndian(e.dateKey, 4) == (std::uint64_t{f.date} << 16 | f.time));
  FUZZ_CHECK(e.name[entryNameSize - 1] == 0 && std::string_view(e.name) == std::string_view(f.name).substr(0, 255));
  FUZZ_CHECK(e.extensionKey[sizeof e.extensionKey - 1] == 0);
  FUZZ_CHECK(e.attribute == f.attribute);
}

std::size_t keyOffset(SelectorSortKey k) {
  switch (k) {
    case SelectorSortKey::Name: return offsetof(FileEntry, name);
    case SelectorSortKey::Extension: return offsetof(FileEntry, extensionKey);
    case SelectorSortKey::Size: return offsetof(FileEntry, sizeKey);
    default: return offsetof(FileEntry, dateKey);
  }
}

std::size_t keyLength(SelectorSortKey k) {
  switch (k) {
    case SelectorSortKey::Name: return entryNameSize;
    case SelectorSortKey::Extension: return sizeof(FileEntry::extensionKey);
    case SelectorSortKey::Size: return sizeof(FileEntry::sizeKey);
    default: return sizeof(FileEntry::dateKey);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  FindBuffer first;
  first.attribute = data[0] & 0x3F;
  first.time = static_cast<std::uint16_t>(data[1] | data[2] << 8);
  first.date = static_cast<std::uint16_t>(data[3] | data[4] << 8);
  first.size64 = bigEndian(data + 5, 8) >> 4;  // below 2^60: no file is larger
  const auto key = static_cast<SelectorSortKey>(data[0] >> 6);
  const bool descending = (data[0] & 0x08) != 0;

  std::vector<FileEntry> entries;
  std::string_view rest(reinterpret_cast<const char*>(data) + 13, size - 13);
  for (std::uint32_t n = 0; !rest.empty() && n < 64; ++n) {
    std::size_t cut = rest.find('/');
    std::string name(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (name.empty()) continue;
    std::replace(name.begin(), name.end(), '\0', '\x01');
    if (name.size() > 255) name.resize(255);
    FindBuffer f = first;
    f.name = name;
    // Some entries share the first one's numbers, so that sorts meet ties.
    if (n % 3 == 1) {
      f.attribute = static_cast<std::uint8_t>((f.attribute ^ n) & 0x3F);
      f.size64 = f.size64 / (n + 1);
      f.time = static_cast<std::uint16_t>(f.time + n);
    }
    FileEntry e;
    formatEntry(f, e);
    checkEntry(f, e);
    e.entrySerial = static_cast<std::uint32_t>(entries.size());
    entries.push_back(e);
  }

  // The sort against a plain stable sort: equal keys stay in directory order.
  std::vector<FileEntry> want = entries;
  const std::size_t off = keyOffset(key), len = keyLength(key);
  std::stable_sort(want.begin(), want.end(), [&](const FileEntry& a, const FileEntry& b) {
    int c = std::memcmp(reinterpret_cast<const char*>(&a) + off, reinterpret_cast<const char*>(&b) + off, len);
    return descending ? c > 0 : c < 0;
  });
  sortEntries(entries.data(), static_cast<std::uint32_t>(entries.size()), key, descending);
  for (std::size_t i = 0; i < entries.size(); ++i) FUZZ_CHECK(entries[i].entrySerial == want[i].entrySerial);
  return 0;
}
