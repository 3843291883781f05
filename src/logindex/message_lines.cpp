#include "logindex/message_lines.h"

#include "base/sjis_text.h"
#include "logindex/line_patterns.h"

namespace kiro {

namespace {

enum class Shape : std::uint8_t { Paged, Osl, Notice };

Shape shapeOf(LineKind kind) {
  switch (kind) {
    case LineKind::OslList:
      return Shape::Osl;
    case LineKind::Notice:
      return Shape::Notice;
    default:
      return Shape::Paged;
  }
}

// The lines under a header that the scanner reads the record's fields from.
std::uint32_t titleLinesOf(LineKind kind) {
  switch (kind) {
    case LineKind::BoardMessage:
      return 2;  // "★タイトル" with ID and date, the title
    case LineKind::LibraryFile:
      return 3;  // title, registrant, date
    case LineKind::Mail:
      return 5;  // date, sender, receiver, copies, subject
    default:
      return 0;
  }
}

// Blank lines: fewer than 3 bytes with a CR LF line end.
bool isShort(const LineView& l) { return l.lengthAsCrLf() < 3; }

// A numbered list line of a software list page: '.' at byte 4.
bool isListLine(const LineView& l) { return l.length > 4 && l.data[4] == '.'; }

bool isDigitOrBlank(char c) { return isAsciiDigit(c) || c == ' '; }

// The service's page counter by its whole shape: page in bytes 1-2, count
// in bytes 5-6, '/' between them at byte 3.
bool hasCounterShape(const LineView& l) {
  const char* p = l.data;
  return l.length >= 7 && p[3] == '/' && isAsciiDigit(p[2]) && isAsciiDigit(p[6]) && isDigitOrBlank(p[1]) &&
         isDigitOrBlank(p[5]);
}

bool isLastPage(const LineView& l) { return l.data[1] == l.data[5] && l.data[2] == l.data[6]; }

}  // namespace

std::string_view MessageLine::text() const { return line.text(); }

MessageLines::MessageLines(LogReader& reader, const TitleRecord& record, WalkBounds bounds)
    : MessageLines(reader, record.lineKind(), record.logOffset, From::FirstLine, bounds) {}

MessageLines::MessageLines(LogReader& reader, LineKind kind, std::uint32_t offset, From from, WalkBounds bounds)
    : reader_(reader), kind_(kind), bounds_(bounds), state_(ClassifierState::afterHeader(kind)) {
  const Shape shape = shapeOf(kind);
  if (from == From::Header || shape == Shape::Paged)
    phase_ = Phase::Header;
  else
    phase_ = shape == Shape::Osl ? Phase::OslList : Phase::NoticeBody;
  if (bounds.expectBytes > 0) reader_.seekTo(offset, bounds.expectBytes);
  else reader_.seekTo(offset);
}

// Reads lines until `n` are held; false when the log or the bounds end first.
bool MessageLines::have(std::uint32_t n) {
  while (count_ < n)
    if (!readOne()) return false;
  return true;
}

bool MessageLines::readOne() {
  if (readerEnd_ != WalkEnd::Walking) return false;
  // The lines still held point into the reader, which the next read may
  // overwrite: they keep copies of their bytes from here on.
  for (std::uint32_t k = 0; k < count_; ++k) {
    Slot& s = at(k);
    if (s.line.data == s.own.data()) continue;
    s.own.assign(s.line.data, s.line.length);
    s.line.data = s.own.data();
  }
  LineView v;
  switch (reader_.readLineView(v)) {
    case ReadStatus::Line:
      break;
    case ReadStatus::EndOfLog:
      readerEnd_ = WalkEnd::EndOfLog;
      return false;
    case ReadStatus::OutOfMemory:
      readerEnd_ = WalkEnd::OutOfMemory;
      return false;
  }
  const std::uint32_t start = reader_.lineStart();
  if (start >= bounds_.limit || start + std::uint64_t{v.length} > bounds_.limit) {
    readerEnd_ = WalkEnd::Limit;
    return false;
  }
  Slot& s = at(count_++);
  s.line = v;
  s.offset = start;
  s.classified = false;
  s.decided = false;
  return true;
}

// Every line is classified once, in log order, so that the library-list
// state moves as the scan moved it.
void MessageLines::classify(Slot& s) {
  if (s.classified) return;
  s.classified = true;
  s.header = s.offset >= bounds_.stopAt || classifyLine(s.line.data, s.line.length, state_).isHeader;
  s.prompt = isCommandPrompt(s.line.data, s.line.length);
  s.mark = s.line.data[0] == LogReader::endMark;
}

// The ends every kind shares: the end mark, a header, and a service prompt.
bool MessageLines::endsHere(Slot& s, LineRole& role) {
  classify(s);
  if (s.mark) {
    role = LineRole::EndMark;
    return true;
  }
  if (s.header) {
    role = LineRole::NextHeader;
    return true;
  }
  if (s.prompt) {
    role = LineRole::End;
    return true;
  }
  return false;
}

// Whether the line at the front stands where a page counter stands: the
// line after it is not an end, and the one after that is a service prompt.
// The two lines are read ahead and classified, in order, and the roles of
// all three are settled.
bool MessageLines::counterBeforePrompt(Slot& s) {
  if (!hasCounterShape(s.line) || !have(2)) return false;
  Slot& under = at(1);
  LineRole ignored;
  if (endsHere(under, ignored) || !have(3)) return false;
  Slot& prompt = at(2);
  classify(prompt);
  if (prompt.mark || prompt.header || !prompt.prompt) return false;
  lastPage_ = isLastPage(s.line);
  under.decided = true;
  under.role = LineRole::AfterCounter;
  prompt.decided = true;
  prompt.role = lastPage_ ? LineRole::End : LineRole::PagePrompt;
  return true;
}

// The header line, where the walk starts at it: the phase after it.
void MessageLines::decideHeader(Slot& s) {
  s.role = LineRole::Header;
  switch (shapeOf(kind_)) {
    case Shape::Osl:
      phase_ = Phase::OslLead;
      return;
    case Shape::Notice:
      phase_ = Phase::NoticeLead;
      return;
    case Shape::Paged:
      break;
  }
  titleLeft_ = titleLinesOf(kind_);
  phase_ = titleLeft_ > 0 ? Phase::Title : Phase::Body;
}

void MessageLines::decidePaged(Slot& s) {
  LineRole end;
  if (endsHere(s, end)) {
    s.role = end;
    return;
  }
  switch (phase_) {
    case Phase::Title:
      s.role = LineRole::Title;
      if (--titleLeft_ == 0) phase_ = Phase::Body;
      return;
    case Phase::PagedAnswer:
      s.role = LineRole::Answer;
      phase_ = Phase::Body;
      return;
    default:
      s.role = counterBeforePrompt(s) ? LineRole::PageCounter : LineRole::Text;
      return;
  }
}

// Software lists and notices end at a header or the end mark; which
// prompts end them is their own rule. Called after the shared ends.
void MessageLines::decideOsl(Slot& s) {
  switch (phase_) {
    case Phase::OslLead:
      // The menu, the service prompt and the command up to the column
      // heading.
      s.role = LineRole::Lead;
      if (beginsWith(s.line.view(), patterns::oslHeading)) phase_ = Phase::OslLeadBlanks;
      return;
    case Phase::OslLeadBlanks:
      if (isShort(s.line)) {
        s.role = LineRole::Lead;
        return;
      }
      phase_ = Phase::OslList;
      break;
    case Phase::OslAnswer:
    case Phase::OslAfterAnswer:
      // After the prompt between pages: the next page's list line, or the
      // user's command (any line but a prompt) and the blank lines under it.
      if (isListLine(s.line)) {
        s.role = LineRole::Text;
        phase_ = Phase::OslList;
      } else if (phase_ == Phase::OslAnswer ? !s.prompt : isShort(s.line)) {
        s.role = LineRole::Answer;
        phase_ = Phase::OslAfterAnswer;
      } else {
        s.role = LineRole::End;
      }
      return;
    default:
      break;
  }
  // The list lines up to the service prompt under the page.
  if (s.prompt) {
    s.role = LineRole::PagePrompt;
    phase_ = Phase::OslAnswer;
    return;
  }
  s.role = LineRole::Text;
}

void MessageLines::decideNotice(Slot& s) {
  const bool closes = s.prompt || beginsWith(s.line.view(), patterns::showNotices);
  switch (phase_) {
    case Phase::NoticeLead:
      // Before the first notice line: the blank lines under the profile
      // prompt, and the service's page prompts with the line after each.
      if (isShort(s.line)) {
        s.role = noticeSeenLong_ ? LineRole::Answer : LineRole::Lead;
        return;
      }
      noticeSeenLong_ = true;
      if (closes) {
        s.role = LineRole::End;
      } else if (beginsWith(s.line.view(), patterns::pressReturn)) {
        s.role = LineRole::PagePrompt;
        phase_ = Phase::NoticeLeadAnswer;
      } else {
        s.role = LineRole::Text;
        phase_ = Phase::NoticeBody;
      }
      return;
    case Phase::NoticeLeadAnswer:
      s.role = closes ? LineRole::End : LineRole::Answer;
      phase_ = Phase::NoticeLead;
      return;
    default:
      break;
  }
  if (closes) {
    s.role = LineRole::End;
  } else if (beginsWith(s.line.view(), patterns::pressReturn)) {
    s.role = LineRole::PagePrompt;
    joinPending_ = true;
  } else if (joinPending_ && isShort(s.line)) {
    s.role = LineRole::Answer;
  } else {
    s.role = LineRole::Text;
  }
}

void MessageLines::decide(Slot& s, bool& joins) {
  if (phase_ == Phase::Header) {
    decideHeader(s);
    return;
  }
  const Shape shape = shapeOf(kind_);
  if (shape == Shape::Paged) {
    decidePaged(s);
    return;
  }
  LineRole end;
  if (endsHere(s, end) && end != LineRole::End) {
    s.role = end;
  } else if (shape == Shape::Osl) {
    decideOsl(s);
  } else {
    decideNotice(s);
    if (s.role == LineRole::Text) {
      joins = joinPending_;
      joinPending_ = false;
    }
  }
}

bool MessageLines::next(MessageLine& out) {
  if (end_ != WalkEnd::Walking) return false;
  if (terminated_) {
    end_ = WalkEnd::Ended;
    return false;
  }
  if (!have(1)) {
    end_ = readerEnd_;
    return false;
  }
  Slot& s = at(0);
  bool joins = false;
  if (!s.decided)
    decide(s, joins);
  else if (s.role == LineRole::PagePrompt)
    phase_ = Phase::PagedAnswer;  // settled with its counter
  out.line = s.line;
  out.offset = s.offset;
  out.role = s.role;
  out.joinsPrevious = joins;
  out.lastPage = s.role == LineRole::PageCounter && lastPage_;
  terminated_ = isTerminator(s.role);
  first_ = (first_ + 1) % slots_.size();
  --count_;
  return true;
}

}  // namespace kiro
