#include "sort/title_sort.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/dos/file_services.h"

namespace kiro {
namespace {

std::uint32_t load32(const std::byte* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);  // records are little-endian, as the host
  return v;
}

// The ordering of one sort, with the direction folded into the key compare.
// The serial fall-back is never reversed: equal keys stay in creation order
// in both directions.
struct Ordering {
  std::size_t size;
  std::size_t offset;
  std::size_t length;
  bool bytes;
  bool descending;

  explicit Ordering(const SortKey& k)
      : size(k.recordSize),
        offset(k.keyOffset),
        length(k.keyLength),
        bytes(k.comparison == SortComparison::Bytes),
        descending(k.comparison == SortComparison::Bytes && k.direction == SortDirection::Descending) {}

  int key(const std::byte* a, const std::byte* b) const {
    if (bytes) {
      int c = std::memcmp(a + offset, b + offset, length);
      return descending ? -c : c;
    }
    std::uint32_t x = load32(a + offset), y = load32(b + offset);
    return x < y ? -1 : (x > y ? 1 : 0);
  }

  int full(const std::byte* a, const std::byte* b) const {
    if (int c = key(a, b)) return c;
    std::uint32_t x = load32(a), y = load32(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }

  // The merge compares the key alone; the log-position order compares the
  // serials, which follow the log as logOffset does.
  int mergeKey(const std::byte* a, const std::byte* b) const {
    if (bytes) return key(a, b);
    std::uint32_t x = load32(a), y = load32(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};

void swapRecords(std::byte* a, std::byte* b, std::size_t size) {
  if (a == b) return;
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

void quickSort(std::byte* base, std::uint32_t n, const Ordering& ord) {
  const std::size_t sz = ord.size;
  auto at = [&](std::uint32_t i) { return base + static_cast<std::size_t>(i) * sz; };
  while (n > 1) {
    if (n == 2) {
      if (ord.full(at(0), at(1)) > 0) swapRecords(at(0), at(1), sz);
      return;
    }
    // Median of three: first, middle and last put in order...
    std::byte* a = at(0);
    std::byte* m = at(n / 2);
    std::byte* z = at(n - 1);
    if (ord.full(a, m) > 0) swapRecords(a, m, sz);
    if (ord.full(m, z) > 0) {
      swapRecords(m, z, sz);
      if (ord.full(a, m) > 0) swapRecords(a, m, sz);
    }
    if (n == 3) return;
    // ...and the median moved to the front as the pivot.
    swapRecords(a, m, sz);

    // Three groups: equal to the pivot at the front [0, eq), smaller ones
    // after them [eq, lo), greater ones gathered at the end [hi, n).
    std::uint32_t eq = 1, lo = 1, hi = n;
    while (lo < hi) {
      int c = ord.full(at(lo), a);
      if (c < 0) {
        ++lo;
      } else if (c == 0) {
        swapRecords(at(lo), at(eq), sz);
        ++eq;
        ++lo;
      } else {
        --hi;
        swapRecords(at(lo), at(hi), sz);
      }
    }
    // The equal group goes between the smaller and the greater ones.
    std::uint32_t less = lo - eq;
    std::uint32_t moves = eq < less ? eq : less;
    for (std::uint32_t i = 0; i < moves; ++i) swapRecords(at(i), at(lo - moves + i), sz);
    std::uint32_t greater = n - hi;
    // Recurse into the smaller part, go on with the larger one here.
    if (less <= greater) {
      quickSort(base, less, ord);
      base = at(hi);
      n = greater;
    } else {
      quickSort(at(hi), greater, ord);
      n = less;
    }
  }
}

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
  quickSort(records, count, Ordering(key));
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
  std::unique_ptr<std::byte[]> staging(new (std::nothrow) std::byte[total]);
  const std::size_t n = runs.size();
  std::unique_ptr<std::uint32_t[]> heap(new (std::nothrow) std::uint32_t[n]);
  std::unique_ptr<std::uint32_t[]> taken(new (std::nothrow) std::uint32_t[n]);
  if (!staging || !heap || !taken) return failWith(ErrorCode::OutOfMemory);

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
  // True when run a's head goes out before run b's: the smaller key, and
  // between equal keys the earlier run ascending, the later one descending.
  const bool laterFirst = ord.descending;
  auto before = [&](std::uint32_t a, std::uint32_t b) {
    int c = ord.mergeKey(head(a), head(b));
    if (c != 0) return c < 0;
    return laterFirst ? a > b : a < b;
  };

  std::size_t live = 0;
  for (std::uint32_t r = 0; r < n; ++r) {
    taken[r] = 0;
    if (runs[r].count > 0) heap[live++] = r;
  }
  auto siftDown = [&](std::size_t i) {
    for (;;) {
      std::size_t l = 2 * i + 1, best = i;
      if (l < live && before(heap[l], heap[best])) best = l;
      if (l + 1 < live && before(heap[l + 1], heap[best])) best = l + 1;
      if (best == i) return;
      std::swap(heap[i], heap[best]);
      i = best;
    }
  };
  for (std::size_t i = live / 2; i-- > 0;) siftDown(i);

  while (live > 1) {
    std::uint32_t r = heap[0];
    KIRO_TRY(out.put(head(r), sz));
    if (++taken[r] == runs[r].count) heap[0] = heap[--live];
    siftDown(0);
  }
  KIRO_TRY(out.flush());
  if (live == 1) {
    // The last run left goes out whole, in one write.
    std::uint32_t r = heap[0];
    KIRO_TRY(writeAll(file.fd, head(r), static_cast<std::size_t>(runs[r].count - taken[r]) * sz));
  }

  KIRO_TRY(seekFile(file.fd, 0));
  std::size_t at = 0;
  for (const SortRun& r : runs) {
    // One read a block, each block receiving as many records as it held.
    std::size_t bytes = static_cast<std::size_t>(r.count) * sz;
    auto got = readFile(file.fd, staging.get() + at, bytes);
    if (!got) return Fail{got.error()};
    if (*got != bytes) return failWith(ErrorCode::ReadFault);  // the file came back short
    at += bytes;
  }
  at = 0;
  for (const SortRun& r : runs) {
    std::size_t bytes = static_cast<std::size_t>(r.count) * sz;
    std::memcpy(r.first, staging.get() + at, bytes);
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

}  // namespace kiro
