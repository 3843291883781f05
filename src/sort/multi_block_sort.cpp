#include "sort/multi_block_sort.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "logindex/title_store.h"
#include "platform/dos/file_io.h"
#include "sort/block_sort.h"
#include "sort/key_order.h"
#include "sort/radix_order.h"
#include "sort/sort_work_dir.h"
#include "sort/worker_team.h"

namespace kiro {
namespace {

using sort_engine::load32;
using sort_engine::OrderItem;
using sort_engine::Ordering;
using sort_engine::OrderTask;
using sort_engine::RadixOrder;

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

}  // namespace kiro
