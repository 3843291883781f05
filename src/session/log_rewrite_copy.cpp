#include "session/log_rewrite_copy.h"

#include <algorithm>
#include <memory>
#include <new>

#include "logindex/line_classifier.h"
#include "logindex/line_reader.h"
#include "logindex/message_lines.h"
#include "logindex/title_store.h"

namespace kiro {

namespace {

// What stays of a dropped message, by its kind and a line's role: the line
// that ends it (the service prompt after it), a notice's profile prompt
// and the blank lines under it (the service's question, not the notice),
// and a software list's prompts and the user's answers to them.
bool keptOfDropped(LineKind kind, LineRole role) {
  if (role == LineRole::End) return true;
  switch (kind) {
    case LineKind::Notice:
      return role == LineRole::Header || role == LineRole::Lead;
    case LineKind::OslList:
      return role == LineRole::PagePrompt || role == LineRole::Answer;
    default:
      return false;
  }
}

// One record as the copy needs it: where its header line stands, its kind,
// and whether its lines go.
struct RecordMark {
  std::uint32_t headerOffset;
  LineKind kind;
  bool drop;
};

// The records ordered by the position of their header lines, whatever order
// a sort or a narrowing left the store in.
class RecordMarks {
 public:
  Status build(const TitleStore& store) {
    count_ = store.fullCount();
    marks_.reset(new (std::nothrow) RecordMark[count_ ? count_ : 1]);
    if (!marks_) return failWith(ErrorCode::OutOfMemory);
    bool ordered = true;
    for (std::uint32_t i = 0; i < count_; ++i) {
      const TitleRecord& r = store.recordAt(i);
      marks_[i] = RecordMark{store.headerOffset(r), r.lineKind(), (r.flags & (FlagCut | FlagDeleted)) != 0};
      if (i > 0 && marks_[i].headerOffset < marks_[i - 1].headerOffset) ordered = false;
    }
    if (!ordered)
      std::sort(marks_.get(), marks_.get() + count_,
                [](const RecordMark& a, const RecordMark& b) { return a.headerOffset < b.headerOffset; });
    return ok();
  }
  std::uint32_t count() const { return count_; }
  const RecordMark& operator[](std::uint32_t i) const { return marks_[i]; }

 private:
  std::unique_ptr<RecordMark[]> marks_;
  std::uint32_t count_ = 0;
};

bool isEndMarkLine(const LineView& l) { return l.length > 0 && l.data[0] == LogReader::endMark; }

// The header line at a record's offset must still be a header of its kind,
// judged with the library-list state the scan had there.
bool headerMatches(const RecordMark& m, const LineView& line) {
  ClassifierState state = ClassifierState::afterHeader(m.kind);
  LineClass c = classifyLine(line.data, line.length, state);
  return c.isHeader && c.kind == m.kind;
}

// The copy. Only the lines of the dropped messages are read one by one
// (the walker must see them, and their header lines must still stand where
// the scan found them); what lies between goes to the sink as ranges of the
// log, unread, so that a rewrite costs little more than a copy of the file.
class DropCopier {
 public:
  DropCopier(LogReader& reader, const RecordMarks& marks, std::uint64_t limit, ByteSink& sink)
      : reader_(reader), marks_(marks), limit_(limit), sink_(sink) {}

  Result<CopyResult> run() {
    // The window still holds a chunk from the scan; the copy must read the
    // file as it is now, so that a header moved since shows. A seek to
    // another chunk than the one held reads the file afresh.
    reader_.seekTo(reader_.windowChunk() == 0 ? LogReader::chunkSize : 0);
    std::uint64_t kept = 0;                // bytes before this offset are handed out or dropped
    std::uint64_t stoppedAt = UINT64_MAX;  // the record header a walk stopped on, checked already
    for (std::uint32_t i = 0; i < marks_.count(); ++i) {
      const RecordMark& m = marks_[i];
      if (m.headerOffset < kept || m.headerOffset >= limit_) return failWith(ErrorCode::Changed);
      if (!m.drop) continue;
      if (m.headerOffset != stoppedAt) {
        Result<bool> stands = headerStands(m);
        if (!stands) return Fail{stands.error()};
        // The last line of the scan, still being written: no record can
        // start behind it, and its lines stay.
        if (!*stands) {
          if (i + 1 < marks_.count()) return failWith(ErrorCode::Changed);
          break;
        }
      }
      KIRO_TRY(keepRange(kept, m.headerOffset));
      ++result_.droppedMessages;
      const std::uint32_t next = i + 1 < marks_.count() ? marks_[i + 1].headerOffset : 0xFFFFFFFFu;
      Result<std::uint64_t> end = dropMessage(i, next, stoppedAt);
      if (!end) return Fail{end.error()};
      kept = *end;
    }
    // Nothing after the last dropped message goes: the rest of the file is
    // the tail.
    result_.tailOffset = kept;
    return result_;
  }

 private:
  Status keepRange(std::uint64_t from, std::uint64_t to) { return from < to ? sink_.keep(from, to) : ok(); }

  // The record's header line must still begin a line (an LF or a 0x1A
  // before it) and be a header of the record's kind. False when that line
  // runs on past the scanned size (the capture program was still writing
  // it).
  Result<bool> headerStands(const RecordMark& m) {
    if (m.headerOffset > 0) {
      reader_.seekTo(m.headerOffset - 1);
      LineView before;
      if (reader_.readLineView(before) != ReadStatus::Line || before.length != 1 ||
          (before.data[0] != '\n' && before.data[0] != LogReader::endMark))
        return failWith(ErrorCode::Changed);
    } else {
      reader_.seekTo(0);
    }
    LineView line;
    if (reader_.readLineView(line) != ReadStatus::Line || isEndMarkLine(line)) return failWith(ErrorCode::Changed);
    if (m.headerOffset + std::uint64_t{line.length} > limit_) return false;
    if (!headerMatches(m, line)) return failWith(ErrorCode::Changed);
    return true;
  }

  // Walks the dropped message from its header and hands the sink what
  // stays of it. `next` is the next record's header offset: the walk stops
  // there, and that header is checked at once (stoppedAt). Returns the
  // offset where the bytes after the message begin.
  Result<std::uint64_t> dropMessage(std::uint32_t i, std::uint32_t next, std::uint64_t& stoppedAt) {
    const RecordMark& m = marks_[i];
    stoppedAt = UINT64_MAX;
    MessageLines walk(reader_, m.kind, m.headerOffset, MessageLines::From::Header, WalkBounds{next, limit_});
    MessageLine l;
    std::uint64_t at = m.headerOffset;
    while (walk.next(l)) {
      if (l.offset != at) return failWith(ErrorCode::Io);
      const std::uint64_t lineEnd = at + l.line.length;
      // A record's header inside a line: the log is no longer what was scanned.
      if (next > at && next < lineEnd) return failWith(ErrorCode::Changed);
      if (l.role == LineRole::NextHeader) {
        if (l.offset == next) {
          if (!headerMatches(marks_[i + 1], l.line)) return failWith(ErrorCode::Changed);
          stoppedAt = next;
        }
        return at;
      }
      // A run of 0x1A bytes belongs to no message: it stays, and so does
      // everything after it up to the next record.
      if (l.role == LineRole::EndMark) return at;
      if (keptOfDropped(m.kind, l.role)) {
        KIRO_TRY(sink_.keep(at, lineEnd));
      } else {
        result_.droppedBytes += l.line.length;
      }
      at = lineEnd;
      if (l.role == LineRole::End) return at;
    }
    if (walk.end() == WalkEnd::OutOfMemory) return failWith(ErrorCode::OutOfMemory);
    // The end of the log (its end mark) or the scanned size: the rest of
    // the file goes over unchanged.
    return at;
  }

  LogReader& reader_;
  const RecordMarks& marks_;
  std::uint64_t limit_;
  ByteSink& sink_;
  CopyResult result_;
};

}  // namespace

Result<CopyResult> copyWithoutDropped(LogReader& reader, const TitleStore& store, std::uint64_t scannedSize,
                                      ByteSink& sink) {
  RecordMarks marks;
  KIRO_TRY(marks.build(store));
  DropCopier copier(reader, marks, scannedSize, sink);
  return copier.run();
}

}  // namespace kiro
