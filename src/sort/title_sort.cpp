#include "sort/title_sort.h"

#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <new>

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
// The first sixteen key bytes are compared as two big-endian numbers before
// the rest goes to memcmp: the same order, without a call for most pairs.
struct KeyView {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t recordSize = 0;
  bool numeric = false;
  bool reversed = false;  // descending: the key order turned round

  KeyView(std::size_t off, std::size_t len, bool num, bool rev, std::size_t size)
      : offset(off), length(len), recordSize(size), numeric(num), reversed(rev) {}

  // Key bytes [8i, 8i + 8) as a big-endian number, zero past the key's end.
  std::uint64_t word(const std::byte* rec, std::size_t i) const {
    if (numeric) return i == 0 ? load32(rec + offset) : 0;
    std::size_t start = 8 * i;
    if (start >= length) return 0;
    std::size_t take = length - start < 8 ? length - start : 8;
    std::uint64_t v = 0;
    if (offset + start + 8 <= recordSize) {
      std::memcpy(&v, rec + offset + start, 8);
    } else {
      std::memcpy(&v, rec + offset + start, take);
    }
    v = __builtin_bswap64(v);
    return take == 8 ? v : v & ~(~std::uint64_t{0} >> (8 * take));
  }

  // Compares the key bytes from byte 8 * from on, a word at a time.
  int tail(const std::byte* a, const std::byte* b, std::size_t from) const {
    if (numeric) return 0;
    for (std::size_t i = from; 8 * i < length; ++i) {
      std::uint64_t x = word(a, i), y = word(b, i);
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
  KeyView blockKey;
  KeyView mergeKey;

  explicit Ordering(const SortKey& k)
      : size(k.recordSize),
        descending(k.comparison == SortComparison::Bytes && k.direction == SortDirection::Descending),
        blockKey(k.keyOffset, k.keyLength, k.comparison == SortComparison::LogPosition, descending, k.recordSize),
        mergeKey(k.comparison == SortComparison::LogPosition ? 0 : k.keyOffset,
                 k.comparison == SortComparison::LogPosition ? 4 : k.keyLength,
                 k.comparison == SortComparison::LogPosition, descending, k.recordSize) {}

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

template <std::size_t Size>
void quickSort(std::byte* base, std::uint32_t n, const Ordering& ord) {
  const std::size_t sz = Size != 0 ? Size : ord.size;
  auto at = [&](std::uint32_t i) { return base + static_cast<std::size_t>(i) * sz; };
  auto swap = [&](std::byte* x, std::byte* y) {
    if (x != y) swapRecords<Size>(x, y, sz);
  };
  while (n > 1) {
    if (n == 2) {
      if (ord.full(at(0), at(1)) > 0) swap(at(0), at(1));
      return;
    }
    // Median of three: first, middle and last put in order...
    std::byte* a = at(0);
    std::byte* m = at(n / 2);
    std::byte* z = at(n - 1);
    if (ord.full(a, m) > 0) swap(a, m);
    if (ord.full(m, z) > 0) {
      swap(m, z);
      if (ord.full(a, m) > 0) swap(a, m);
    }
    if (n == 3) return;
    // ...and the median moved to the front as the pivot.
    swap(a, m);

    // Three groups: records equal to the pivot collected at the front
    // [0, eq), smaller ones after them [eq, i), greater ones gathered at the
    // end [i, n). Scanning from both ends swaps only misplaced pairs.
    std::uint32_t eq = 1, i = 1, j = n - 1;
    for (;;) {
      while (i <= j) {
        int c = ord.full(at(i), a);
        if (c > 0) break;
        if (c == 0) swap(at(eq++), at(i));
        ++i;
      }
      while (i <= j && ord.full(at(j), a) > 0) --j;
      if (i > j) break;
      swap(at(i), at(j));
      --j;
    }
    // The equal group goes between the smaller and the greater ones.
    std::uint32_t less = i - eq;
    std::uint32_t moves = eq < less ? eq : less;
    for (std::uint32_t k = 0; k < moves; ++k) swap(at(k), at(i - moves + k));
    std::uint32_t greater = n - i;
    // Recurse into the smaller part, go on with the larger one here.
    if (less <= greater) {
      quickSort<Size>(base, less, ord);
      base = at(i);
      n = greater;
    } else {
      quickSort<Size>(at(i), greater, ord);
      n = less;
    }
  }
}

// The read-back buffer, straight from the system so that it goes back to
// it as soon as the merge ends.
struct Staging {
  std::byte* data = nullptr;
  std::size_t size = 0;
  explicit Staging(std::size_t n) : size(n) {
    void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    data = static_cast<std::byte*>(p);
  }
  ~Staging() {
    if (data) ::munmap(data, size);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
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

// Output of the merge: records gathered into one buffer and written in
// large pieces, so that the file sees the same bytes as one write a record.
class MergeWriter {
 public:
  explicit MergeWriter(int fd) : fd_(fd) {}
  bool ready() const { return buf_ != nullptr; }
  Status put(const std::byte* rec, std::size_t n) {
    if (used_ + n > capacity) KIRO_TRY(flush());
    std::memcpy(buf_.get() + used_, rec, n);
    used_ += n;
    return ok();
  }
  Status flush() {
    if (used_ == 0) return ok();
    Status s = writeAll(fd_, buf_.get(), used_);
    used_ = 0;
    return s;
  }

 private:
  static constexpr std::size_t capacity = 1 << 18;
  int fd_;
  std::unique_ptr<std::byte[]> buf_{new (std::nothrow) std::byte[capacity]};
  std::size_t used_ = 0;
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
  if (key.recordSize == sizeof(TitleRecord)) {
    quickSort<sizeof(TitleRecord)>(records, count, Ordering(key));
  } else {
    quickSort<0>(records, count, Ordering(key));
  }
}

Status mergeRuns(std::span<const SortRun> runs, const SortKey& key, const std::string& workFile) {
  const Ordering ord(key);
  const std::size_t sz = ord.size;
  std::size_t total = 0;
  for (const SortRun& r : runs) total += static_cast<std::size_t>(r.count) * sz;
  if (runs.size() < 2 || total == 0) return ok();

  // The read-back goes into a buffer of its own and reaches the blocks only
  // once the whole file has been read: a read that fails half-way must not
  // leave some records twice and others lost.
  Staging staging(total);
  const std::size_t n = runs.size();
  std::unique_ptr<std::uint32_t[]> taken(new (std::nothrow) std::uint32_t[n]);
  if (!staging.data || !taken) return failWith(ErrorCode::OutOfMemory);

  WorkFile file;
  OpenOptions noLink;
  noLink.noFollow = true;
  auto created = createFile(workFile, CreateMode::Truncate, 0600, noLink);
  if (!created) return Fail{created.error()};
  file.fd = *created;
  file.path = workFile;
  MergeWriter out(file.fd);
  if (!out.ready()) return failWith(ErrorCode::OutOfMemory);

  auto head = [&](std::uint32_t r) { return runs[r].first + static_cast<std::size_t>(taken[r]) * sz; };
  // A loser tree over the runs: each pass from a leaf to the root costs one
  // comparison a level, whatever the number of runs. Run a's head goes out
  // before run b's on the smaller key, and between equal keys the earlier
  // run first ascending, the later run first descending. Each leaf keeps
  // the first eight key bytes of its head (turned round when descending, so
  // that the smaller value always goes first) and its tie rank; a run that
  // is used up gets the largest value and rank and loses to every other.
  const bool laterFirst = ord.descending;
  std::size_t leaves = 1;
  while (leaves < n) leaves *= 2;
  std::unique_ptr<std::uint32_t[]> tree(new (std::nothrow) std::uint32_t[leaves]);
  constexpr std::size_t cached = 4;  // key words kept at each leaf
  std::unique_ptr<std::uint64_t[]> keys(new (std::nothrow) std::uint64_t[cached * leaves]);
  std::unique_ptr<std::uint32_t[]> rank(new (std::nothrow) std::uint32_t[leaves]);
  if (!tree || !keys || !rank) return failWith(ErrorCode::OutOfMemory);
  const KeyView& mk = ord.mergeKey;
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
  auto tie = [&](std::uint32_t a, std::uint32_t b) {
    for (std::size_t w = 1; w < cached; ++w) {
      std::uint64_t ka = keys[cached * a + w], kb = keys[cached * b + w];
      if (ka != kb) return ka < kb;
    }
    if (rank[a] != usedUp && rank[b] != usedUp) {
      int c = mk.tail(head(a), head(b), cached);
      if (c != 0) return mk.reversed ? c > 0 : c < 0;
    }
    return rank[a] < rank[b];
  };
  auto beats = [&](std::uint32_t a, std::uint32_t b) {
    std::uint64_t ka = keys[cached * a], kb = keys[cached * b];
    if (__builtin_expect(ka == kb, 0)) return tie(a, b);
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
      tree[i] = aw ? b : a;
    }
    tree[0] = win[1];
  }

  while (live > 1) {
    std::uint32_t r = tree[0];
    KIRO_TRY(out.put(head(r), sz));
    if (++taken[r] == runs[r].count) {
      setUsedUp(r);
      --live;
    } else {
      setKey(r);
    }
    std::uint32_t cand = r;
    for (std::size_t node = (leaves + r) / 2; node >= 1; node /= 2) {
      std::uint32_t other = tree[node];
      bool w = beats(other, cand);
      tree[node] = w ? cand : other;
      cand = w ? other : cand;
    }
    tree[0] = cand;
  }
  KIRO_TRY(out.flush());
  if (live == 1) {
    // The last run left goes out whole, in one write.
    std::uint32_t r = tree[0];
    KIRO_TRY(writeAll(file.fd, head(r), static_cast<std::size_t>(runs[r].count - taken[r]) * sz));
  }

  KIRO_TRY(seekFile(file.fd, 0));
  std::size_t at = 0;
  for (const SortRun& r : runs) {
    // One read a block, each block receiving as many records as it held.
    std::size_t bytes = static_cast<std::size_t>(r.count) * sz;
    auto got = readFile(file.fd, staging.data + at, bytes);
    if (!got) return Fail{got.error()};
    if (*got != bytes) return failWith(ErrorCode::ReadFault);  // the file came back short
    at += bytes;
  }
  at = 0;
  for (const SortRun& r : runs) {
    std::size_t bytes = static_cast<std::size_t>(r.count) * sz;
    std::memcpy(r.first, staging.data + at, bytes);
    at += bytes;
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
    key.comparison = SortComparison::Bytes;
  }
  return sortRecords(store, store.recordCount(), key);
}

Status restoreOrder(int request) { return restoreOrder(titleStore(), request); }

}  // namespace kiro
