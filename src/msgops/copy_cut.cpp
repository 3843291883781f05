#include "msgops/copy_cut.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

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
    for (std::uint32_t i = 0; i < count && left > 0; ++i) {
      const TitleRecord& r = store_.recordAt(i);
      // The flags of records further on are asked for now, so that they
      // arrive while this message is read and written: looking for the
      // marked ones then costs little beside the reads.
      if (i + prefetchAhead < count) __builtin_prefetch(&store_.recordAt(i + prefetchAhead).flags);
      if (!(r.flags & FlagMarked)) continue;
      --left;
      if (found_) found_[foundCount_++] = i;
      KIRO_TRY(writeMessage(r, expectedBytes(i)));
      completed_ = i + 1;
      if (out_.pending() == 0) confirmed_ = completed_;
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

void copyMarked(LogReader& reader, TitleStore& store, const std::string& logPath) {
  runCommand(reader, store, logPath, CopyMode::Copy);
}

void cutMarked(LogReader& reader, TitleStore& store, const std::string& logPath) {
  runCommand(reader, store, logPath, CopyMode::Cut);
}

}  // namespace kiro
