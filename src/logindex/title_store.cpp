#include "logindex/title_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kiro {

namespace {

// A fresh mapping of spanSize bytes, zero as the system hands it out, or
// null.
std::byte* mapSpan() {
  void* raw = ::mmap(nullptr, TitleStore::spanSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return raw == MAP_FAILED ? nullptr : static_cast<std::byte*>(raw);
}

}  // namespace

std::uint32_t TitleStore::recordsInBlock(std::size_t b) const {
  std::uint64_t start = static_cast<std::uint64_t>(b) * recordsPerBlock;
  if (start >= committed_) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(recordsPerBlock, committed_ - start));
}

// The next block in the chain: the next one of the last span, or the first
// of a new span.
bool TitleStore::addBlock() {
  const std::size_t inSpan = blocks_.size() % blocksPerSpan;
  if (inSpan == 0) {
    std::byte* span = mapSpan();
    if (span == nullptr) return false;
    spans_.push_back(span);
  }
  blocks_.push_back(spans_.back() + inSpan * blockSize);
  return true;
}

Result<TitleRecord*> TitleStore::nextSlot() {
  std::uint32_t block = committed_ / recordsPerBlock;
  if (block == blocks_.size() && !addBlock()) return failWith(ErrorCode::OutOfMemory);
  // An abandoned slot's header offset must not stick to the next record.
  if (!headerOffsets_.empty() && headerOffsets_.back().serial == committed_) headerOffsets_.pop_back();
  TitleRecord* slot = &recordAt(committed_);
  if (slotUsed_) std::memset(static_cast<void*>(slot), 0, recordBytes);
  slotUsed_ = true;
  return slot;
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
  for (std::byte* span : spans_) ::munmap(span, spanSize);
  spans_.clear();
  spans_.shrink_to_fit();
  blocks_.clear();
  blocks_.shrink_to_fit();
  headerOffsets_.clear();
  headerOffsets_.shrink_to_fit();
  committed_ = 0;
  recordCount_ = 0;
  slotUsed_ = false;
}

void TitleStore::swap(TitleStore& o) noexcept {
  blocks_.swap(o.blocks_);
  spans_.swap(o.spans_);
  headerOffsets_.swap(o.headerOffsets_);
  std::swap(committed_, o.committed_);
  std::swap(recordCount_, o.recordCount_);
  std::swap(slotUsed_, o.slotUsed_);
}

}  // namespace kiro
