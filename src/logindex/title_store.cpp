#include "logindex/title_store.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "base/quiet_thread.h"

namespace kiro {

// Takes the pages of a span on a thread of its own before the scanner
// writes records into them. A fresh page costs a fault, the kernel's
// accounting and its zeroing, some microseconds, and an index of hundreds
// of MB has tens of thousands of them: on the scanner's own thread that
// is a fifth of a large scan. The kernel takes the pages
// (MADV_POPULATE_WRITE): the thread never reads or writes the span, so
// the records written there meanwhile are never at risk, and a page the
// scanner reaches first is simply taken by its own fault. Where the
// kernel cannot, or no thread can be had, nothing is filled ahead.
class TitleStore::SpanFiller {
 public:
  SpanFiller() = default;
  SpanFiller(const SpanFiller&) = delete;
  SpanFiller& operator=(const SpanFiller&) = delete;
  ~SpanFiller() { stop(); }

  // Hands `span` to the thread, started on first use. The thread takes
  // the spans in the order handed; one handed while two wait drops the
  // older of them, which the scanner then fills itself.
  void fill(std::byte* span) {
#if defined(MADV_POPULATE_WRITE)
    std::unique_lock lock(mutex_);
    if (unable_ || (!running_ && !start())) return;
    if (pending_[1] != nullptr) pending_[0] = pending_[1];
    pending_[pending_[0] == nullptr ? 0 : 1] = span;
    lock.unlock();
    wake_.notify_one();
#else
    (void)span;
#endif
  }

  // Ends the thread once it has finished the span it is filling, if any;
  // the spans may then be unmapped.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (!running_) return;
      stopping_ = true;
    }
    wake_.notify_one();
    pthread_join(thread_, nullptr);
    std::lock_guard lock(mutex_);
    running_ = stopping_ = false;
    pending_[0] = pending_[1] = nullptr;
  }

 private:
  // Called with mutex_ held. The thread takes no signal: they stay with
  // the program's own thread.
  bool start() {
    if (unable_) return false;
    running_ = startQuietThread(thread_, &SpanFiller::run, this);
    unable_ = !running_;
    return running_;
  }

  static void* run(void* self) {
    static_cast<SpanFiller*>(self)->loop();
    return nullptr;
  }

  void loop() {
    for (;;) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return pending_[0] != nullptr || stopping_; });
      if (stopping_) return;
      std::byte* span = std::exchange(pending_[0], std::exchange(pending_[1], nullptr));
      lock.unlock();
#if defined(MADV_POPULATE_WRITE)
      if (::madvise(span, spanSize, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
        // A kernel without it: the scanner takes its pages itself.
        lock.lock();
        unable_ = true;
        return;
      }
#endif
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::byte* pending_[2] = {nullptr, nullptr};  // the spans to fill next, in order
  bool running_ = false;
  bool stopping_ = false;
  bool unable_ = false;  // no thread, or no kernel support: fill nothing
  pthread_t thread_{};
};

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

TitleStore::TitleStore() = default;

TitleStore::TitleStore(TitleStore&& o) noexcept { swap(o); }

TitleStore& TitleStore::operator=(TitleStore&& o) noexcept {
  if (this != &o) {
    freeStore();
    swap(o);
  }
  return *this;
}

TitleStore::~TitleStore() { freeStore(); }

void TitleStore::expectRecords(std::uint64_t count) {
  fillFromFirstSpan_ = count > std::uint64_t{blocksPerSpan} * recordsPerBlock;
}

// The next block in the chain: the next one of the last span, or the first
// of a new span. From the second span on (from the first, for a store
// expected to be large), the span after it is mapped at once and filled
// while this one fills up; the first one of a large store is filled too,
// ahead of the records written into it.
bool TitleStore::addBlock() {
  const std::size_t inSpan = blocks_.size() % blocksPerSpan;
  if (inSpan == 0) {
    std::byte* span = ahead_ != nullptr ? std::exchange(ahead_, nullptr) : mapSpan();
    if (span == nullptr) return false;
    spans_.push_back(span);
    if (spans_.size() >= 2 || fillFromFirstSpan_) {
      if (!filler_) filler_.reset(new (std::nothrow) SpanFiller);
      if (filler_) {
        if (spans_.size() == 1) filler_->fill(span);
        ahead_ = mapSpan();
        if (ahead_ != nullptr) filler_->fill(ahead_);
      }
    }
  }
  blocks_.push_back(spans_.back() + inSpan * blockSize);
  return true;
}

void TitleStore::endAppending() {
  if (filler_) filler_->stop();
  if (ahead_ != nullptr) ::munmap(std::exchange(ahead_, nullptr), spanSize);
}

Status TitleStore::handOverRest() {
  if (sink_ == nullptr || committed_ == handed_) return ok();
  const std::uint32_t count = committed_ - handed_;
  handed_ = committed_;
  fill_ = nullptr;
  fillLeft_ = 0;
  slotUsed_ = false;
  return sink_->take(count);
}

Result<TitleRecord*> TitleStore::nextSlot() {
  if (fillLeft_ == 0 && sink_ != nullptr) {
    // The room lent last is full: every slot of it is committed.
    if (committed_ != handed_) KIRO_TRY(handOverRest());
    std::uint32_t capacity = 0;
    auto room = sink_->room(capacity);
    if (!room) return Fail{room.error()};
    fill_ = reinterpret_cast<std::byte*>(*room);
    fillLeft_ = capacity;
  } else if (fillLeft_ == 0) {
    const std::uint32_t block = committed_ / recordsPerBlock;
    if (block == blocks_.size() && !addBlock()) return failWith(ErrorCode::OutOfMemory);
    fill_ = reinterpret_cast<std::byte*>(&recordAt(committed_));
    fillLeft_ = recordsPerBlock - committed_ % recordsPerBlock;
  }
  // An abandoned slot's header offset must not stick to the next record.
  if (!headerOffsets_.empty() && headerOffsets_.back().serial == committed_) headerOffsets_.pop_back();
  if (slotUsed_) std::memset(fill_, 0, recordBytes);
  slotUsed_ = true;
  return reinterpret_cast<TitleRecord*>(fill_);
}

void TitleStore::setHeaderOffset(std::uint32_t serial, std::uint32_t offset) {
  if (sink_ != nullptr) return;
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
  endAppending();
  filler_.reset();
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
  fill_ = nullptr;
  fillLeft_ = 0;
  fillFromFirstSpan_ = false;
  sink_ = nullptr;
  handed_ = 0;
}

void TitleStore::swap(TitleStore& o) noexcept {
  blocks_.swap(o.blocks_);
  spans_.swap(o.spans_);
  std::swap(ahead_, o.ahead_);
  filler_.swap(o.filler_);
  headerOffsets_.swap(o.headerOffsets_);
  std::swap(committed_, o.committed_);
  std::swap(recordCount_, o.recordCount_);
  std::swap(slotUsed_, o.slotUsed_);
  std::swap(fill_, o.fill_);
  std::swap(fillLeft_, o.fillLeft_);
  std::swap(fillFromFirstSpan_, o.fillFromFirstSpan_);
  std::swap(sink_, o.sink_);
  std::swap(handed_, o.handed_);
}

}  // namespace kiro
