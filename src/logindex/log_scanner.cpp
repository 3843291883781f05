#include "logindex/log_scanner.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/sjis_text.h"
#include "logindex/line_classifier.h"
#include "logindex/line_patterns.h"

namespace kiro {

namespace {

constexpr std::size_t titleRoom = titleLineSize - 1;  // 77 bytes of text
constexpr std::size_t titleCopyLimit = 61;
constexpr std::size_t boardNameColumns = 11;
constexpr std::size_t commentSearchBytes = 80;
// For the store's guess of the records to come: real logs hold a title
// every few hundred bytes, so one per 512 bytes errs on the low side.
constexpr std::uint64_t logBytesPerTitle = 512;

// CR LF alone, or LF alone.
bool isEmptyLine(const LineView& l) { return l.lengthAsCrLf() == 2 && l.text().empty(); }

// The index of the first of p[0..n) that is one of the bytes a, b, c, or n
// when none is. Whole 16-byte vectors are read, up to 15 bytes past n: the
// reader's lines have padding behind them (LogReader::linePadding), and
// bytes past n never count.
template <char a, char b, char c>
std::uint32_t findFirstOf(const char* p, std::uint32_t n) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  for (std::uint32_t i = 0; i < n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
    if (const auto m = static_cast<std::uint32_t>(_mm_movemask_epi8(hit)); m != 0) {
      const std::uint32_t at = i + static_cast<std::uint32_t>(__builtin_ctz(m));
      return at < n ? at : n;
    }
  }
  return n;
#else
  for (std::uint32_t i = 0; i < n; ++i)
    if (p[i] == a || p[i] == b || p[i] == c) return i;
  return n;
#endif
}

// Where the line's own text ends, looked for in its first `limit` bytes:
// its first CR or LF. Fixed columns past it read as spaces, so a short line
// never lends the index its line end.
std::uint32_t textEnd(const LineView& l, std::uint32_t limit) {
  return findFirstOf<'\r', '\n', '\r'>(l.data, std::min(l.length, limit));
}

// An 8-byte column (an ID, a date) and its two spaces and NUL; `end` is
// the line's textEnd over at least the column's last byte.
void copyColumn(char* field, const LineView& l, std::uint32_t from, std::uint32_t end) {
  if (end >= from + 8) std::memcpy(field, l.data + from, 8);
  else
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
  static constexpr std::size_t leadColumns = boardNameColumns + 4 + 1;

  explicit TitleBuilder(char* out) : out_(out) {}

  // The 16 columns that start every title but the notice's: a label of at
  // most 11 bytes padded with spaces to 11, 4 columns for a number (see
  // putNumber), a space. Only at the start: 16 bytes always fit.
  void putLead(std::string_view label) {
    std::memset(out_, ' ', leadColumns);
    std::memcpy(out_, label.data(), std::min(label.size(), boardNameColumns));
    len_ = leadColumns;
  }
  // The same from 16 bytes laid out already.
  void putLead(const char (&columns)[leadColumns]) {
    std::memcpy(out_, columns, leadColumns);
    len_ = leadColumns;
  }

  // At most four bytes of a number right-aligned in the lead's 4 columns.
  // The digits lie in a line from the reader, so that four bytes from
  // `digits` on can be read at once whatever their count.
  void putNumber(const char* digits, std::size_t count) {
    count = std::min<std::size_t>(count, 4);
    std::uint32_t four;
    std::memcpy(&four, digits, 4);
    // Little-endian: the first column is the lowest byte. Spaces fill the
    // columns before the digits.
    const auto shifted = static_cast<std::uint32_t>(std::uint64_t{four} << (8 * (4 - count)));
    const auto spaces = static_cast<std::uint32_t>(std::uint64_t{0x20202020} >> (8 * count));
    const std::uint32_t columns = shifted | spaces;
    std::memcpy(out_ + boardNameColumns, &columns, 4);
  }

  void put(std::string_view s) {
    if (full_ || len_ + s.size() > titleRoom) {
      full_ = true;
      return;
    }
    std::memcpy(out_ + len_, s.data(), s.size());
    len_ += s.size();
  }

  // A title copy: the line's bytes from `from` up to its CR, LF, 0x1A or
  // end, at most `limit` bytes, whole characters only (a lead byte with
  // nothing behind it is left out). When the next character would still
  // belong to the copy but the title line has no room for it, the line is
  // full and takes nothing more.
  void copyTitle(const LineView& l, std::uint32_t from, std::size_t limit) {
    if (full_ || from >= l.length) return;
    const auto* p = reinterpret_cast<const std::uint8_t*>(l.data) + from;
    const std::uint32_t avail = l.length - from;
    const std::size_t room = titleRoom - len_;
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>({avail, limit, room}));
    // The text end, looked for as far as the character after the copy can
    // reach (0x1A included: a run of them is a line of its own).
    const std::uint32_t end = findFirstOf<'\r', '\n', '\x1A'>(l.data + from, std::min(avail, want + 2));
    const std::uint32_t cut = std::min(end, want);
    // Characters are whole up to the last byte that is no lead byte; from
    // there the run of lead-range bytes before the cut pairs up from its
    // start, so an odd run ends on a lead byte cut from its second byte.
    std::uint32_t run = 0;
    while (run < cut && isLeadByte(p[cut - 1 - run])) ++run;
    const std::uint32_t copied = cut - (run & 1);
    copyBytes(p, copied);
    len_ += copied;
    // The character at `copied`, if there is one that the copy could take.
    if (copied >= end) return;
    const std::uint32_t step = isLeadByte(p[copied]) ? 2 : 1;
    if (copied + step > end) return;  // a lead byte with nothing behind it
    if (copied + step <= limit && copied + step > room) full_ = true;
  }

 private:
  // `count` bytes from p at len_. Right after the lead (the usual title)
  // whole vectors are stored over the rest of the title line: the bytes
  // past the copy are written as zeros, which is what they hold already,
  // and the line's last byte (its NUL) is never reached by a copy.
  void copyBytes(const std::uint8_t* p, std::uint32_t count) {
#if defined(__SSE2__)
    if (len_ == leadColumns) {
      static_assert(titleLineSize - leadColumns == 62);
      const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      for (std::uint32_t at : {0u, 16u, 32u, 46u}) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(static_cast<int>(count) - static_cast<int>(at))), index);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out_ + leadColumns + at), _mm_and_si128(bytes, keep));
      }
      return;
    }
#endif
    std::memcpy(out_ + len_, p, count);
  }

  char* out_;
  std::size_t len_ = 0;
  bool full_ = false;
};

// The board name after the pair at `mark`, two bytes at a time, at most
// five pairs; it ends before a CR or LF (even inside a pair), at the end of
// the line, or before a CR or space that follows a pair. Written with the
// number (at most four bytes, in the same line) as the title's lead.
void putBoardLead(TitleBuilder& t, const LineView& l, std::uint32_t mark, const char* digits, std::size_t digitCount) {
  const std::uint32_t from = mark + 2;
  const std::uint32_t avail = l.length > from ? l.length - from : 0;
  std::uint32_t n = 0;
#if defined(__SSE2__)
  // Where each rule would end the name, as bits over its 16 bytes (the
  // line's padding makes them readable); bits past the line never count.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.data + from));
  const __m128i cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
  const auto lineEnds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(cr, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
  constexpr std::uint32_t afterPairs = 1u << 2 | 1u << 4 | 1u << 6 | 1u << 8;
  const auto afterPair = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(cr, _mm_cmpeq_epi8(v, _mm_set1_epi8(' '))))) & afterPairs;
  n = std::min<std::uint32_t>(static_cast<std::uint32_t>(__builtin_ctz(lineEnds | afterPair | 1u << 10)), avail);
  // The name and the spaces behind it as the lead's 16 columns.
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(n)), index);
  const __m128i spaces = _mm_set1_epi8(' ');
  char columns[TitleBuilder::leadColumns];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(columns), _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, spaces)));
  t.putLead(columns);
#else
  for (int pair = 0; pair < 5; ++pair) {
    bool stop = false;
    for (int k = 0; k < 2; ++k) {
      if (n >= avail || l.data[from + n] == '\r' || l.data[from + n] == '\n') {
        stop = true;
        break;
      }
      ++n;
    }
    if (stop || (n < avail && (l.data[from + n] == '\r' || l.data[from + n] == ' '))) break;
  }
  t.putLead(std::string_view(l.data + from, n));
#endif
  t.putNumber(digits, digitCount);
}

// True when byte j of the line is the second byte of a double-byte
// character, counting characters from the line's start.
bool isTrailByte(const LineView& l, std::uint32_t j) {
  std::uint32_t k = 0;
  while (k < j) k += (isLeadByte(l.data[k]) && k + 1 < l.length) ? 2 : 1;
  return k > j;
}

// Positions 1 to 63 of p[0..n) (n <= 64) holding an 'E' or 'e' right after
// an 'R' or 'r', as bits; the whole vectors read stay within the padding.
std::uint64_t reMarks(const char* p, std::uint32_t n) {
  std::uint64_t marks = 0;
#if defined(__SSE2__)
  const __m128i lowerBit = _mm_set1_epi8(0x20), e = _mm_set1_epi8('e'), r = _mm_set1_epi8('r');
  for (std::uint32_t i = 0; i + 1 < n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(here, lowerBit), e),
                                      _mm_cmpeq_epi8(_mm_or_si128(before, lowerBit), r));
    marks |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit))) << (i + 1);
  }
#else
  for (std::uint32_t i = 1; i < n; ++i)
    if ((p[i] | 0x20) == 'e' && (p[i - 1] | 0x20) == 'r') marks |= std::uint64_t{1} << i;
#endif
  return n >= 64 ? marks : marks & ((std::uint64_t{1} << n) - 1);
}

// "RE" (letters in either case) in the first 80 bytes of the title line,
// then a number starting within the four bytes after it. Letters are
// upper-cased except the second bytes of double-byte characters, so a
// second byte 'R' still counts and a second byte 'r' does not; an 'E'
// right after an 'R' or 'r' is never a second byte.
void findCommentRef(TitleRecord& r, const LineView& l) {
  const std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::size_t>(commentSearchBytes, l.length));
  // The candidates in two words of 64 positions; the second one starts at
  // 63, so that its position 0 (the byte before its first E) is never one.
  const std::uint64_t words[2] = {reMarks(l.data, std::min<std::uint32_t>(limit, 64)),
                                  limit > 64 ? reMarks(l.data + 63, limit - 63) : 0};
  for (int w = 0; w < 2; ++w) {
    for (std::uint64_t m = words[w]; m != 0; m &= m - 1) {
      const std::uint32_t i = static_cast<std::uint32_t>(w * 63 + __builtin_ctzll(m));
      if (l.data[i - 1] == 'r' && isTrailByte(l, i - 1)) continue;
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
          return failWith(slot.error().code);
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
  bool nextCandidate() { return took(reader_.readWantedLineView(line_, candidates_, lineCounter_)); }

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

  // The board name and the number between the '#' and the first '/'
  // (which the classifier found within the first six bytes).
  void putHeaderLabel(TitleBuilder& t, const LineClass& c) {
    std::uint32_t slash = 1;
    while (line_.data[slash] != '/') ++slash;
    putBoardLead(t, line_, c.mark, line_.data + 1, slash - 1);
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
    const std::string_view label = news ? patterns::productNewsLabel : patterns::libraryLabel;
    t.putLead(label);
    t.putNumber(line_.data + 1, c.mark - 1);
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
    t.putLead(patterns::oslLabel);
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
    t.putLead(patterns::mailLabel);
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
  const LineFilter& candidates_ = headerCandidates();
  LineView line_;
  std::uint32_t lineCounter_ = 0;
  ClassifierState state_;  // off when the scan starts
  ReadStatus ended_ = ReadStatus::EndOfLog;
};

}  // namespace

namespace {

// The scan into `store`, which keeps its records or streams them.
Status scanInto(LogReader& reader, TitleStore& store, ScanProgress* progress, std::string_view logPath) {
  // The first block is taken before anything is read, as the notice is
  // only worth drawing when there is room for an index.
  auto first = store.nextSlot();
  if (!first) {
    store.freeStore();
    return failWith(ErrorCode::OutOfMemory);
  }
  if (progress != nullptr) progress->showScanNotice(logPath);
  reader.seekTo(0);
  // The scan reads the log from start to end: the next chunk is read on a
  // helper thread while the scan works through this one.
  reader.beginReadingAhead();
  Scanner scanner(reader, store);
  Status scanned = scanner.run();
  reader.endReadingAhead();
  store.endAppending();
  if (scanned) scanned = store.handOverRest();
  if (!scanned) store.freeStore();
  return scanned;
}

}  // namespace

Status scanLog(LogReader& reader, TitleStore& store, ScanProgress* progress, std::string_view logPath) {
  store.freeStore();
  store.expectRecords(reader.sizeAtOpen() / logBytesPerTitle);
  return scanInto(reader, store, progress, logPath);
}

Result<std::uint32_t> scanLogTo(LogReader& reader, TitleSink& sink) {
  TitleStore store;
  store.streamTo(&sink);
  KIRO_TRY(scanInto(reader, store, nullptr, {}));
  return store.fullCount();
}

TitleStore& titleStore() {
  static TitleStore store;
  return store;
}

}  // namespace kiro
