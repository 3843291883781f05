#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "logindex/title_record.h"

namespace kiro {

// Takes the records of a store that streams them (TitleStore::streamTo).
// The records are written straight into room the sink lends, so that
// handing them over copies nothing.
class TitleSink {
 public:
  virtual ~TitleSink() = default;
  // Zero-filled room for `capacity` records (at least one), lent until the
  // next take. Fails when none can be had; the scan ends with that.
  virtual Result<TitleRecord*> room(std::uint32_t& capacity) = 0;
  // The first `count` records of the room lent last (at least one) are
  // committed, in log order; the room is the sink's again, and any of its
  // records may have been written. A failure ends the scan with it.
  virtual Status take(std::uint32_t count) = 0;
};

// The message index: records in a chain of 65536-byte blocks, 555 records
// back to back from offset 0 of each (65490 bytes), the rest of a block
// unused. Record i lives in block i / 555 at offset (i mod 555) * 118. The
// store owns its blocks from the scan until freeStore; commands only flag
// records, sorting and narrowing permute them in place.
//
// The blocks are carved from spans of 32 blocks (2 MiB) mapped fresh from
// the system, which hands them out zeroed: a record's slot is not cleared
// again before it is filled. While a large store is being appended to, the
// pages of the next span are taken on a helper thread, ahead of the
// records written into them.
class TitleStore {
 public:
  static constexpr std::size_t blockSize = 65536;
  static constexpr std::uint32_t recordsPerBlock = 555;
  static constexpr std::size_t recordBytes = sizeof(TitleRecord);
  static constexpr std::size_t blockFill = recordsPerBlock * recordBytes;  // 65490
  static constexpr std::size_t blocksPerSpan = 32;
  static constexpr std::size_t spanSize = blocksPerSpan * blockSize;  // 2 MiB

  TitleStore();
  TitleStore(const TitleStore&) = delete;
  TitleStore& operator=(const TitleStore&) = delete;
  TitleStore(TitleStore&& o) noexcept;
  TitleStore& operator=(TitleStore&& o) noexcept;
  ~TitleStore();

  // True while a store exists (between a successful scan and freeStore).
  bool exists() const { return !blocks_.empty() && committed_ > 0; }

  // Records the list shows: the full count, or the narrowed count.
  std::uint32_t recordCount() const { return recordCount_; }
  // Records the scan committed.
  std::uint32_t fullCount() const { return committed_; }
  // Narrowing shows the first `n` records (n <= fullCount()); Normal and the
  // rewrite put fullCount() back.
  void setRecordCount(std::uint32_t n) { recordCount_ = n; }

  // The record with index i; i < fullCount(), unchecked.
  TitleRecord& recordAt(std::uint32_t i) {
    return *reinterpret_cast<TitleRecord*>(blocks_[i / recordsPerBlock] + (i % recordsPerBlock) * recordBytes);
  }
  const TitleRecord& recordAt(std::uint32_t i) const {
    return *reinterpret_cast<const TitleRecord*>(blocks_[i / recordsPerBlock] + (i % recordsPerBlock) * recordBytes);
  }

  // The blocks in chain order, for walkers that work a block at a time
  // (the sort). Block b holds recordsInBlock(b) records.
  std::size_t blockCount() const { return blocks_.size(); }
  TitleRecord* blockRecords(std::size_t b) { return reinterpret_cast<TitleRecord*>(blocks_[b]); }
  std::uint32_t recordsInBlock(std::size_t b) const;

  // Scanner side. The slot for the next record, zero-filled; a new block is
  // chained when the last one is full. OutOfMemory when no block can be had;
  // when streaming, the sink's failure to lend or take room. A fresh slot is zero already; only a slot handed out before and not
  // committed is cleared again.
  Result<TitleRecord*> nextSlot();
  // Makes the slot from nextSlot part of the store. A slot never committed
  // is reused by the next nextSlot.
  void commit() {
    ++committed_;
    recordCount_ = committed_;
    slotUsed_ = false;
    fill_ += recordBytes;
    --fillLeft_;
  }
  // The scanner is done appending: the helper thread ends, and a span
  // taken ahead and not used is given back. Appending may start again.
  void endAppending();
  // The scanner expects about `count` records (a guess from the log's
  // size): more than one span's worth has the helper fill the spans from
  // the first one on. Until freeStore.
  void expectRecords(std::uint64_t count);

  // The offset of the header line that started record `serial`: the
  // record's logOffset except for OslList and Notice, whose first line lies
  // past their header. Set by the scanner for those two kinds.
  void setHeaderOffset(std::uint32_t serial, std::uint32_t offset);
  std::uint32_t headerOffset(const TitleRecord& r) const;

  // From now until freeStore, the records are handed to `sink` instead of
  // kept: the store fills the room the sink lends and hands it over when it
  // is full, so that a pass over every record of a log (its title output)
  // needs no index of the whole log. The store then holds no blocks
  // (recordAt reaches nothing) and keeps no header offsets. Call before
  // the first nextSlot.
  void streamTo(TitleSink* sink) { sink_ = sink; }
  // Hands the sink the records committed and not handed over yet; no-op
  // for a store that keeps its records. Fails as the sink does.
  Status handOverRest();

  // Gives every block back; the store no longer exists.
  void freeStore();

 private:
  struct HeaderOffset {
    std::uint32_t serial;
    std::uint32_t offset;
  };
  class SpanFiller;

  bool addBlock();
  void swap(TitleStore& o) noexcept;

  std::vector<std::byte*> blocks_;           // into spans_, in chain order
  std::vector<std::byte*> spans_;            // spanSize bytes each, mapped by addBlock
  std::byte* ahead_ = nullptr;               // the next span, mapped and being filled, or null
  std::unique_ptr<SpanFiller> filler_;       // made for the second span
  std::vector<HeaderOffset> headerOffsets_;  // ascending serial
  std::uint32_t committed_ = 0;
  std::uint32_t recordCount_ = 0;
  bool slotUsed_ = false;  // the slot at committed_ was handed out and may hold bytes
  std::byte* fill_ = nullptr;   // the slot at committed_, while fillLeft_ > 0
  std::uint32_t fillLeft_ = 0;  // slots from fill_ to the end of its block
  bool fillFromFirstSpan_ = false;
  TitleSink* sink_ = nullptr;   // streaming to it, or keeping the records
  std::uint32_t handed_ = 0;    // records handed to sink_ so far
};

}  // namespace kiro
