#include "logindex/title_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kiro {

std::uint32_t TitleStore::recordsInBlock(std::size_t b) const {
  std::uint64_t start = static_cast<std::uint64_t>(b) * recordsPerBlock;
  if (start >= committed_) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(recordsPerBlock, committed_ - start));
}

Result<TitleRecord*> TitleStore::nextSlot() {
  std::uint32_t block = committed_ / recordsPerBlock;
  if (block == blocks_.size()) {
    std::unique_ptr<std::byte[]> fresh(new (std::nothrow) std::byte[blockSize]);
    if (!fresh) return failWith(ErrorCode::OutOfMemory);
    blocks_.push_back(std::move(fresh));
  }
  // An abandoned slot's header offset must not stick to the next record.
  if (!headerOffsets_.empty() && headerOffsets_.back().serial == committed_) headerOffsets_.pop_back();
  TitleRecord* slot = &recordAt(committed_);
  std::memset(static_cast<void*>(slot), 0, recordBytes);
  return slot;
}

void TitleStore::commit() {
  ++committed_;
  recordCount_ = committed_;
}

void TitleStore::setHeaderOffset(std::uint32_t serial, std::uint32_t offset) {
  // The scanner sets them in serial order; keep the table sorted anyway so
  // that the lookup stays right whoever calls.
  auto it = std::lower_bound(headerOffsets_.begin(), headerOffsets_.end(), serial,
                             [](const HeaderOffset& h, std::uint32_t s) { return h.serial < s; });
  if (it != headerOffsets_.end() && it->serial == serial) {
    it->offset = offset;
    return;
  }
  headerOffsets_.insert(it, {serial, offset});
}

std::uint32_t TitleStore::headerOffset(const TitleRecord& r) const {
  // A copy: the record's fields are packed, and lower_bound takes a reference.
  const std::uint32_t serial = r.serial;
  auto it = std::lower_bound(headerOffsets_.begin(), headerOffsets_.end(), serial,
                             [](const HeaderOffset& h, std::uint32_t s) { return h.serial < s; });
  if (it != headerOffsets_.end() && it->serial == serial) return it->offset;
  return r.logOffset;
}

void TitleStore::freeStore() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  headerOffsets_.clear();
  headerOffsets_.shrink_to_fit();
  committed_ = 0;
  recordCount_ = 0;
}

}  // namespace kiro
