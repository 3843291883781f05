#include "sort/title_sort.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "logindex/log_scanner.h"
#include "platform/dos/file_io.h"
#include "sort/sort_work_dir.h"
#include "sort/worker_team.h"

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

// ---- Sorting records spread over several blocks.
//
// The result is the order a merge of the sorted blocks gives: by key, equal
// keys by block (earlier block first ascending, later block first
// descending) and within a block by serial; for the narrowing's restore by
// key, then serial. That order is worked out on compact items, in
// parallel, without moving a record; it is written to the work file, and
// only then are the records moved, each once, into their places. A work
// file that cannot be made or written (or no memory for the items) leaves
// each block sorted by itself instead, as a merge that fails half-way does.

// Where record i of a sort stands: block i / perBlock, slot i % perBlock.
// PerBlock and Size are the title store's when known at compile time (the
// division becomes a multiplication), else 0 and taken at run time.
template <std::uint32_t PerBlock, std::size_t Size>
struct Blocks {
  std::byte* const* first;
  std::uint32_t perBlockAtRunTime;
  std::size_t sizeAtRunTime;
  std::uint32_t perBlock() const { return PerBlock != 0 ? PerBlock : perBlockAtRunTime; }
  std::size_t size() const { return Size != 0 ? Size : sizeAtRunTime; }
  std::byte* at(std::uint32_t i) const {
    return first[i / perBlock()] + static_cast<std::size_t>(i % perBlock()) * size();
  }
};

// Working memory straight from the system, so that it goes back as soon as
// the sort ends instead of staying in the heap. Pages are touched only as
// they are used; large ones where the system offers them, for fewer faults.
template <class T>
class SystemArray {
 public:
  explicit SystemArray(std::size_t n) : bytes_(n * sizeof(T)) {
    if (bytes_ == 0) bytes_ = sizeof(T);
    void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    ::madvise(p, bytes_, MADV_HUGEPAGE);  // a hint: refusing it changes nothing
    data_ = static_cast<T*>(p);
  }
  ~SystemArray() { reset(); }
  SystemArray(const SystemArray&) = delete;
  SystemArray& operator=(const SystemArray&) = delete;
  void reset() {
    if (data_) ::munmap(data_, bytes_);
    data_ = nullptr;
  }
  T* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  std::size_t bytes_;
  T* data_ = nullptr;
};

// One record in the ordering: where it stands, and the word of its key at
// the level the ordering has reached, turned round when descending so that
// smaller always goes first. Level l < keyWords is the key's word l; for
// the restore one more level holds the serial.
struct [[gnu::packed]] OrderItem {
  std::uint64_t word;
  std::uint32_t index;
};

// A part of the ordering: `count` items from `begin` in one of the two
// arrays, equal in every byte before `byte` of level `level`.
struct OrderTask {
  std::uint32_t begin;
  std::uint32_t count;
  std::uint32_t level;
  std::uint32_t byte;
  bool inSpare;  // in the spare array rather than the items
  bool reload;   // the items still hold the word of the level before
};

// Parts of the ordering waiting for a worker, with fixed room: a part that
// finds no room is ordered by the worker that split it off.
class TaskPool {
 public:
  bool push(const OrderTask& t) {
    std::lock_guard<std::mutex> lock(m_);
    if (count_ == room) return false;
    tasks_[count_++] = t;
    ++active_;
    cv_.notify_one();
    return true;
  }
  // The next task; false once every task has been finished.
  bool pop(OrderTask& t) {
    std::unique_lock<std::mutex> lock(m_);
    while (count_ == 0) {
      if (active_ == 0) return false;
      cv_.wait(lock);
    }
    t = tasks_[--count_];
    return true;
  }
  void finished() {
    std::lock_guard<std::mutex> lock(m_);
    if (--active_ == 0) cv_.notify_all();
  }

 private:
  static constexpr std::size_t room = 1024;
  std::mutex m_;
  std::condition_variable cv_;
  OrderTask tasks_[room];
  std::size_t count_ = 0;
  std::size_t active_ = 0;  // tasks pushed and not yet finished
};

// Parts of at most this many items are finished by insertion; parts of at
// least taskCutoff are offered to the other workers.
constexpr std::uint32_t insertionCutoff = 24;
constexpr std::uint32_t taskCutoff = 16384;

// The ordering: a stable radix sort of the items, most significant byte
// first, on the key word each item holds; a part whose words are all equal
// goes on with the next word of each key, fetched from the records. Equal
// keys keep the order the items were laid out in, which is the merge's tie
// order. Each part, once in order, writes its places of order[].
template <class B>
struct RadixOrder {
  B blocks;
  KeyView key;  // the key as the merge compares it
  std::uint64_t flip;
  std::uint32_t keyWords;
  std::uint32_t levels;  // keyWords, and one more for the restore's serial
  OrderItem* items;
  OrderItem* spare;
  std::uint32_t* order;
  TaskPool pool;

  std::uint64_t levelWord(std::uint32_t index, std::uint32_t level) const {
    const std::byte* rec = blocks.at(index);
    if (level >= keyWords) return load32(rec);
    return key.word(rec, level) ^ flip;
  }

  // Gives each item its word of `level`, fetching the records a few items
  // ahead so that the loads wait less on memory.
  void reload(OrderItem* a, std::uint32_t n, std::uint32_t level) const {
    constexpr std::uint32_t ahead = 16;
    const std::size_t at = level < keyWords ? key.offset + 8 * level : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (i + ahead < n) __builtin_prefetch(blocks.at(a[i + ahead].index) + at);
      a[i].word = levelWord(a[i].index, level);
    }
  }

  // x before y: both hold their word of `level` and agree on all before it.
  bool less(const OrderItem& x, const OrderItem& y, std::uint32_t level) const {
    if (x.word != y.word) return x.word < y.word;
    for (std::uint32_t l = level + 1; l < levels; ++l) {
      const std::uint64_t wx = levelWord(x.index, l), wy = levelWord(y.index, l);
      if (wx != wy) return wx < wy;
    }
    return false;
  }

  void finish(const OrderItem* a, std::uint32_t begin, std::uint32_t n) const {
    for (std::uint32_t i = 0; i < n; ++i) order[begin + i] = a[i].index;
  }

  void sortPart(OrderTask t) {
    OrderItem* a = (t.inSpare ? spare : items) + t.begin;
    std::uint32_t n = t.count;
    if (t.level >= levels) {  // a key of no bytes: all equal
      finish(a, t.begin, n);
      return;
    }
    if (t.reload) reload(a, n, t.level);
    for (;;) {
      if (n <= insertionCutoff) {
        for (std::uint32_t i = 1; i < n; ++i) {
          const OrderItem v = a[i];
          std::uint32_t j = i;
          for (; j > 0 && less(v, a[j - 1], t.level); --j) a[j] = a[j - 1];
          a[j] = v;
        }
        finish(a, t.begin, n);
        return;
      }
      // Bytes that every word of the part shares are skipped at once.
      const std::uint64_t w0 = a[0].word;
      std::uint64_t differ = 0;
      for (std::uint32_t i = 1; i < n; ++i) differ |= a[i].word ^ w0;
      if (differ == 0) {
        if (t.level + 1 >= levels) {
          finish(a, t.begin, n);  // equal keys: in tie order already
          return;
        }
        ++t.level;
        t.byte = 0;
        reload(a, n, t.level);
        continue;
      }
      t.byte = static_cast<std::uint32_t>(__builtin_clzll(differ)) / 8;
      break;
    }

    // One byte distributes the part into the other array, keeping the order
    // of equal bytes.
    const unsigned shift = 56 - 8 * t.byte;
    std::uint32_t counts[256] = {};
    for (std::uint32_t i = 0; i < n; ++i) ++counts[(a[i].word >> shift) & 0xFF];
    std::uint32_t starts[256];
    std::uint32_t sum = 0;
    for (unsigned d = 0; d < 256; ++d) {
      starts[d] = sum;
      sum += counts[d];
    }
    OrderItem* out = (t.inSpare ? items : spare) + t.begin;
    {
      std::uint32_t at[256];
      std::memcpy(at, starts, sizeof at);
      for (std::uint32_t i = 0; i < n; ++i) out[at[(a[i].word >> shift) & 0xFF]++] = a[i];
    }
    for (unsigned d = 0; d < 256; ++d) {
      const std::uint32_t c = counts[d];
      if (c == 0) continue;
      OrderTask sub{t.begin + starts[d], c, t.level, t.byte + 1, !t.inSpare, false};
      if (c == 1) {
        order[sub.begin] = out[starts[d]].index;
        continue;
      }
      if (sub.byte == 8) {
        if (sub.level + 1 >= levels) {
          finish(out + starts[d], sub.begin, c);
          continue;
        }
        ++sub.level;
        sub.byte = 0;
        sub.reload = true;
      }
      if (c < taskCutoff || !pool.push(sub)) sortPart(sub);
    }
  }
};

// Closes and removes the work file on every way out of the sort: it never
// outlives one, whether the sort succeeded or not.
struct WorkFile {
  int fd = -1;
  std::string path;
  ~WorkFile() {
    closeFile(fd);
    if (!path.empty()) deleteFile(path);
  }
};

// Each block sorted by itself, the blocks shared out among the workers.
template <class B>
void sortEachBlock(const B& blocks, std::uint32_t used, std::uint32_t count, const SortKey& key) {
  std::atomic<std::uint32_t> next{0};
  auto job = [&](unsigned) {
    for (std::uint32_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < used;) {
      const std::uint32_t start = b * blocks.perBlock();
      const std::uint32_t in = count - start < blocks.perBlock() ? count - start : blocks.perBlock();
      sortBlock(blocks.first[b], in, key);
    }
  };
  runWorkers(workersFor(used, 4), job);
}

// Moving the records into the order: the record at order[k] goes to k, each
// record moved once. Following the permutation's cycles one after the other
// would wait on memory at every step, so they are cut into paths that
// workers follow side by side: every leaderEvery-th place is a leader, and a
// path runs from a leader along its cycle up to the next leader. The
// leaders' records are put aside first; the last place of each path takes
// the next leader's record from there. A worker walks several paths at
// once, so that their loads overlap. Cycles that hold no leader (only short
// ones, as a rule) are followed afterwards, one by one. A place done is
// marked by order[k] = k.
constexpr std::uint32_t leaderEvery = 64;
constexpr unsigned walksAtOnce = 8;

template <class B>
void followCycle(const B& blocks, std::uint32_t* order, std::uint32_t s, std::byte* saved) {
  const std::size_t sz = blocks.size();
  std::memcpy(saved, blocks.at(s), sz);
  for (std::uint32_t j = s;;) {
    const std::uint32_t from = order[j];
    order[j] = j;
    if (from == s) {
      std::memcpy(blocks.at(j), saved, sz);
      return;
    }
    std::memcpy(blocks.at(j), blocks.at(from), sz);
    j = from;
  }
}

template <class B>
void walkPaths(const B& blocks, std::uint32_t* order, const std::byte* leaders, std::uint32_t firstLeader,
               std::uint32_t endLeader, std::uint32_t count) {
  const std::size_t sz = blocks.size();
  struct Walk {
    std::uint32_t to = 0;    // the place the pending move fills
    std::uint32_t from = 0;  // where its record is
    bool live = false;
  };
  Walk walks[walksAtOnce];
  std::uint32_t nextLeader = firstLeader;
  auto prefetchRecord = [&](std::uint32_t i) {
    const std::byte* p = blocks.at(i);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + sz - 1);
  };
  // Starts a path at the next leader that is not in place already.
  auto start = [&](Walk& w) {
    while (nextLeader < endLeader) {
      const std::uint32_t l = nextLeader++ * leaderEvery;
      if (l >= count || order[l] == l) continue;
      w = Walk{l, order[l], true};
      order[l] = l;
      prefetchRecord(w.from);
      __builtin_prefetch(&order[w.from]);
      return;
    }
    w.live = false;
  };
  unsigned live = 0;
  for (Walk& w : walks) {
    start(w);
    live += w.live;
  }
  while (live > 0) {
    for (Walk& w : walks) {
      if (!w.live) continue;
      if (w.from % leaderEvery == 0) {
        std::memcpy(blocks.at(w.to), leaders + static_cast<std::size_t>(w.from / leaderEvery) * sz, sz);
        start(w);
        live -= !w.live;
        continue;
      }
      std::memcpy(blocks.at(w.to), blocks.at(w.from), sz);
      const std::uint32_t at = w.from;
      w.to = at;
      w.from = order[at];
      order[at] = at;
      prefetchRecord(w.from);
      __builtin_prefetch(&order[w.from]);
    }
  }
}

// `one` has room for a record. Without memory for the leaders' records
// every cycle is followed one by one.
template <class B>
void applyOrder(const B& blocks, std::uint32_t* order, std::uint32_t count, std::byte* one) {
  const std::size_t sz = blocks.size();
  const std::uint32_t leaderCount = (count + leaderEvery - 1) / leaderEvery;
  SystemArray<std::byte> leaders(static_cast<std::size_t>(leaderCount) * sz);
  if (leaders) {
    constexpr std::uint32_t piece = 64;  // leaders a worker takes at a time
    const std::uint32_t pieces = (leaderCount + piece - 1) / piece;
    const unsigned workers = workersFor(pieces, 4);
    std::atomic<std::uint32_t> next{0};
    auto save = [&](unsigned) {
      for (std::uint32_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
        const std::uint32_t end = std::min(leaderCount, (p + 1) * piece);
        for (std::uint32_t l = p * piece; l < end; ++l)
          std::memcpy(leaders.get() + static_cast<std::size_t>(l) * sz, blocks.at(l * leaderEvery), sz);
      }
    };
    runWorkers(workers, save);
    next = 0;
    auto walk = [&](unsigned) {
      for (std::uint32_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < pieces;)
        walkPaths(blocks, order, leaders.get(), p * piece, std::min(leaderCount, (p + 1) * piece), count);
    };
    runWorkers(workers, walk);
  }
  for (std::uint32_t s = 0; s < count; ++s)
    if (order[s] != s) followCycle(blocks, order, s, one);
}

template <class B>
Status sortAcrossBlocks(const B& blocks, std::uint32_t used, std::uint32_t count, const SortKey& key) {
  WorkFile file;
  OpenOptions noLink;
  noLink.noFollow = true;
  auto created = createFile(sortWorkFilePath(), CreateMode::Truncate, 0600, noLink);
  if (!created) {
    sortEachBlock(blocks, used, count, key);
    return Fail{created.error()};
  }
  file.fd = *created;
  file.path = sortWorkFilePath();

  const Ordering ord(key);
  const std::uint32_t perBlock = blocks.perBlock();
  SystemArray<std::uint32_t> order(count);
  std::unique_ptr<std::byte[]> one(new (std::nothrow) std::byte[blocks.size()]);
  if (!order || !one) {
    sortEachBlock(blocks, used, count, key);
    return failWith(ErrorCode::OutOfMemory);
  }
  {
    SystemArray<OrderItem> items(count), spare(count);
    const unsigned builders = workersFor(used, 8);
    std::unique_ptr<std::uint64_t[]> scratch(
        new (std::nothrow) std::uint64_t[static_cast<std::size_t>(builders) * perBlock]);
    std::unique_ptr<RadixOrder<B>> radix(new (std::nothrow) RadixOrder<B>{blocks, ord.mergeKey});
    if (!items || !spare || !scratch || !radix) {
      sortEachBlock(blocks, used, count, key);
      return failWith(ErrorCode::OutOfMemory);
    }
    RadixOrder<B>& r = *radix;
    r.flip = ord.mergeKey.reversed ? ~std::uint64_t{0} : 0;
    r.keyWords = static_cast<std::uint32_t>(ord.mergeKey.numeric ? 1 : ord.mergeKey.words);
    r.levels = r.keyWords + (ord.serialTies ? 1 : 0);
    r.items = items.get();
    r.spare = spare.get();
    r.order = order.get();

    // The items are laid out in the merge's tie order, a block at a time:
    // the blocks in block order (reversed when descending), each block's
    // records by serial. The restore and the log order end in the serial,
    // which no two records share, and need no layout.
    std::atomic<std::uint32_t> next{0};
    auto build = [&](unsigned w) {
      std::uint64_t* bySerial = scratch.get() + static_cast<std::size_t>(w) * perBlock;
      for (std::uint32_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < used;) {
        const std::uint32_t start = b * perBlock;
        const std::uint32_t in = count - start < perBlock ? count - start : perBlock;
        const std::uint32_t place = ord.descending ? count - start - in : start;
        bool inOrder = true;
        std::uint32_t prev = 0;
        for (std::uint32_t k = 0; k < in; ++k) {
          const std::byte* rec = blocks.first[b] + static_cast<std::size_t>(k) * blocks.size();
          const std::uint32_t serial = load32(rec);
          inOrder = inOrder && (k == 0 || serial > prev);
          prev = serial;
          bySerial[k] = static_cast<std::uint64_t>(serial) << 32 | k;
        }
        if (!inOrder && !ord.serialTies && key.comparison != SortComparison::LogPosition) std::sort(bySerial, bySerial + in);
        for (std::uint32_t k = 0; k < in; ++k) {
          const std::uint32_t at = inOrder ? k : static_cast<std::uint32_t>(bySerial[k]);
          const std::uint32_t index = start + at;
          r.items[place + k] = OrderItem{r.levelWord(index, 0), index};
        }
      }
    };
    runWorkers(builders, build);

    const OrderTask all{0, count, 0, 0, false, false};
    if (r.pool.push(all)) {
      auto job = [&](unsigned) {
        OrderTask t;
        while (r.pool.pop(t)) {
          r.sortPart(t);
          r.pool.finished();
        }
      };
      runWorkers(workersFor(count, 32768), job);
    } else {
      r.sortPart(all);  // an empty pool always takes a task; this is for form
    }
  }

  // The order goes to the work file a block's worth at a time before any
  // record moves: host byte order, one 32-bit record number for each place.
  for (std::uint32_t k = 0; k < count; k += perBlock) {
    const std::uint32_t in = count - k < perBlock ? count - k : perBlock;
    Status s = writeAll(file.fd, order.get() + k, static_cast<std::size_t>(in) * 4);
    if (!s) {
      sortEachBlock(blocks, used, count, key);
      return s;
    }
  }
  applyOrder(blocks, order.get(), count, one.get());
  return ok();
}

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

Status sortRecords(std::span<std::byte* const> blocks, std::uint32_t recordsPerBlock, std::uint32_t count,
                   const SortKey& key) {
  if (count == 0 || recordsPerBlock == 0) return ok();
  std::size_t used = (static_cast<std::size_t>(count) + recordsPerBlock - 1) / recordsPerBlock;
  if (used > blocks.size()) return failWith(ErrorCode::BadInput);
  if (used == 1) {
    sortBlock(blocks[0], count, key);
    return ok();
  }
  const auto blockCount = static_cast<std::uint32_t>(used);
  if (recordsPerBlock == TitleStore::recordsPerBlock && key.recordSize == sizeof(TitleRecord))
    return sortAcrossBlocks(Blocks<TitleStore::recordsPerBlock, sizeof(TitleRecord)>{blocks.data(), 0, 0}, blockCount,
                            count, key);
  return sortAcrossBlocks(Blocks<0, 0>{blocks.data(), recordsPerBlock, key.recordSize}, blockCount, count, key);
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
