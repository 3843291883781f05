#include "session/log_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "config/critical_prompt.h"
#include "config/settings.h"
#include "logindex/line_classifier.h"
#include "logindex/line_patterns.h"
#include "logindex/line_reader.h"
#include "logindex/title_store.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "platform/dos/file_services.h"
#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"

namespace kiro {

namespace {

bool startsWith(const LineView& line, std::string_view text) {
  return line.length >= text.size() && std::memcmp(line.data, text.data(), text.size()) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The service's counter under each screen of a long message: byte 3 '/',
// byte 2 a digit, byte 0 not '#'; bytes 1-2 the page, bytes 5-6 the pages.
bool isPageCounter(const LineView& line) {
  return line.length >= 4 && line.data[3] == '/' && line.data[0] != '#' && isDigit(line.data[2]);
}

// The page number compared with the page count in full (both digits): a
// page of a two-digit count is the last only when both match. A counter too
// short to hold a count is taken as the last page, so that nothing more is
// skipped on its account.
bool isLastPage(const LineView& line) {
  if (line.length < 7) return true;
  return line.data[1] == line.data[5] && line.data[2] == line.data[6];
}

// '#', digits, a space: the shape of a library list entry, which the
// classifier takes as a header only inside a library list.
bool looksLikeNumberEntry(const LineView& line) {
  if (line.length < 3 || line.data[0] != '#') return false;
  std::uint32_t i = 1;
  while (i < line.length && isDigit(line.data[i])) ++i;
  return i > 1 && i < line.length && line.data[i] == ' ';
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

// How a drop ended: read on, hand the current line to the copy loop (a
// header, or a line the drop does not own), or the log's lines are done.
enum class DropEnd : std::uint8_t { ReadOn, Pending, End };

// The copy. Only the lines of the dropped messages are read one by one
// (their rules need them, and their header lines must still stand where
// the scan found them); what lies between goes to the sink as ranges of
// the log, unread, so that a rewrite costs little more than a copy of the
// file. The lines after the last record's header are read too: the scan
// stopped at the first line too long for the reader, so only there can one
// stand, and the rewrite gives up on it as a line-by-line copy would.
class DropCopier {
 public:
  DropCopier(LogReader& reader, const RecordMarks& marks, std::uint64_t limit, ByteSink& sink)
      : reader_(reader), marks_(marks), limit_(limit), sink_(sink) {}

  Result<CopyResult> run() {
    // The window still holds a chunk from the scan; the copy must read the
    // file as it is now, so that a header moved since shows. A seek to
    // another chunk than the one held reads the file afresh.
    reader_.seekTo(reader_.windowChunk() == 0 ? LogReader::chunkSize : 0);
    clearLibraryMode();
    std::uint64_t kept = 0;  // bytes before this offset are handed out or dropped
    std::uint64_t stoppedAt = UINT64_MAX;  // the header line a drop stopped on, still current
    for (std::uint32_t i = 0; i < marks_.count(); ++i) {
      const RecordMark& m = marks_[i];
      if (m.headerOffset < kept || m.headerOffset >= limit_) return failWith(ErrorCode::Changed);
      if (m.headerOffset == stoppedAt) {
        if (!headerMatches(m)) return failWith(ErrorCode::Changed);
        nextMark_ = i + 1;
      } else if (m.drop) {
        Result<bool> read = readHeaderAt(m);
        if (!read) return Fail{read.error()};
        if (!*read) {
          // The last line of the scan, still being written: no record can
          // start behind it.
          if (i + 1 < marks_.count()) return failWith(ErrorCode::Changed);
          break;
        }
      }
      if (!m.drop) continue;
      KIRO_TRY(keepRange(kept, m.headerOffset));
      ++result_.droppedMessages;
      // The classifier's library-list state in a drop is what the scan had
      // after the dropped record's header: set by a library entry, cleared
      // by any other header (readHeaderAt classified it).
      if (m.kind == LineKind::LibraryEntry && !libraryMode())
        (void)classifyLine(patterns::libraryList.data(), static_cast<std::uint32_t>(patterns::libraryList.size()));
      DropEnd e = DropEnd::ReadOn;
      switch (m.kind) {
        case LineKind::Notice: KIRO_TRY(dropNotice(e)); break;
        case LineKind::OslList: KIRO_TRY(dropOslList(e)); break;
        default: KIRO_TRY(dropMessage(e)); break;
      }
      // A line that ended the drop without being its own is the next
      // range's first line.
      kept = e == DropEnd::Pending ? consumed_ - line_.length : consumed_;
      stoppedAt = e == DropEnd::Pending && atRecord_ ? kept : UINT64_MAX;
    }
    // The lines after the last header, up to the end of what the reader
    // hands out (a lone 0x1A, the file's end mark, the scanned size).
    std::uint64_t from = marks_.count() > 0 ? marks_[marks_.count() - 1].headerOffset : 0;
    if (!end_) {
      if (from < kept) from = kept;
      reader_.seekTo(static_cast<std::uint32_t>(from));
      consumed_ = from;
      nextMark_ = marks_.count();
      do KIRO_TRY(next());
      while (!end_);
    }
    KIRO_TRY(keepRange(kept, consumed_));
    result_.tailOffset = consumed_;
    return result_;
  }

 private:
  // Reads the next line. The line-wise pass ends at the end of what the
  // reader hands out, at a lone 0x1A (the reader hands out nothing after
  // it, so the rest of the file goes over unchanged), and at the scanned
  // size (what another program appended since is no message of the store).
  Status next() {
    classified_ = false;
    atRecord_ = false;
    if (end_) return ok();
    if (consumed_ >= limit_) {
      end_ = true;
      return ok();
    }
    ReadStatus s = reader_.readLineView(line_);
    if (s == ReadStatus::LineTooLong) return failWith(ErrorCode::LineTooLong);
    if (s == ReadStatus::EndOfLog || (line_.length == 1 && line_.data[0] == LogReader::endMark)) {
      end_ = true;
      return ok();
    }
    std::uint64_t start = reader_.lineStart();
    if (start != consumed_) return failWith(ErrorCode::Io);
    // A line that runs on past the scanned size was still being written by
    // the capturing program when the scan read it: no rule judges half a
    // line, so it and everything after it go over unchanged.
    if (start + line_.length > limit_) {
      end_ = true;
      pastLimit_ = true;
      return ok();
    }
    consumed_ = start + line_.length;
    if (nextMark_ < marks_.count()) {
      std::uint32_t at = marks_[nextMark_].headerOffset;
      // A header offset inside a line: the log is no longer what was scanned.
      if (at < start) return failWith(ErrorCode::Changed);
      atRecord_ = at == start;
    }
    return ok();
  }

  const LineClass& classify() {
    if (!classified_) {
      class_ = classifyLine(line_.data, line_.length);
      classified_ = true;
    }
    return class_;
  }

  bool isPrompt() const { return isCommandPrompt(line_.data, line_.length); }

  // The header line at a record's offset must still be a header of its
  // kind. A library entry counts by its shape too: lines the scanner read
  // inside a header's rule were never classified by it, so the library-list
  // state may differ here.
  bool headerMatches(const RecordMark& m) {
    const LineClass& c = classify();
    if (c.isHeader && c.kind == m.kind) return true;
    return m.kind == LineKind::LibraryEntry && !c.isHeader && looksLikeNumberEntry(line_);
  }

  // The record's header line, read as the current line: it must still
  // begin a line (an LF before it) and be a header of the record's kind.
  // False when that line runs on past the scanned size (see next): the
  // record's lines then stay.
  Result<bool> readHeaderAt(const RecordMark& m) {
    end_ = false;
    pastLimit_ = false;
    if (m.headerOffset > 0) {
      reader_.seekTo(m.headerOffset - 1);
      LineView before;
      if (reader_.readLineView(before) != ReadStatus::Line || before.length != 1 || before.data[0] != '\n')
        return failWith(ErrorCode::Changed);
    } else {
      reader_.seekTo(0);
    }
    consumed_ = m.headerOffset;
    // The header itself is not a record still to come.
    nextMark_ = static_cast<std::uint32_t>(&m - &marks_[0]) + 1;
    Status s = next();
    if (!s) return s.error().code == ErrorCode::LineTooLong ? failWith(ErrorCode::Changed) : Fail{s.error()};
    if (pastLimit_) return false;
    if (end_ || !headerMatches(m)) return failWith(ErrorCode::Changed);
    return true;
  }

  Status keepRange(std::uint64_t from, std::uint64_t to) { return from < to ? sink_.keep(from, to) : ok(); }
  Status keep() { return sink_.keep(consumed_ - line_.length, consumed_); }
  void drop() { result_.droppedBytes += line_.length; }

  // A line that starts another record, or any header, ends a drop: it goes
  // back to the copy loop, where a header that started no record is text.
  bool endsAtHeader() {
    if (atRecord_) {
      classify();
      return true;
    }
    return classify().isHeader;
  }

  // The notices after the profile prompt: the prompt and the short lines
  // before the first notice line stay; the notice lines go, up to the
  // closing question, which stays. A service prompt or a header ends the
  // drop too, so a notice block cut short swallows nothing after it.
  Status dropNotice(DropEnd& e) {
    KIRO_TRY(keep());
    bool inText = false;
    for (;;) {
      KIRO_TRY(next());
      if (end_) return e = DropEnd::End, ok();
      if (atRecord_) return classify(), e = DropEnd::Pending, ok();
      if (!inText && line_.length < 3) {
        KIRO_TRY(keep());
        continue;
      }
      inText = true;
      if (classify().isHeader) return e = DropEnd::Pending, ok();
      if (startsWith(line_, patterns::showNotices) || isPrompt()) {
        KIRO_TRY(keep());
        return e = DropEnd::ReadOn, ok();
      }
      drop();
    }
  }

  // An OSL page: everything from "ＯＳＬ" to its column heading goes, then
  // the list lines up to the service prompt, which stays. After the prompt
  // the user's short answers stay and further list pages go up to their
  // prompts; any other line is the copy loop's. No part of it runs past a
  // header, nor (after the heading) past a service prompt, so an empty list
  // swallows nothing after it.
  Status dropOslList(DropEnd& e) {
    drop();
    for (;;) {
      KIRO_TRY(next());
      if (end_) return e = DropEnd::End, ok();
      if (endsAtHeader()) return e = DropEnd::Pending, ok();
      drop();
      if (startsWith(line_, patterns::oslHeading)) break;
    }
    // The blank lines after the heading and the first list line.
    for (;;) {
      KIRO_TRY(next());
      if (end_) return e = DropEnd::End, ok();
      if (atRecord_) return classify(), e = DropEnd::Pending, ok();
      if (line_.length >= 3) break;
      drop();
    }
    bool atPrompt = false;
    if (endsAtHeader()) return e = DropEnd::Pending, ok();
    if (isPrompt()) {
      KIRO_TRY(keep());
      atPrompt = true;
    } else {
      drop();
    }
    for (;;) {
      if (!atPrompt) {
        // List lines up to the prompt.
        for (;;) {
          KIRO_TRY(next());
          if (end_) return e = DropEnd::End, ok();
          if (endsAtHeader()) return e = DropEnd::Pending, ok();
          if (isPrompt()) break;
          drop();
        }
        KIRO_TRY(keep());
      }
      // After a prompt: the answer and blank lines stay; a list line of the
      // next page ('.' at byte 4) goes with its page.
      for (;;) {
        KIRO_TRY(next());
        if (end_) return e = DropEnd::End, ok();
        if (atRecord_) return classify(), e = DropEnd::Pending, ok();
        if (line_.length < 3) {
          KIRO_TRY(keep());
          continue;
        }
        if (line_.length > 4 && line_.data[4] == '.' && !classify().isHeader) {
          drop();
          atPrompt = false;
          break;
        }
        return e = DropEnd::Pending, ok();
      }
    }
  }

  // Board messages, library entries and files, product news, mail: the
  // header and every line after it go, with the page counters and the three
  // lines after a counter that is not the last page's (the line under it,
  // the prompt and the answer), up to a service prompt, which stays, or the
  // next header.
  Status dropMessage(DropEnd& e) {
    drop();
    for (;;) {
      KIRO_TRY(next());
      if (end_) return e = DropEnd::End, ok();
      if (atRecord_) return classify(), e = DropEnd::Pending, ok();
      if (isPageCounter(line_)) {
        drop();
        if (isLastPage(line_)) continue;
        for (int i = 0; i < 3; ++i) {
          KIRO_TRY(next());
          if (end_) return e = DropEnd::End, ok();
          if (atRecord_) return classify(), e = DropEnd::Pending, ok();
          drop();
        }
        continue;
      }
      if (classify().isHeader) return e = DropEnd::Pending, ok();
      if (isPrompt()) {
        KIRO_TRY(keep());
        return e = DropEnd::ReadOn, ok();
      }
      drop();
    }
  }

  LogReader& reader_;
  const RecordMarks& marks_;
  std::uint64_t limit_;
  ByteSink& sink_;

  LineView line_;
  LineClass class_;
  bool classified_ = false;
  bool atRecord_ = false;
  bool end_ = false;
  bool pastLimit_ = false;  // the line-wise pass ended at a line running past the scanned size
  std::uint64_t consumed_ = 0;  // end of the last line handed out
  std::uint32_t nextMark_ = 0;
  CopyResult result_;
};

}  // namespace

Result<ScannedLog> recordScannedLog(const std::string& path, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failFromErrno();
  ScannedLog log;
  log.path = path;
  log.size = static_cast<std::uint64_t>(st.st_size);
  log.device = static_cast<std::uint64_t>(st.st_dev);
  log.inode = static_cast<std::uint64_t>(st.st_ino);
  return log;
}

Result<ScannedLog> recordScannedLog(const std::string& path, int fd, const LogReader& reader) {
  auto log = recordScannedLog(path, fd);
  if (!log) return log;
  const std::uint64_t seen = static_cast<std::uint64_t>(reader.lineStart()) + reader.lineLength();
  if (seen < log->size) log->size = seen;
  return log;
}

Result<CopyResult> copyWithoutDropped(LogReader& reader, const TitleStore& store, std::uint64_t scannedSize,
                                      ByteSink& sink) {
  RecordMarks marks;
  KIRO_TRY(marks.build(store));
  DropCopier copier(reader, marks, scannedSize, sink);
  return copier.run();
}

namespace {

// Notice texts, Shift JIS.
constexpr std::string_view progressText =  // 只今、ログファイルを修正中
    "\x91\xFC\x8D\xA1\x81"
    "A\x83\x8D\x83O\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x8F"
    "C\x90\xB3\x92\x86";
constexpr std::string_view diskFullText =  // ディスクの容量不足のため処理を中断します
    "\x83"
    "f\x83"
    "B\x83X\x83N\x82\xCC\x97"
    "e\x97\xCA\x95s\x91\xAB\x82\xCC\x82\xBD\x82\xDF\x8F\x88\x97\x9D\x82\xF0\x92\x86\x92"
    "f\x82\xB5\x82\xDC\x82\xB7";
constexpr std::string_view changedText =  // ログファイルが変更されているため修正しません
    "\x83\x8D\x83O\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x95\xCF\x8DX\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xBD\x82\xDF\x8F"
    "C\x90\xB3\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
constexpr std::string_view tempExistsText =  // KIRO.TMP が既にあるため修正しません
    "KIRO.TMP \x82\xAA\x8A\xF9\x82\xC9\x82\xA0\x82\xE9\x82\xBD\x82\xDF\x8F"
    "C\x90\xB3\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
constexpr std::string_view lineTooLongText =  // 長すぎる行があるため修正しません
    "\x92\xB7\x82\xB7\x82\xAC\x82\xE9\x8Ds\x82\xAA\x82\xA0\x82\xE9\x82\xBD\x82\xDF\x8F"
    "C\x90\xB3\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
constexpr std::string_view failedText =  // ログファイルを修正できませんでした
    "\x83\x8D\x83O\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x8F"
    "C\x90\xB3\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";

std::string_view noticeText(RewriteNotice n) {
  switch (n) {
    case RewriteNotice::DiskFull: return diskFullText;
    case RewriteNotice::Changed: return changedText;
    case RewriteNotice::TempExists: return tempExistsText;
    case RewriteNotice::LineTooLong: return lineTooLongText;
    case RewriteNotice::Failed: break;
  }
  return failedText;
}

class ScreenRewriteUi final : public RewriteUi {
 public:
  void showProgress() override {
    const Settings& s = settings();
    progress_ = textScreen().openWindow(WindowRect{25, 10, 54, 12, s.titleAttr});
    textScreen().putText(11, 27, static_cast<std::uint8_t>(s.accentAttr | 0x02), progressText);
  }
  void closeProgress() override { textScreen().closeWindow(progress_); }
  void failureBeep() override {
    beepUnlessOff();
  }
  void showNotice(RewriteNotice n) override {
    // The disk-full notice stands at column 20 in a window from 18 to 61;
    // the others are centred the same way.
    std::string_view text = noticeText(n);
    int column = n == RewriteNotice::DiskFull ? 20 : static_cast<int>((80 - text.size()) / 2);
    const Settings& s = settings();
    WindowSave w = textScreen().openWindow(WindowRect{static_cast<std::uint8_t>(column - 2), 10,
                                                      static_cast<std::uint8_t>(column + text.size() + 1), 12,
                                                      s.titleAttr});
    textScreen().putText(11, column, s.accentAttr, text);
    readKey();
    textScreen().closeWindow(w);
  }
  bool askRetry() override { return criticalErrorPrompt(11, 20, settings().textAttr) == CriticalAnswer::Retry; }

 private:
  WindowSave progress_;
};

// The sink into KIRO.TMP. Runs of kept lines that follow each other in the
// log are copied from the log file by the kernel (copy_file_range), as cp
// does, rather than through the program's memory; where the file system
// cannot do that, the bytes go through a buffer and plain writes. Every
// copy or write passes the file services' fault seam as a write, and a
// critical error asks whether to try that step again at its own offset.
class TempFileSink final : public ByteSink {
 public:
  TempFileSink(int logFd, int fd, const std::string& path, RewriteUi& ui)
      : logFd_(logFd), fd_(fd), path_(path), ui_(ui) {}

  Status keep(std::uint64_t from, std::uint64_t to) override {
    if (!useCopy_) return copyByReading(from, to);
    if (rangeLength_ > 0 && from == rangeFrom_ + rangeLength_) {
      rangeLength_ += to - from;
    } else {
      KIRO_TRY(flushRange());
      if (!useCopy_) return copyByReading(from, to);
      rangeFrom_ = from;
      rangeLength_ = to - from;
    }
    // Long runs go in steps, so that the disk writes the first steps while
    // the copy reads on.
    if (rangeLength_ >= stepBytes) return flushRange();
    return ok();
  }

  // The log's bytes from `from` to `to` as they stand in the file now.
  Status copyFile(std::uint64_t from, std::uint64_t to) { return from < to ? keep(from, to) : ok(); }

  Status flush() {
    KIRO_TRY(flushRange());
    return flushBuffer();
  }

  bool allocated() const { return buf_ != nullptr; }
  // The user saw the critical-error prompt and chose to abort.
  bool prompted() const { return prompted_; }

 private:
  static constexpr std::size_t capacity = std::size_t{1} << 20;
  static constexpr std::uint64_t stepBytes = std::uint64_t{8} << 20;

  // After a failed step: true when the user asks to try it again.
  bool retryAfter(int err) {
    if (!recordCriticalError(err, true, path_)) return false;
    ui_.failureBeep();
    ui_.closeProgress();
    if (!ui_.askRetry()) {
      prompted_ = true;
      return false;
    }
    ui_.showProgress();
    return true;
  }

  Status copyByReading(std::uint64_t from, std::uint64_t to) {
    KIRO_TRY(flushRange());
    KIRO_TRY(seekFile(logFd_, from));
    while (from < to) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity - fill_, to - from));
      Result<std::size_t> got = readFile(logFd_, buf_.get() + fill_, want);
      if (!got) return Fail{got.error()};
      if (*got == 0) return failWith(ErrorCode::Changed);
      fill_ += *got;
      from += *got;
      if (fill_ == capacity) KIRO_TRY(flushBuffer());
    }
    return ok();
  }

  Status flushBuffer() {
    if (fill_ == 0) return ok();
    KIRO_TRY(writeOut(buf_.get(), fill_));
    fill_ = 0;
    return ok();
  }

  Status writeOut(const char* data, std::size_t n) {
    for (;;) {
      // A retry writes the whole block again where it began.
      KIRO_TRY(seekFile(fd_, written_));
      clearCriticalError();
      Status s = writeAll(fd_, data, n);
      if (s) {
        written_ += n;
        return ok();
      }
      if (criticalError().kind == 0) return s;
      ui_.failureBeep();
      ui_.closeProgress();
      if (!ui_.askRetry()) {
        prompted_ = true;
        return s;
      }
      ui_.showProgress();
    }
  }

  // Copies the pending range of the log into KIRO.TMP at written_. A file
  // system that cannot copy between files turns the sink to plain writes
  // and leaves the range pending.
  Status flushRange() {
    while (rangeLength_ > 0) {
      clearCriticalError();
      long shortBytes = -1;
      int err = takeFault(FaultOp::Write, &shortBytes);
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(rangeLength_, std::uint64_t{1} << 30));
      if (shortBytes == 0) return failWith(ErrorCode::DiskFull);
      if (shortBytes > 0) want = std::min(want, static_cast<std::size_t>(shortBytes));
      ssize_t got = -1;
      if (err == 0) {
        loff_t in = static_cast<loff_t>(rangeFrom_), out = static_cast<loff_t>(written_);
        got = ::copy_file_range(logFd_, &in, fd_, &out, want, 0);
        if (got < 0) err = errno;
      }
      if (got < 0) {
        if (err == EINTR) continue;
        if (!copied_ && (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)) {
          useCopy_ = false;
          std::uint64_t from = rangeFrom_;
          std::uint64_t to = rangeFrom_ + rangeLength_;
          rangeLength_ = 0;
          return copyByReading(from, to);
        }
        if (retryAfter(err)) continue;
        return Fail{Error{errorCodeFromErrno(err, true), err}};
      }
      // Nothing more to copy: the log is shorter than when it was read.
      if (got == 0) return failWith(ErrorCode::Changed);
      copied_ = true;
      // Start writing the copied pages to the disk now; the flush before
      // the rename then has little left to wait for.
      (void)::sync_file_range(fd_, static_cast<off_t>(written_), got, SYNC_FILE_RANGE_WRITE);
      rangeFrom_ += static_cast<std::uint64_t>(got);
      rangeLength_ -= static_cast<std::uint64_t>(got);
      written_ += static_cast<std::uint64_t>(got);
      // A short write of the seam stands for a full disk, as on MS-DOS.
      if (shortBytes >= 0) return failWith(ErrorCode::DiskFull);
    }
    return ok();
  }

  int logFd_;
  int fd_;
  const std::string& path_;
  RewriteUi& ui_;
  std::unique_ptr<char[]> buf_{new (std::nothrow) char[capacity]};
  std::size_t fill_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t rangeFrom_ = 0;
  std::uint64_t rangeLength_ = 0;
  bool useCopy_ = true;
  bool copied_ = false;
  bool prompted_ = false;
};

bool sameFile(const struct stat& st, const ScannedLog& log) {
  return static_cast<std::uint64_t>(st.st_dev) == log.device && static_cast<std::uint64_t>(st.st_ino) == log.inode;
}

// The file the log's path names now, through any symbolic links: the
// rename replaces that file, not a link to it.
Result<std::string> resolveLogPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return failFromErrno();
  std::string out(real);
  std::free(real);
  return out;
}

class Rewriter {
 public:
  Rewriter(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store, RewriteUi& ui)
      : log_(log), logFd_(logFd), reader_(reader), store_(store), ui_(ui) {}

  ~Rewriter() {
    tempFd_ = UniqueFd();
    if (tempMade_) deleteFile(tempPath_);
  }

  Status run() {
    ui_.showProgress();
    Status s = replace();
    if (s) {
      ui_.closeProgress();
      return s;
    }
    // The failure's own prompt (a critical error the user gave up on) has
    // said what happened already.
    if (!shown_) {
      ui_.failureBeep();
      ui_.closeProgress();
      ui_.showNotice(noticeFor(s.error().code));
    }
    return s;
  }

 private:
  static RewriteNotice noticeFor(ErrorCode code) {
    switch (code) {
      case ErrorCode::DiskFull: return RewriteNotice::DiskFull;
      case ErrorCode::Changed: return RewriteNotice::Changed;
      case ErrorCode::Exists: return RewriteNotice::TempExists;
      case ErrorCode::LineTooLong: return RewriteNotice::LineTooLong;
      default: return RewriteNotice::Failed;
    }
  }

  // Runs `op` (a Status-returning call) and, after a critical error, asks
  // whether to run it again.
  template <class Op>
  Status withRetry(Op op) {
    for (;;) {
      clearCriticalError();
      Status s = op();
      if (s || criticalError().kind == 0) return s;
      ui_.failureBeep();
      ui_.closeProgress();
      if (!ui_.askRetry()) {
        shown_ = true;
        return s;
      }
      ui_.showProgress();
    }
  }

  // The log must still be the scanned file, at least as long as scanned.
  Status checkLog(std::uint64_t& size) {
    struct stat st {};
    if (::stat(target_.c_str(), &st) != 0 || !sameFile(st, log_)) return failWith(ErrorCode::Changed);
    if (::fstat(logFd_, &st) != 0 || !sameFile(st, log_)) return failWith(ErrorCode::Changed);
    size = static_cast<std::uint64_t>(st.st_size);
    if (size < log_.size) return failWith(ErrorCode::Changed);
    return ok();
  }

  Status createTemp() {
    Result<int> fd = failWith(ErrorCode::Io);
    Status s = withRetry([&]() -> Status {
      fd = createFile(tempPath_, CreateMode::Exclusive, 0600, OpenOptions{true, false});
      if (!fd) return Fail{fd.error()};
      return ok();
    });
    if (!s) return s;
    tempFd_ = UniqueFd(*fd);
    tempMade_ = true;
    return ok();
  }

  // The log's permission bits, and its owner where this user may give it.
  void takeOwnerAndMode(const struct stat& st) {
    if (::fchown(tempFd_.get(), st.st_uid, st.st_gid) != 0) (void)::fchown(tempFd_.get(), static_cast<uid_t>(-1), st.st_gid);
    (void)::fchmod(tempFd_.get(), st.st_mode & 07777);
  }

  Status replace() {
    Result<std::string> target = resolveLogPath(log_.path);
    if (!target) return failWith(ErrorCode::Changed);
    target_ = *target;
    std::uint64_t size = 0;
    KIRO_TRY(checkLog(size));
    tempPath_ = directoryOf(target_) + "KIRO.TMP";
    KIRO_TRY(createTemp());

    TempFileSink sink(logFd_, tempFd_.get(), tempPath_, ui_);
    if (!sink.allocated()) return failWith(ErrorCode::OutOfMemory);
    Result<CopyResult> copied = copyWithoutDropped(reader_, store_, log_.size, sink);
    if (!copied) {
      shown_ = sink.prompted();
      return Fail{copied.error()};
    }
    // The rest of the file, and whatever the capturing program adds until
    // the copy catches up with it.
    std::uint64_t from = copied->tailOffset;
    for (int round = 0;; ++round) {
      Status s = sink.copyFile(from, size);
      if (s) s = sink.flush();
      if (!s) {
        shown_ = sink.prompted();
        return s;
      }
      from = size;
      if (round == 0) {
        struct stat st {};
        if (::fstat(logFd_, &st) != 0) return failFromErrno();
        takeOwnerAndMode(st);
      }
      // A failed fsync is not retried: the kernel may have dropped the
      // pages it could not write, and a second fsync would call them
      // written.
      KIRO_TRY(syncFile(tempFd_.get()));
      KIRO_TRY(checkLog(size));
      if (size == from) break;
      if (round == 7) return failWith(ErrorCode::Changed);
    }
    tempFd_ = UniqueFd();
    KIRO_TRY(withRetry([&] { return renameFile(tempPath_, target_); }));
    tempMade_ = false;
    // The log is replaced now; a directory that cannot be flushed leaves
    // the rename to the file system's own schedule and changes nothing
    // about the result.
    (void)syncDirectory(directoryOf(target_));
    return ok();
  }

  const ScannedLog& log_;
  int logFd_;
  LogReader& reader_;
  const TitleStore& store_;
  RewriteUi& ui_;
  std::string target_;
  std::string tempPath_;
  UniqueFd tempFd_;
  bool tempMade_ = false;
  bool shown_ = false;
};

}  // namespace

RewriteUi& screenRewriteUi() {
  static ScreenRewriteUi ui;
  return ui;
}

Status rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store, RewriteUi& ui) {
  Rewriter rewriter(log, logFd, reader, store, ui);
  return rewriter.run();
}

Status rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store) {
  return rewriteLog(log, logFd, reader, store, screenRewriteUi());
}

}  // namespace kiro
