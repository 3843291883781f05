#include "sort/block_sort.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "logindex/title_record.h"
#include "sort/key_order.h"

namespace kiro {
namespace {

using sort_engine::KeyView;
using sort_engine::load32;
using sort_engine::Ordering;

// Size is the record size when it is known at compile time (the title
// record), else 0 and the size is taken from the ordering.
template <std::size_t Size>
void swapRecords(std::byte* a, std::byte* b, std::size_t size) {
  if constexpr (Size != 0) {
    std::byte tmp[Size];
    std::memcpy(tmp, a, Size);
    std::memcpy(a, b, Size);
    std::memcpy(b, tmp, Size);
  } else {
    std::byte tmp[256];
    while (size > 0) {
      std::size_t n = size < sizeof tmp ? size : sizeof tmp;
      std::memcpy(tmp, a, n);
      std::memcpy(a, b, n);
      std::memcpy(b, tmp, n);
      a += n;
      b += n;
      size -= n;
    }
  }
}

// The quicksort, over any sequence that can compare and swap its elements
// by index (records in place, or the compact items below).
template <class Seq>
void quickSort(Seq s, std::uint32_t n) {
  while (n > 1) {
    if (n == 2) {
      if (s.compare(0, 1) > 0) s.swap(0, 1);
      return;
    }
    // Median of three: first, middle and last put in order...
    const std::uint32_t m = n / 2, z = n - 1;
    if (s.compare(0, m) > 0) s.swap(0, m);
    if (s.compare(m, z) > 0) {
      s.swap(m, z);
      if (s.compare(0, m) > 0) s.swap(0, m);
    }
    if (n == 3) return;
    // ...and the median moved to the front as the pivot.
    s.swap(0, m);

    // Three groups: elements equal to the pivot collected at the front
    // [0, eq), smaller ones after them [eq, i), greater ones gathered at the
    // end [i, n). Scanning from both ends swaps only misplaced pairs.
    std::uint32_t eq = 1, i = 1, j = n - 1;
    for (;;) {
      while (i <= j) {
        int c = s.compare(i, 0);
        if (c > 0) break;
        if (c == 0) {
          if (eq != i) s.swap(eq, i);
          ++eq;
        }
        ++i;
      }
      while (i <= j && s.compare(j, 0) > 0) --j;
      if (i > j) break;
      s.swap(i, j);
      --j;
    }
    // The equal group goes between the smaller and the greater ones.
    std::uint32_t less = i - eq;
    std::uint32_t moves = eq < less ? eq : less;
    for (std::uint32_t k = 0; k < moves; ++k) {
      if (k != i - moves + k) s.swap(k, i - moves + k);
    }
    std::uint32_t greater = n - i;
    // Recurse into the smaller part, go on with the larger one here.
    if (less <= greater) {
      quickSort(s, less);
      s.advance(i);
      n = greater;
    } else {
      Seq upper = s;
      upper.advance(i);
      quickSort(upper, greater);
      n = less;
    }
  }
}

// Records sorted where they stand: every swap moves two whole records.
template <std::size_t Size>
struct RecordSeq {
  std::byte* base;
  const Ordering* ord;
  std::size_t size() const { return Size != 0 ? Size : ord->size; }
  std::byte* at(std::uint32_t i) const { return base + static_cast<std::size_t>(i) * size(); }
  int compare(std::uint32_t i, std::uint32_t j) const { return ord->full(at(i), at(j)); }
  void swap(std::uint32_t i, std::uint32_t j) { swapRecords<Size>(at(i), at(j), size()); }
  void advance(std::uint32_t k) { base = at(k); }
};

// One record of a block as the sort sees it: the first two key words
// (turned round when descending, so that smaller always goes first), the
// serial and where the record stands. Sorting these 24 bytes instead of the
// records, then moving each record once, gives the same order for far
// fewer bytes moved; most comparisons end within the two words.
struct SortItem {
  std::uint64_t k0, k1;
  std::uint32_t serial;
  std::uint32_t index;
};

struct ItemSeq {
  SortItem* base;
  const std::byte* records;
  const Ordering* ord;
  int compare(std::uint32_t i, std::uint32_t j) const {
    const SortItem& a = base[i];
    const SortItem& b = base[j];
    if (a.k0 != b.k0) return a.k0 < b.k0 ? -1 : 1;
    if (a.k1 != b.k1) return a.k1 < b.k1 ? -1 : 1;
    const KeyView& k = ord->blockKey;
    if (k.words > 2) {
      int c = k.tail(records + static_cast<std::size_t>(a.index) * ord->size,
                     records + static_cast<std::size_t>(b.index) * ord->size, 2);
      if (c != 0) return k.reversed ? -c : c;
    }
    return a.serial < b.serial ? -1 : (a.serial > b.serial ? 1 : 0);
  }
  void swap(std::uint32_t i, std::uint32_t j) { std::swap(base[i], base[j]); }
  void advance(std::uint32_t k) { base += k; }
};

// Sorts through items when memory for them and for one copy of the records
// can be had; false leaves the records untouched.
bool sortThroughItems(std::byte* records, std::uint32_t count, const Ordering& ord) {
  const std::size_t sz = ord.size;
  std::unique_ptr<SortItem[]> items(new (std::nothrow) SortItem[count]);
  std::unique_ptr<std::byte[]> moved(new (std::nothrow) std::byte[static_cast<std::size_t>(count) * sz]);
  if (!items || !moved) return false;
  const KeyView& k = ord.blockKey;
  const std::uint64_t flip = k.reversed ? ~std::uint64_t{0} : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::byte* rec = records + static_cast<std::size_t>(i) * sz;
    items[i] = SortItem{k.word(rec, 0) ^ flip, k.word(rec, 1) ^ flip, load32(rec), i};
  }
  quickSort(ItemSeq{items.get(), records, &ord}, count);
  for (std::uint32_t i = 0; i < count; ++i)
    std::memcpy(moved.get() + static_cast<std::size_t>(i) * sz, records + static_cast<std::size_t>(items[i].index) * sz, sz);
  std::memcpy(records, moved.get(), static_cast<std::size_t>(count) * sz);
  return true;
}

}  // namespace

void sortBlock(std::byte* records, std::uint32_t count, const SortKey& key) {
  if (count < 2) return;
  const Ordering ord(key);
  // A few records are sorted where they stand; so are all of them when
  // there is no memory for the items.
  if (count > 16 && sortThroughItems(records, count, ord)) return;
  if (key.recordSize == sizeof(TitleRecord)) {
    quickSort(RecordSeq<sizeof(TitleRecord)>{records, &ord}, count);
  } else {
    quickSort(RecordSeq<0>{records, &ord}, count);
  }
}

}  // namespace kiro
