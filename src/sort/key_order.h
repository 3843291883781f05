#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sort/sort_key.h"

// How the sorts compare two records of a SortKey: shared by the sort of one
// block and the order over several. Not for use outside src/sort.
namespace kiro::sort_engine {

inline std::uint32_t load32(const std::byte* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);  // records are little-endian, as the host
  return v;
}

// One key of a record: bytes compared as unsigned values, or a 32-bit number.
// The key is compared eight bytes at a time as big-endian numbers: the same
// order as memcmp, without a call.
struct KeyView {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool numeric = false;
  bool reversed = false;  // descending: the key order turned round
  std::size_t fullWords = 0;
  std::size_t words = 0;
  // The last, partial word is read as the eight bytes that end the key
  // (inside the record whenever the key ends 8 or more bytes into it) and
  // masked to its own bytes.
  bool tailLoad = false;
  std::uint64_t tailMask = 0;

  KeyView(std::size_t off, std::size_t len, bool num, bool rev)
      : offset(off), length(len), numeric(num), reversed(rev) {
    fullWords = len / 8;
    words = (len + 7) / 8;
    std::size_t take = len % 8;
    tailLoad = off + len >= 8;
    tailMask = take == 0 ? 0 : (std::uint64_t{1} << (8 * take)) - 1;
  }

  static std::uint64_t load64(const std::byte* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
  }

  // Key word i (bytes [8i, 8i + 8)) as a number that orders as the bytes do.
  std::uint64_t word(const std::byte* rec, std::size_t i) const {
    if (numeric) return i == 0 ? load32(rec + offset) : 0;
    if (i < fullWords) return load64(rec + offset + 8 * i);
    if (i >= words) return 0;
    if (tailLoad) return load64(rec + offset + length - 8) & tailMask;
    std::uint64_t v = 0;
    for (std::size_t b = 8 * i; b < length; ++b) v = (v << 8) | static_cast<std::uint8_t>(rec[offset + b]);
    return v;
  }

  // Compares key words from word `from` on.
  int tail(const std::byte* a, const std::byte* b, std::size_t from) const {
    if (numeric) {
      if (from > 0) return 0;
      std::uint32_t x = load32(a + offset), y = load32(b + offset);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    for (std::size_t i = from; i < fullWords; ++i) {
      std::uint64_t x = load64(a + offset + 8 * i), y = load64(b + offset + 8 * i);
      if (x != y) return x < y ? -1 : 1;
    }
    if (words > fullWords && from < words) {
      std::uint64_t x = word(a, fullWords), y = word(b, fullWords);
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }

  // <0, 0, >0 as a goes before, with, after b.
  int compare(const std::byte* a, const std::byte* b) const {
    int c = tail(a, b, 0);
    return reversed ? -c : c;
  }
};

// The ordering of one sort. Within a block the key decides and the serial
// breaks ties; the serial fall-back is never reversed, so equal keys stay in
// creation order in both directions. The merge compares its key alone (for
// the log-position order the serials, which follow the log as logOffset
// does) and breaks ties by run.
struct Ordering {
  std::size_t size;
  bool descending;
  bool serialTies;  // the merge too breaks ties by serial, before the run
  KeyView blockKey;
  KeyView mergeKey;

  explicit Ordering(const SortKey& k)
      : size(k.recordSize),
        descending(k.comparison != SortComparison::LogPosition && k.direction == SortDirection::Descending),
        serialTies(k.comparison == SortComparison::BytesInLogOrder),
        blockKey(k.keyOffset, k.keyLength, k.comparison == SortComparison::LogPosition, descending),
        mergeKey(k.comparison == SortComparison::LogPosition ? 0 : k.keyOffset,
                 k.comparison == SortComparison::LogPosition ? 4 : k.keyLength,
                 k.comparison == SortComparison::LogPosition, descending) {}

  int full(const std::byte* a, const std::byte* b) const {
    if (int c = blockKey.compare(a, b)) return c;
    std::uint32_t x = load32(a), y = load32(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};

}  // namespace kiro::sort_engine
