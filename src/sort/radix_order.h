#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "sort/key_order.h"

// The order of records spread over several blocks, worked out on compact
// items before any record moves: a stable radix sort in parallel parts.
// Not for use outside src/sort.
namespace kiro::sort_engine {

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

}  // namespace kiro::sort_engine
