/*
 * Turns directory search results into fixed-size records that carry both the text a list shows and
 * the keys it is sorted by. formatEntry fills a record from one result, and sortEntries later
 * picks one key by its offset and length and passes the records to the generic sort. Keys are
 * compared as bytes, so sizes and dates are stored high byte first.
 */
#include "selector/file_entry.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/sjis_text.h"
#include "platform/screen/sjis_unicode.h"
#include "sort/block_sort.h"
#include "ui/text_fit.h"

namespace kiro {
namespace {

// The host name as Shift JIS text for the screen: UTF-8 converted where it
// can be, else every byte that is not printable ASCII shown as '?'.
std::string displayName(std::string_view hostName) {
  bool plain = true;
  for (unsigned char c : hostName) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) return std::string(hostName);
  auto converted = utf8ToSjis(hostName);
  std::string out;
  if (converted) {
    out = std::move(*converted);
    maskControlBytes(out);
    return out;
  }
  for (unsigned char c : hostName) out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return out;
}

// Fills from the last byte backwards, so 258 in 4 bytes becomes 00 00 01 02.
void putBigEndian(std::uint8_t* out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(v & 0xFF);
    v >>= 8;
  }
}

// Right-aligned in 8 cells: the digits while they fit, else whole units.
std::string sizeText(std::uint64_t size) {
  char buf[24];
  if (size <= 99999999) {
    std::snprintf(buf, sizeof buf, "%8llu", static_cast<unsigned long long>(size));
    return buf;
  }
  const char units[] = {'K', 'M', 'G', 'T'};
  std::uint64_t v = size;
  // Each division drops the remainder: 100000000 bytes become 97656 and show as "  97656K". Seven
  // digits and the unit keep the text at 8 cells.
  for (char u : units) {
    v /= 1024;
    if (v <= 9999999) {
      std::snprintf(buf, sizeof buf, "%7llu%c", static_cast<unsigned long long>(v), u);
      return buf;
    }
  }
  return "*******T";
}

}  // namespace

std::string nameColumn(std::string_view hostName) {
  std::string out = shortenToCells(displayName(hostName), nameCells);
  // Needs a shortened name of at most nameCells cells, since a negative difference would turn into
  // a huge count.
  out.append(static_cast<std::size_t>(nameCells - textCells(out)), ' ');
  return out;
}

void formatEntry(const FindBuffer& found, FileEntry& e) {
  // Zeroing first gives the name and extension their NUL padding. It also clears the serial, so
  // the caller sets that afterwards.
  std::memset(static_cast<void*>(&e), 0, sizeof e);
  const bool dir = (found.attribute & AttrDirectory) != 0;
  std::string text = nameColumn(found.name);
  text += ' ';
  if (dir) {
    // Ten cells, as many as a size and its two blanks, so the date starts at column 32 either way.
    text += "   <DIR>  ";
  } else {
    text += sizeText(found.size64);
    text += "  ";
  }
  char stamp[32];
  // Two-digit year as MS-DOS showed it: (year - 1980 + 80) mod 100.
  std::snprintf(stamp, sizeof stamp, "%02u-%02u-%02u %02u:%02u", ((found.date >> 9) + 80u) % 100u,
                (found.date >> 5) & 0x0Fu, found.date & 0x1Fu, (found.time >> 11) & 0x1Fu, (found.time >> 5) & 0x3Fu);
  text += stamp;
  copyText(e.entryText, entryTextSize, text);

  // Directories sort by size between the five- and six-digit sizes, where
  // the MS-DOS text "<DIR>" fell among right-aligned digits.
  putBigEndian(e.sizeKey, dir ? 99999ull * 2 + 1 : found.size64 * 2, 8);
  // The date takes the high half, so the time decides only between equal dates.
  putBigEndian(e.dateKey, (static_cast<std::uint32_t>(found.date) << 16) | found.time, 4);
  std::string_view name = found.name;
  auto dot = name.rfind('.');
  // A leading dot starts no extension: ".profile" keeps an empty key, while "a.tar.gz" gets "gz".
  if (dot != std::string_view::npos && dot > 0) {
    std::string_view ext = name.substr(dot + 1);
    std::memcpy(e.extensionKey, ext.data(), std::min(ext.size(), sizeof e.extensionKey - 1));
  }
  std::memcpy(e.name, name.data(), std::min(name.size(), sizeof e.name - 1));
  e.attribute = found.attribute;
}

void sortEntries(FileEntry* first, std::uint32_t count, SelectorSortKey key, bool descending) {
  SortKey k;
  k.recordSize = sizeof(FileEntry);
  k.comparison = SortComparison::Bytes;
  k.direction = descending ? SortDirection::Descending : SortDirection::Ascending;
  switch (key) {
    case SelectorSortKey::Name:
      // The key spans the padding too, so in ascending order "ab" comes before "abc".
      k.keyOffset = offsetof(FileEntry, name);
      k.keyLength = entryNameSize;
      break;
    case SelectorSortKey::Extension:
      k.keyOffset = offsetof(FileEntry, extensionKey);
      k.keyLength = sizeof(FileEntry::extensionKey);
      break;
    case SelectorSortKey::Size:
      k.keyOffset = offsetof(FileEntry, sizeKey);
      k.keyLength = sizeof(FileEntry::sizeKey);
      break;
    case SelectorSortKey::Date:
      k.keyOffset = offsetof(FileEntry, dateKey);
      k.keyLength = sizeof(FileEntry::dateKey);
      break;
  }
  sortBlock(reinterpret_cast<std::byte*>(first), count, k);
}

}  // namespace kiro
