#include "sort/title_sort.h"

#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "logindex/log_scanner.h"
#include "platform/dos/file_services.h"

namespace kiro {
namespace {

std::uint32_t load32(const std::byte* p) {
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

// The merged records also stay in memory while the merge runs, straight
// from the system so that they go back as soon as it ends: a read-back that
// fails half-way is completed from them, so that no block is left with some
// records twice and others lost.
struct MergeCopy {
  std::byte* data = nullptr;
  std::size_t size = 0;
  explicit MergeCopy(std::size_t n) : size(n) {
    void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) return;
    data = static_cast<std::byte*>(p);
  }
  ~MergeCopy() {
    if (data) ::munmap(data, size);
  }
  MergeCopy(const MergeCopy&) = delete;
  MergeCopy& operator=(const MergeCopy&) = delete;
};

// Closes and removes the work file on every way out of the merge: it never
// outlives a sort, whether the sort succeeded or not.
struct WorkFile {
  int fd = -1;
  std::string path;
  ~WorkFile() {
    closeFile(fd);
    if (!path.empty()) deleteFile(path);
  }
};

// Output of the merge: each record goes into the merge copy, which is
// written to the work file a large piece at a time (the file receives the
// same bytes as with one write a record).
class MergeWriter {
 public:
  MergeWriter(int fd, std::byte* copy) : fd_(fd), copy_(copy) {}
  Status put(const std::byte* rec, std::size_t n) {
    if (n == sizeof(TitleRecord)) {
      std::memcpy(copy_ + used_, rec, sizeof(TitleRecord));
    } else {
      std::memcpy(copy_ + used_, rec, n);
    }
    used_ += n;
    if (used_ - written_ >= piece) return flush();
    return ok();
  }
  // The rest of a run in one piece.
  Status putAll(const std::byte* recs, std::size_t n) {
    std::memcpy(copy_ + used_, recs, n);
    used_ += n;
    return flush();
  }
  Status flush() {
    if (used_ == written_) return ok();
    Status s = writeAll(fd_, copy_ + written_, used_ - written_);
    written_ = used_;
    return s;
  }

 private:
  static constexpr std::size_t piece = 1 << 18;
  int fd_;
  std::byte* copy_;
  std::size_t used_ = 0;
  std::size_t written_ = 0;
};

}  // namespace

std::uint8_t& sortOrder() {
  static std::uint8_t order = SortOrderLog;
  return order;
}

SortKey titleSortKey(int choice, SortDirection direction) {
  SortKey k;
  k.recordSize = sizeof(TitleRecord);
  k.direction = direction;
  k.comparison = SortComparison::Bytes;
  switch (choice) {
    case 0:  // board name: the first 10 bytes of the display line
      k.keyOffset = offsetof(TitleRecord, titleLine);
      k.keyLength = 10;
      break;
    case 1:
      k.keyOffset = offsetof(TitleRecord, authorId);
      k.keyLength = 8;
      break;
    case 2:
      k.keyOffset = offsetof(TitleRecord, postDate);
      k.keyLength = 8;
      break;
    case 3:  // the right-aligned number with the blank before it
      k.keyOffset = offsetof(TitleRecord, titleLine) + 10;
      k.keyLength = 5;
      break;
    case 4:
      k.keyOffset = offsetof(TitleRecord, titleLine) + 16;
      k.keyLength = 61;
      break;
    default:
      k.keyOffset = offsetof(TitleRecord, logOffset);
      k.keyLength = 4;
      k.comparison = SortComparison::LogPosition;
      k.direction = SortDirection::Ascending;
      break;
  }
  return k;
}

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

Status mergeRuns(std::span<const SortRun> runs, const SortKey& key, const std::string& workFile) {
  const Ordering ord(key);
  const std::size_t sz = ord.size;
  std::size_t total = 0;
  for (const SortRun& r : runs) total += static_cast<std::size_t>(r.count) * sz;
  if (runs.size() < 2 || total == 0) return ok();

  MergeCopy copy(total);
  const std::size_t n = runs.size();
  std::unique_ptr<std::uint32_t[]> taken(new (std::nothrow) std::uint32_t[n]);
  if (!copy.data || !taken) return failWith(ErrorCode::OutOfMemory);

  WorkFile file;
  OpenOptions noLink;
  noLink.noFollow = true;
  auto created = createFile(workFile, CreateMode::Truncate, 0600, noLink);
  if (!created) return Fail{created.error()};
  file.fd = *created;
  file.path = workFile;
  MergeWriter out(file.fd, copy.data);

  auto head = [&](std::uint32_t r) { return runs[r].first + static_cast<std::size_t>(taken[r]) * sz; };
  // A loser tree over the runs: each pass from a leaf to the root costs one
  // comparison a level, whatever the number of runs. Run a's head goes out
  // before run b's on the smaller key, and between equal keys the earlier
  // run first ascending, the later run first descending. Each leaf keeps
  // the key words of its head (turned round when descending, so that the
  // smaller value always goes first) and its tie rank; a run that is used
  // up gets the largest values and rank and loses to every other. Each node
  // holds its loser's first two words too, so that a pass up the tree compares
  // against memory it has at hand.
  const bool laterFirst = ord.descending;
  const KeyView& mk = ord.mergeKey;
  std::size_t leaves = 1;
  while (leaves < n) leaves *= 2;
  struct Node {
    std::uint64_t key, key2;  // first two key words of the loser's head
    std::uint32_t run;
  };
  std::unique_ptr<Node[]> tree(new (std::nothrow) Node[leaves]);
  // Each leaf keeps up to eight key words (a title's whole 61 bytes), so
  // that most matches never touch the records.
  const std::size_t cached = mk.numeric ? 1 : (mk.words < 8 ? (mk.words ? mk.words : 1) : 8);
  std::unique_ptr<std::uint64_t[]> keys(new (std::nothrow) std::uint64_t[cached * leaves]);
  std::unique_ptr<std::uint32_t[]> rank(new (std::nothrow) std::uint32_t[leaves]);
  if (!tree || !keys || !rank) return failWith(ErrorCode::OutOfMemory);
  constexpr std::uint32_t usedUp = 0xFFFFFFFF;
  auto setKey = [&](std::uint32_t r) {
    const std::byte* h = head(r);
    for (std::size_t w = 0; w < cached; ++w) {
      std::uint64_t k = mk.word(h, w);
      keys[cached * r + w] = mk.reversed ? ~k : k;
    }
  };
  auto setUsedUp = [&](std::uint32_t r) {
    for (std::size_t w = 0; w < cached; ++w) keys[cached * r + w] = ~std::uint64_t{0};
    rank[r] = usedUp;
  };
  std::size_t live = 0;
  for (std::uint32_t r = 0; r < leaves; ++r) {
    if (r < n && runs[r].count > 0) {
      taken[r] = 0;
      setKey(r);
      rank[r] = laterFirst ? static_cast<std::uint32_t>(n - 1 - r) : r;
      ++live;
    } else {
      setUsedUp(r);
    }
  }
  // Equal first words: the other cached words, the rest of the key, then
  // the rank.
  auto tie = [&](std::uint32_t a, std::uint32_t b, std::size_t from) {
    for (std::size_t w = from; w < cached; ++w) {
      std::uint64_t ka = keys[cached * a + w], kb = keys[cached * b + w];
      if (ka != kb) return ka < kb;
    }
    if (rank[a] != usedUp && rank[b] != usedUp) {
      if (mk.words > cached) {
        int c = mk.tail(head(a), head(b), cached);
        if (c != 0) return mk.reversed ? c > 0 : c < 0;
      }
      if (ord.serialTies) {
        std::uint32_t sa = load32(head(a)), sb = load32(head(b));
        if (sa != sb) return sa < sb;
      }
    }
    return rank[a] < rank[b];
  };
  // The second word is the same (0) for every leaf when only one is kept.
  auto nodeFor = [&](std::uint32_t r) { return Node{keys[cached * r], cached > 1 ? keys[cached * r + 1] : 0, r}; };
  auto beats = [&](std::uint32_t a, std::uint32_t b) {
    std::uint64_t ka = keys[cached * a], kb = keys[cached * b];
    if (ka == kb) return tie(a, b, 1);
    return ka < kb;
  };
  {
    // Build: winners bottom-up, the loser of each match kept in its node.
    std::unique_ptr<std::uint32_t[]> win(new (std::nothrow) std::uint32_t[2 * leaves]);
    if (!win) return failWith(ErrorCode::OutOfMemory);
    for (std::size_t i = 0; i < leaves; ++i) win[leaves + i] = static_cast<std::uint32_t>(i);
    for (std::size_t i = leaves - 1; i >= 1; --i) {
      std::uint32_t a = win[2 * i], b = win[2 * i + 1];
      bool aw = beats(a, b);
      win[i] = aw ? a : b;
      std::uint32_t loser = aw ? b : a;
      tree[i] = nodeFor(loser);
    }
    tree[0] = nodeFor(win[1]);
  }

  while (live > 1) {
    std::uint32_t r = tree[0].run;
    KIRO_TRY(out.put(head(r), sz));
    if (++taken[r] == runs[r].count) {
      setUsedUp(r);
      --live;
    } else {
      setKey(r);
      // The run's next record is wanted when the run wins again; fetched
      // now, it waits in the cache instead of stalling that pass.
      if (taken[r] + 1 < runs[r].count) {
        const std::byte* next = head(r) + sz;
        __builtin_prefetch(next);
        __builtin_prefetch(next + 64);
      }
    }
    Node cand = nodeFor(r);
    for (std::size_t node = (leaves + r) / 2; node >= 1; node /= 2) {
      const Node other = tree[node];
      // Decided by the two words as a rule, without a branch to guess;
      // only equal words look further.
      const bool eq0 = other.key == cand.key, eq1 = other.key2 == cand.key2;
      bool w = (other.key < cand.key) | (eq0 & (other.key2 < cand.key2));
      if (eq0 & eq1) [[unlikely]]
        w = tie(other.run, cand.run, 2);
      const std::uint64_t m = 0 - static_cast<std::uint64_t>(w);
      const Node loser{(cand.key & m) | (other.key & ~m), (cand.key2 & m) | (other.key2 & ~m),
                       static_cast<std::uint32_t>((cand.run & m) | (other.run & ~m))};
      cand = Node{(other.key & m) | (cand.key & ~m), (other.key2 & m) | (cand.key2 & ~m),
                  static_cast<std::uint32_t>((other.run & m) | (cand.run & ~m))};
      tree[node] = loser;
    }
    tree[0] = cand;
  }
  if (live == 1) {
    // The last run left goes out whole, in one write.
    std::uint32_t r = tree[0].run;
    KIRO_TRY(out.putAll(head(r), static_cast<std::size_t>(runs[r].count - taken[r]) * sz));
  } else {
    KIRO_TRY(out.flush());
  }

  // Every record is in the file now; the blocks get it back, one read a
  // block, each block receiving as many records as it held.
  bool readBack = static_cast<bool>(seekFile(file.fd, 0));
  std::size_t at = 0;
  for (const SortRun& r : runs) {
    if (!readBack) break;
    std::size_t bytes = static_cast<std::size_t>(r.count) * sz;
    auto got = readFile(file.fd, r.first, bytes);
    readBack = got && *got == bytes;  // a short file fails as a read would
    at += bytes;
  }
  if (!readBack) {
    at = 0;
    for (const SortRun& r : runs) {
      std::size_t bytes = static_cast<std::size_t>(r.count) * sz;
      std::memcpy(r.first, copy.data + at, bytes);
      at += bytes;
    }
  }
  return ok();
}

Status sortRecords(std::span<std::byte* const> blocks, std::uint32_t recordsPerBlock, std::uint32_t count,
                   const SortKey& key) {
  if (count == 0 || recordsPerBlock == 0) return ok();
  std::size_t used = (static_cast<std::size_t>(count) + recordsPerBlock - 1) / recordsPerBlock;
  if (used > blocks.size()) return failWith(ErrorCode::BadInput);
  std::unique_ptr<SortRun[]> runs(new (std::nothrow) SortRun[used]);
  if (!runs) return failWith(ErrorCode::OutOfMemory);
  for (std::size_t b = 0; b < used; ++b) {
    std::uint32_t start = static_cast<std::uint32_t>(b * recordsPerBlock);
    std::uint32_t inBlock = count - start < recordsPerBlock ? count - start : recordsPerBlock;
    runs[b] = SortRun{blocks[b], inBlock};
    sortBlock(blocks[b], inBlock, key);
  }
  if (used == 1) return ok();
  return mergeRuns(std::span<const SortRun>(runs.get(), used), key, sortWorkFilePath());
}

Status sortRecords(TitleStore& store, std::uint32_t count, const SortKey& key) {
  if (count > store.fullCount()) count = store.fullCount();
  std::size_t used = (static_cast<std::size_t>(count) + TitleStore::recordsPerBlock - 1) / TitleStore::recordsPerBlock;
  std::unique_ptr<std::byte*[]> blocks(new (std::nothrow) std::byte*[used ? used : 1]);
  if (!blocks) return failWith(ErrorCode::OutOfMemory);
  for (std::size_t b = 0; b < used; ++b) blocks[b] = reinterpret_cast<std::byte*>(store.blockRecords(b));
  return sortRecords(std::span<std::byte* const>(blocks.get(), used), TitleStore::recordsPerBlock, count, key);
}

Status restoreOrder(TitleStore& store, int request) {
  sortOrder() = SortOrderAscending;
  SortKey key = titleSortKey(5, SortDirection::Ascending);
  if (request == 1) {
    key.keyOffset = offsetof(TitleRecord, scopeMark);
    key.keyLength = 1;
    key.comparison = SortComparison::BytesInLogOrder;
  }
  return sortRecords(store, store.recordCount(), key);
}

Status restoreOrder(int request) { return restoreOrder(titleStore(), request); }

}  // namespace kiro
