#include "msgops/copy_cut.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "base/quiet_thread.h"
#include "config/settings.h"
#include "logindex/line_reader.h"
#include "logindex/message_lines.h"
#include "logindex/title_store.h"
#include "msgops/marks.h"
#include "msgops/msgops_texts.h"
#include "msgops/output_target.h"
#include "platform/dos/file_io.h"
#include "platform/dos/path_names.h"

namespace kiro {

namespace {

constexpr std::string_view lineEnd = "\r\n";
// Read behind a message's bytes for the line that ends it (the next
// header), so that the walk needs no second read to see it.
constexpr std::uint32_t nextLineAllowance = 160;
// How many records ahead the search for marked records fetches flags.
constexpr std::uint32_t prefetchAhead = 64;
// How many written records ahead settling fetches the flags it will change.
constexpr std::uint32_t settleAhead = 16;
// Off only in tests (useCopyReadAhead): the copy reads every message itself.
bool gReadAhead = true;

// Reads the first bytes of the next messages of a copy on a thread of its
// own while the copy walks and writes the ones before, so that the reads
// of the file overlap the rest of the work. The copy hands the messages out
// in order (slot, then ask) and takes them back in order (take); slot
// k % slots holds message k until the copy has taken it. A message the
// thread has not begun to read when the copy wants it is the copy's to
// read itself, so that the copy never waits for more than a read under
// way, and the thread goes on with the next one. The thread touches nothing
// but the slots and the log file (through LogReader::readAhead), takes no
// signal, and has ended when the object is gone.
class ReadAhead {
 public:
  static constexpr std::uint32_t slots = 64;

  struct Slot {
    std::uint32_t index = 0;        // the record's store index
    std::uint32_t offset = 0;       // its first line
    std::uint32_t expectBytes = 0;  // what the walk expects to read, 0 unknown
    std::size_t got = 0;            // bytes read ahead
    std::uint8_t* bytes = nullptr;
    // Message k's state: k * 4 + one of the phases below.
    std::atomic<std::uint32_t> state{0};
  };

  explicit ReadAhead(const LogReader& reader) : reader_(reader) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() {
    if (!running_) return;
    stop_.store(true, std::memory_order_release);
    asked_.fetch_add(1, std::memory_order_release);
    asked_.notify_one();
    pthread_join(thread_, nullptr);
  }

  // False when no memory or no thread can be had: the copy reads itself.
  bool start() {
    buffer_.reset(new (std::nothrow) std::uint8_t[std::size_t{slots} * slotStride]);
    if (!buffer_) return false;
    for (std::uint32_t k = 0; k < slots; ++k) slots_[k].bytes = buffer_.get() + std::size_t{k} * slotStride;
    running_ = startQuietThread(thread_, &ReadAhead::run, this);
    return running_;
  }

  // Hands out message k (k counts up from 0; message k - slots taken
  // back) to be read ahead, once ask(k + 1) is called.
  void offer(std::uint32_t k, std::uint32_t index, std::uint32_t offset, std::uint32_t expectBytes) {
    Slot& s = slots_[k % slots];
    s.index = index;
    s.offset = offset;
    s.expectBytes = expectBytes;
    // A walk that is told no size reads firstReadBytes; a message too long
    // for a slot is read by the copy's walk.
    const std::uint32_t expect = expectBytes > 0 ? expectBytes : LogReader::firstReadBytes;
    const bool fits = LogReader::readAheadBytes(expect) <= slotBytes;
    s.state.store(k * 4 + (fits ? asked : taken), std::memory_order_relaxed);
  }
  const Slot& at(std::uint32_t k) const { return slots_[k % slots]; }
  // Messages before k are handed to the thread.
  void ask(std::uint32_t k) {
    asked_.store(k, std::memory_order_release);
    asked_.notify_one();
  }
  // Message k (asked for already; messages before `handed` are) with its
  // bytes read ahead, or null when the copy is to read it itself. While the
  // thread reads message k, the copy reads the next messages the thread
  // has not begun into their slots, as the thread would.
  const std::uint8_t* take(std::uint32_t k, std::uint32_t handed) {
    Slot& s = slots_[k % slots];
    std::uint32_t state = k * 4 + asked;
    if (s.state.compare_exchange_strong(state, k * 4 + taken, std::memory_order_acquire) || state == k * 4 + taken)
      return nullptr;
    std::uint32_t next = k + 1;
    for (unsigned spins = 0; s.state.load(std::memory_order_acquire) != k * 4 + ready;) {
      if (next < handed) readOne(next++);
      else waitStep(spins);
    }
    return s.bytes;
  }

 private:
  enum : std::uint32_t { asked = 0, reading = 1, ready = 2, taken = 3 };
  // Most messages are a few hundred bytes; the slots lie a little more
  // than a page apart, so that they do not all share the same cache sets.
  static constexpr std::size_t slotBytes = 4096;
  static constexpr std::size_t slotStride = slotBytes + 64;

  static void* run(void* self) {
    static_cast<ReadAhead*>(self)->loop();
    return nullptr;
  }

  void loop() {
    std::uint32_t handed = 0;
    for (std::uint32_t k = 0;; ++k) {
      while (k >= handed) {
        if (stop_.load(std::memory_order_acquire)) return;
        handed = asked_.load(std::memory_order_acquire);
        if (k >= handed) asked_.wait(handed, std::memory_order_acquire);
      }
      if (stop_.load(std::memory_order_acquire)) return;
      readOne(k);
    }
  }

  // Reads message k into its slot unless it is the copy's to read or taken
  // already (by the copy or the thread). Once taken, the slot's fields are
  // message k's until the copy is done with it.
  void readOne(std::uint32_t k) {
    Slot& s = slots_[k % slots];
    std::uint32_t state = k * 4 + asked;
    if (!s.state.compare_exchange_strong(state, k * 4 + reading, std::memory_order_acquire)) return;
    const std::uint32_t expect = s.expectBytes > 0 ? s.expectBytes : LogReader::firstReadBytes;
    s.got = reader_.readAhead(s.offset, expect, s.bytes);
    s.state.store(k * 4 + ready, std::memory_order_release);
  }

  const LogReader& reader_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  Slot slots_[slots];
  std::atomic<std::uint32_t> asked_{0};  // messages handed to the thread
  std::atomic<bool> stop_{false};
  bool running_ = false;
  pthread_t thread_{};
};

// The marked messages into the buffer, keeping count of the records whose
// bytes have all reached the file: a write of the buffer carries every
// record completed before it.
class MarkedWriter {
 public:
  MarkedWriter(LogReader& reader, TitleStore& store, int fd, std::size_t bufferBytes)
      : reader_(reader), store_(store), out_(fd, bufferBytes) {}

  // Every marked record, each store index noted as it is met.
  Status writeAll() {
    const std::uint32_t count = store_.fullCount();
    std::uint32_t left = markedCount();
    // Where to note the indices: settling the records afterwards then
    // touches them alone instead of looking at every record of the store
    // again. Without the memory it looks again.
    found_.reset(new (std::nothrow) std::uint32_t[left ? left : 1]);
    ReadAhead ahead(reader_);
    const bool reading = left > 1 && gReadAhead && ahead.start();
    // Looks for the marked records from index `i` on and hands them to the
    // thread until `slots` are out unwritten.
    std::uint32_t i = 0, asked = 0;
    auto askMore = [&](std::uint32_t written) {
      const std::uint32_t before = asked;
      for (; i < count && left > 0 && asked < written + ReadAhead::slots; ++i) {
        // The flags of records further on are asked for now, so that they
        // arrive while this message is read and written: looking for the
        // marked ones then costs little beside the reads.
        if (i + prefetchAhead < count) __builtin_prefetch(&store_.recordAt(i + prefetchAhead).flags);
        if (!(store_.recordAt(i).flags & FlagMarked)) continue;
        --left;
        ahead.offer(asked++, i, store_.recordAt(i).logOffset, expectedBytes(i));
      }
      if (asked != before) ahead.ask(asked);
    };
    if (reading) {
      for (std::uint32_t k = 0;; ++k) {
        // Handed out a few at a time, so that the thread sees them in
        // batches rather than at every message.
        if (k == asked || asked - k < ReadAhead::slots / 2) askMore(k);
        if (k == asked) break;
        const ReadAhead::Slot& s = ahead.at(k);
        // The seek takes the bytes read ahead; the walk's own seek to the
        // same offset then finds them held.
        if (const std::uint8_t* bytes = ahead.take(k, asked)) reader_.seekTo(s.offset, s.expectBytes, bytes, s.got);
        KIRO_TRY(writeRecord(s.index, s.expectBytes));
      }
    } else {
      for (; i < count && left > 0; ++i) {
        if (i + prefetchAhead < count) __builtin_prefetch(&store_.recordAt(i + prefetchAhead).flags);
        if (!(store_.recordAt(i).flags & FlagMarked)) continue;
        --left;
        KIRO_TRY(writeRecord(i, expectedBytes(i)));
      }
    }
    KIRO_TRY(out_.flush());
    confirmed_ = completed_;
    return ok();
  }

  // Records before this store index are all in the file.
  std::uint32_t confirmed() const { return confirmed_; }
  // The store indices of the marked records met, in store order (null when
  // there was no memory to note them).
  const std::uint32_t* found() const { return found_.get(); }
  std::uint32_t foundCount() const { return foundCount_; }

 private:
  Status add(std::string_view bytes) {
    const std::uint64_t before = out_.written();
    KIRO_TRY(out_.append(bytes));
    if (out_.written() != before) confirmed_ = completed_;
    return ok();
  }

  Status writeRecord(std::uint32_t i, std::uint32_t expectBytes) {
    if (found_) found_[foundCount_++] = i;
    KIRO_TRY(writeMessage(store_.recordAt(i), expectBytes));
    completed_ = i + 1;
    if (out_.pending() == 0) confirmed_ = completed_;
    return ok();
  }

  // About how many bytes the walk of record i reads: up to the next
  // record's line and that line, where the next record in the store is the
  // next one in the log (as after the scan); else 0, unknown.
  std::uint32_t expectedBytes(std::uint32_t i) const {
    if (i + 1 >= store_.fullCount()) return 0;
    const TitleRecord& r = store_.recordAt(i);
    const TitleRecord& next = store_.recordAt(i + 1);
    if (next.serial != r.serial + 1 || next.logOffset <= r.logOffset) return 0;
    const std::uint64_t bytes = std::uint64_t{next.logOffset} - r.logOffset + nextLineAllowance;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, LogReader::chunkSize));
  }

  Status writeMessage(const TitleRecord& r, std::uint32_t expectBytes) {
    WalkBounds bounds;
    bounds.expectBytes = expectBytes;
    MessageLines walk(reader_, r, bounds);
    const bool notice = walk.kind() == LineKind::Notice;
    bool lineOpen = false;  // a notice line written without its CR LF yet
    MessageLine l;
    while (walk.next(l)) {
      if (isTerminator(l.role)) break;
      if (isPaging(l.role) || l.role == LineRole::Lead) continue;
      if (!notice) {
        KIRO_TRY(add(l.line.view()));
        continue;
      }
      // Notice lines end in CR LF whatever the log had; a line the service
      // split at a page prompt goes on where it stopped.
      if (lineOpen && !l.joinsPrevious) KIRO_TRY(add(lineEnd));
      KIRO_TRY(add(l.text()));
      lineOpen = true;
    }
    // A line the reader found no memory for must not leave a silently
    // short copy: it fails as a write does.
    if (walk.end() == WalkEnd::OutOfMemory) return failWith(ErrorCode::OutOfMemory);
    if (lineOpen) KIRO_TRY(add(lineEnd));
    return ok();
  }

  LogReader& reader_;
  TitleStore& store_;
  OutputBuffer out_;
  std::uint32_t completed_ = 0;  // records before this index are in the buffer or the file
  std::uint32_t confirmed_ = 0;  // records before this index are in the file
  std::unique_ptr<std::uint32_t[]> found_;
  std::uint32_t foundCount_ = 0;
};

// The file's bytes on the disk before a Cut counts: the file, and the
// directory entry of a file made for it.
Status syncOutput(const OutputFile& file) {
  KIRO_TRY(syncFile(file.fd.get()));
  if (file.created) KIRO_TRY(syncDirectory(directoryOf(file.path)));
  return ok();
}

// Clears the marks of the marked records before store index `end`, and
// for Cut flags them cut: those `writer` noted, or else every one.
void settle(TitleStore& store, const MarkedWriter& writer, std::uint32_t end, CopyMode mode) {
  auto one = [&](TitleRecord& r) {
    if (!(r.flags & FlagMarked)) return;
    if (mode == CopyMode::Cut) cutRecord(r);
    else unmarkRecord(r);
  };
  if (const std::uint32_t* found = writer.found()) {
    const std::uint32_t n = writer.foundCount();
    for (std::uint32_t k = 0; k < n && found[k] < end; ++k) {
      if (k + settleAhead < n) __builtin_prefetch(&store.recordAt(found[k + settleAhead]).flags, 1);
      one(store.recordAt(found[k]));
    }
    return;
  }
  for (std::uint32_t i = 0; i < end && markedCount() > 0; ++i) one(store.recordAt(i));
}

void runCommand(LogReader& reader, TitleStore& store, const std::string& logPath, CopyMode mode) {
  const bool cut = mode == CopyMode::Cut;
  const char* prompt = cut ? msgops_text::textCutPrompt : msgops_text::textCopyPrompt;
  Result<OutputFile> file = runOutputFileDialog(widgetStyle(), outputFileRequest(prompt, logPath));
  if (!file) return;
  Status s = copyMarkedTo(reader, store, std::move(*file), mode);
  if (s) return;
  const bool noMemory = s.error().code == ErrorCode::OutOfMemory;
  if (cut) showOutputFailure(noMemory ? msgops_text::textCutNoMemory : msgops_text::textCutWriteFailed);
  else showOutputFailure(noMemory ? msgops_text::textNoMemory : msgops_text::textDiskFull);
}

}  // namespace

Status copyMarkedTo(LogReader& reader, TitleStore& store, OutputFile file, CopyMode mode, std::size_t bufferBytes) {
  MarkedWriter writer(reader, store, file.fd.get(), bufferBytes);
  Status s = writer.writeAll();
  if (s && mode == CopyMode::Cut) s = syncOutput(file);
  int fd = file.fd.release();
  Status closed = closeFileChecked(fd);
  if (s && !closed) s = closed;
  if (s) {
    settle(store, writer, store.fullCount(), mode);
    return ok();
  }
  // Only a Copy keeps what reached the file before the failure; a failed
  // close leaves even that unsure.
  if (mode == CopyMode::Copy && closed) settle(store, writer, writer.confirmed(), mode);
  return s;
}

void useCopyReadAhead(bool on) { gReadAhead = on; }

void copyMarked(LogReader& reader, TitleStore& store, const std::string& logPath) {
  runCommand(reader, store, logPath, CopyMode::Copy);
}

void cutMarked(LogReader& reader, TitleStore& store, const std::string& logPath) {
  runCommand(reader, store, logPath, CopyMode::Cut);
}

}  // namespace kiro
