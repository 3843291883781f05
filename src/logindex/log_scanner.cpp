#include "logindex/log_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/sjis_text.h"
#include "logindex/line_classifier.h"
#include "logindex/line_patterns.h"

namespace kiro {

namespace {

constexpr std::size_t titleRoom = titleLineSize - 1;  // 77 bytes of text
constexpr std::size_t titleCopyLimit = 61;
constexpr std::size_t boardNameColumns = 11;
constexpr std::size_t commentSearchBytes = 80;

// CR LF alone, or LF alone.
bool isEmptyLine(const LineView& l) { return l.lengthAsCrLf() == 2 && l.text().empty(); }

// How a title copy takes each byte: the bytes that end a line's text, the
// lead bytes of double-byte characters, and the rest.
enum : std::uint8_t { PlainByte = 0, LeadByte = 1, TextEnd = 2 };
constexpr std::array<std::uint8_t, 256> byteClasses = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = isLeadByte(static_cast<std::uint8_t>(b)) ? LeadByte : PlainByte;
  t['\r'] = t['\n'] = t[0x1A] = TextEnd;
  return t;
}();

// Where the line's own text ends, looked for in its first `limit` bytes:
// its first CR or LF. Fixed columns past it read as spaces, so a short line
// never lends the index its line end.
std::uint32_t textEnd(const LineView& l, std::uint32_t limit) {
  std::uint32_t n = std::min(l.length, limit);
  for (std::uint32_t i = 0; i < n; ++i)
    if (l.data[i] == '\r' || l.data[i] == '\n') return i;
  return n;
}

// An 8-byte column (an ID, a date) and its two spaces and NUL; `end` is
// the line's textEnd over at least the column's last byte.
void copyColumn(char* field, const LineView& l, std::uint32_t from, std::uint32_t end) {
  for (std::uint32_t k = 0; k < 8; ++k) field[k] = from + k < end ? l.data[from + k] : ' ';
  field[8] = ' ';
  field[9] = ' ';
  field[10] = '\0';
}

void copyColumn(char* field, const LineView& l, std::uint32_t from) {
  copyColumn(field, l, from, textEnd(l, from + 8));
}

// Builds titleLine from the left. Once a character does not fit the 77
// bytes, nothing more is added.
class TitleBuilder {
 public:
  explicit TitleBuilder(char* out) : out_(out) {}

  void put(std::string_view s) {
    if (full_ || len_ + s.size() > titleRoom) {
      full_ = true;
      return;
    }
    std::memcpy(out_ + len_, s.data(), s.size());
    len_ += s.size();
  }
  void spaces(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) put(" ");
  }

  // A title copy: the line's bytes from `from` up to its CR, LF or end,
  // at most `limit` bytes, whole characters only (a lead byte with nothing
  // behind it is left out). The bytes are measured first and copied once.
  void copyTitle(const LineView& l, std::uint32_t from, std::size_t limit) {
    if (full_) return;
    const auto* p = reinterpret_cast<const std::uint8_t*>(l.data);
    const std::size_t room = titleRoom - len_;
    std::size_t copied = 0;
    for (std::uint32_t i = from; i < l.length;) {
      std::uint8_t c = byteClasses[p[i]];
      if (c == TextEnd) break;
      std::uint32_t step = 1;
      if (c == LeadByte) {
        if (i + 1 >= l.length || byteClasses[p[i + 1]] == TextEnd) break;
        step = 2;
      }
      if (copied + step > limit) break;
      if (copied + step > room) {
        full_ = true;
        break;
      }
      copied += step;
      i += step;
    }
    std::memcpy(out_ + len_, l.data + from, copied);
    len_ += copied;
  }

 private:
  char* out_;
  std::size_t len_ = 0;
  bool full_ = false;
};

// The board name after the pair at `mark`, two bytes at a time, at most
// five pairs; it ends before a CR or LF (even inside a pair), at the end of
// the line, or before a CR or space that follows a pair. Padded to 11.
void putBoardName(TitleBuilder& t, const LineView& l, std::uint32_t mark) {
  char name[boardNameColumns];
  std::size_t n = 0;
  std::uint32_t i = mark + 2;
  for (int pair = 0; pair < 5; ++pair) {
    bool stop = false;
    for (int k = 0; k < 2; ++k) {
      if (i >= l.length || l.data[i] == '\r' || l.data[i] == '\n') {
        stop = true;
        break;
      }
      name[n++] = l.data[i++];
    }
    if (stop || (i < l.length && (l.data[i] == '\r' || l.data[i] == ' '))) break;
  }
  t.put(std::string_view(name, n));
  t.spaces(boardNameColumns - n);
}

// Up to four bytes, right-aligned in four columns, then a space.
void putNumber(TitleBuilder& t, const char* digits, std::size_t n) {
  n = std::min<std::size_t>(n, 4);
  t.spaces(4 - n);
  t.put(std::string_view(digits, n));
  t.put(" ");
}

// True when byte j of the line is the second byte of a double-byte
// character, counting characters from the line's start.
bool isTrailByte(const LineView& l, std::uint32_t j) {
  std::uint32_t k = 0;
  while (k < j) k += (isLeadByte(l.data[k]) && k + 1 < l.length) ? 2 : 1;
  return k > j;
}

// "RE" (letters in either case) in the first 80 bytes of the title line,
// then a number starting within the four bytes after it. Letters are
// upper-cased except the second bytes of double-byte characters, so a
// second byte 'R' still counts and a second byte 'r' does not; an 'E'
// right after an 'R' or 'r' is never a second byte.
void findCommentRef(TitleRecord& r, const LineView& l) {
  std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::size_t>(commentSearchBytes, l.length));
  for (std::uint32_t i = 1; i < limit; ++i) {
    if ((l.data[i] | 0x20) != 'e') continue;
    char before = l.data[i - 1];
    if (before != 'R' && (before != 'r' || isTrailByte(l, i - 1))) continue;
    for (std::uint32_t j = i + 1; j < i + 5 && j < l.length; ++j) {
      if (!isAsciiDigit(l.data[j])) continue;
      std::uint16_t v = 0;
      for (; j < l.length && isAsciiDigit(l.data[j]); ++j)
        v = static_cast<std::uint16_t>(v * 10 + (l.data[j] - '0'));
      r.commentTo = v;
      r.hasCommentRef = 1;
      return;
    }
    return;
  }
}

enum class Outcome { Commit, Abandon, Restart, End };

class Scanner {
 public:
  Scanner(LogReader& reader, TitleStore& store) : reader_(reader), store_(store) {}

  Status run() {
    while (nextCandidate()) {
      LineClass c = classifyLine(line_.data, line_.length, state_);
      while (c) {
        auto slot = store_.nextSlot();
        if (!slot) {
          store_.freeStore();
          return failWith(ErrorCode::OutOfMemory);
        }
        TitleRecord& r = **slot;
        r.serial = store_.fullCount();
        r.logOffset = reader_.lineStart();
        r.lineNumber = lineCounter_;
        Outcome o = applyRule(c, r);
        if (o == Outcome::End) return finish();
        if (o == Outcome::Restart) continue;  // c is now the header the rule met
        if (o == Outcome::Commit) {
          r.kind = static_cast<std::uint8_t>(c.kind);
          store_.commit();
        }
        c = {};
      }
    }
    return finish();
  }

 private:
  // The next line that may be a header; the lines passed over still count.
  bool nextCandidate() { return took(reader_.readWantedLineView(line_, headerCandidates(), lineCounter_)); }

  bool next() { return took(reader_.readLineView(line_)); }

  bool took(ReadStatus s) {
    if (s != ReadStatus::Line) {
      ended_ = s;
      return false;
    }
    ++lineCounter_;
    return true;
  }

  // The end of the log ends the scan; a line that cannot be held does not
  // end it silently: the scan fails as out of memory.
  Status finish() {
    if (ended_ == ReadStatus::OutOfMemory) {
      store_.freeStore();
      return failWith(ErrorCode::OutOfMemory);
    }
    if (store_.fullCount() == 0) {
      store_.freeStore();
      return failWith(ErrorCode::NothingFound);
    }
    return ok();
  }

  Outcome applyRule(LineClass& c, TitleRecord& r) {
    switch (c.kind) {
      case LineKind::BoardMessage:
        return boardMessage(c, r);
      case LineKind::LibraryFile:
        return libraryFile(c, r);
      case LineKind::LibraryEntry:
      case LineKind::ProductNews:
        return listEntry(c, r);
      case LineKind::OslList:
        return oslList(c, r);
      case LineKind::Mail:
        return mail(r);
      case LineKind::Notice:
        return notice(r);
    }
    return Outcome::Abandon;
  }

  void putHeaderLabel(TitleBuilder& t, const LineClass& c) {
    putBoardName(t, line_, c.mark);
    const char* slash = static_cast<const char*>(std::memchr(line_.data, '/', line_.length));
    putNumber(t, line_.data + 1, static_cast<std::size_t>(slash - line_.data) - 1);
  }

  Outcome boardMessage(const LineClass& c, TitleRecord& r) {
    TitleBuilder t(r.titleLine);
    putHeaderLabel(t, c);
    if (!next()) return Outcome::End;
    if (!beginsWith(line_.view(), patterns::titleMark)) return Outcome::Abandon;
    // Both columns of the title-mark line, with one look for its end.
    std::uint32_t end = textEnd(line_, 31);
    copyColumn(r.authorId, line_, 12, end);
    copyColumn(r.postDate, line_, 23, end);
    if (!next()) return Outcome::End;
    t.copyTitle(line_, 0, titleCopyLimit);
    findCommentRef(r, line_);
    return Outcome::Commit;
  }

  Outcome libraryFile(const LineClass& c, TitleRecord& r) {
    TitleBuilder t(r.titleLine);
    putHeaderLabel(t, c);
    if (!next()) return Outcome::End;
    t.copyTitle(line_, 12, titleCopyLimit);
    if (!next()) return Outcome::End;
    if (beginsWith(line_.view(), patterns::registrant)) copyColumn(r.authorId, line_, 8);
    if (!next()) return Outcome::End;
    copyColumn(r.postDate, line_, 8);
    return Outcome::Commit;
  }

  Outcome listEntry(const LineClass& c, TitleRecord& r) {
    TitleBuilder t(r.titleLine);
    bool news = c.kind == LineKind::ProductNews;
    t.put(news ? patterns::productNewsLabel : patterns::libraryLabel);
    putNumber(t, line_.data + 1, c.mark - 1);
    t.copyTitle(line_, c.mark + (news ? 3 : 1), titleCopyLimit);
    return Outcome::Commit;
  }

  // A header met inside a software-list page ends the page's record and
  // starts its own at once.
  bool metHeader(LineClass& c) {
    LineClass k = classifyLine(line_.data, line_.length, state_);
    if (!k) return false;
    c = k;
    return true;
  }

  Outcome oslList(LineClass& c, TitleRecord& r) {
    std::uint32_t headerAt = reader_.lineStart();
    do {
      if (!next()) return Outcome::End;
    } while (!beginsWith(line_.view(), patterns::numberOrCommand));
    do {
      if (!next()) return Outcome::End;
    } while (isEmptyLine(line_));
    if (metHeader(c)) return Outcome::Restart;
    TitleBuilder t(r.titleLine);
    t.put(patterns::oslLabel);
    t.spaces(6);
    t.copyTitle(line_, 0, titleCopyLimit);
    for (;;) {
      if (!next()) return Outcome::End;
      if (metHeader(c)) return Outcome::Restart;
      if (beginsWith(line_.view(), patterns::oslHeading)) break;
    }
    do {
      if (!next()) return Outcome::End;
    } while (isEmptyLine(line_));
    r.logOffset = reader_.lineStart();
    r.lineNumber = lineCounter_;
    store_.setHeaderOffset(r.serial, headerAt);
    // A line of the lead (the typed command, say) may have switched the
    // library-list state on. The page is no library list, and every walk of
    // its record starts with the state off, as after its header: the scan
    // goes on with it off too, so that a "#" line under the page is a
    // library entry for neither, and no walk of the page reads past the
    // header of the record after it.
    state_ = ClassifierState::afterHeader(LineKind::OslList);
    return Outcome::Commit;
  }

  Outcome mail(TitleRecord& r) {
    if (!next()) return Outcome::End;
    copyColumn(r.postDate, line_, 18);
    if (!next()) return Outcome::End;
    if (!beginsWith(line_.view(), patterns::sender)) return Outcome::Abandon;
    copyColumn(r.authorId, line_, 8);
    TitleBuilder t(r.titleLine);
    t.put(patterns::mailLabel);
    t.spaces(6);
    t.copyTitle(line_, 22, titleRoom);
    t.put(patterns::blackStar);
    for (int skip = 0; skip < 2; ++skip)
      if (!next()) return Outcome::End;
    if (!next()) return Outcome::End;
    t.copyTitle(line_, 8, titleCopyLimit);
    return Outcome::Commit;
  }

  Outcome notice(TitleRecord& r) {
    std::uint32_t headerAt = reader_.lineStart();
    for (;;) {
      if (!next()) return Outcome::End;
      if (line_.lengthAsCrLf() < 3) continue;
      if (beginsWith(line_.view(), patterns::showNotices)) return Outcome::Abandon;
      if (beginsWith(line_.view(), patterns::pressReturn)) {
        if (!next()) return Outcome::End;
        continue;
      }
      break;
    }
    r.logOffset = reader_.lineStart();
    r.lineNumber = lineCounter_;
    TitleBuilder t(r.titleLine);
    t.put(patterns::noticeLabel);
    store_.setHeaderOffset(r.serial, headerAt);
    return Outcome::Commit;
  }

  LogReader& reader_;
  TitleStore& store_;
  LineView line_;
  std::uint32_t lineCounter_ = 0;
  ClassifierState state_;  // off when the scan starts
  ReadStatus ended_ = ReadStatus::EndOfLog;
};

}  // namespace

Status scanLog(LogReader& reader, TitleStore& store, ScanProgress* progress, std::string_view logPath) {
  store.freeStore();
  // The first block is taken before anything is read, as the notice is
  // only worth drawing when there is room for an index.
  auto first = store.nextSlot();
  if (!first) {
    store.freeStore();
    return failWith(ErrorCode::OutOfMemory);
  }
  if (progress != nullptr) progress->showScanNotice(logPath);
  reader.seekTo(0);
  Scanner scanner(reader, store);
  return scanner.run();
}

TitleStore& titleStore() {
  static TitleStore store;
  return store;
}

}  // namespace kiro
