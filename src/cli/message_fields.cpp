#include "cli/message_fields.h"

#include <array>
#include <cstring>

#include "base/sjis_text.h"
#include "logindex/line_patterns.h"
#include "logindex/message_lines.h"

namespace kiro {

namespace {

// Columns of the title lines, as the scanner reads them.
constexpr std::size_t boardIdColumn = 12;     // "★タイトル：" ID
constexpr std::size_t boardDateColumn = 23;   // its date
constexpr std::size_t fileTitleColumn = 12;   // "タイトル　：" title
constexpr std::size_t fileFieldColumn = 8;    // "登録者：" ID, "登録日：" date
constexpr std::size_t mailDateColumn = 18;    // "発信日時　　　　：" date
constexpr std::size_t mailFieldColumn = 8;    // "発信者：" ID, "件名　：" subject

constexpr std::size_t maxTitleLines = 5;  // a mail's

bool isBlankAt(std::string_view s, std::size_t i) {
  if (i >= s.size()) return false;
  if (s[i] == ' ' || s[i] == '\t') return true;
  return s[i] == '\x81' && i + 1 < s.size() && s[i + 1] == '\x40';  // the full-width space
}

// The width of the blank (1 or 2 bytes) or character at i.
std::size_t charAt(std::string_view s, std::size_t i) { return isLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1; }

std::size_t skipBlanks(std::string_view s, std::size_t i) {
  while (isBlankAt(s, i)) i += charAt(s, i);
  return i;
}

// From i up to the next blank.
std::string_view wordAt(std::string_view s, std::size_t i) {
  std::size_t end = i;
  while (end < s.size() && !isBlankAt(s, end)) end += charAt(s, end);
  return i < s.size() ? s.substr(i, std::min(end, s.size()) - i) : std::string_view();
}

// From i to the end, without the blanks that end it.
std::string_view restAt(std::string_view s, std::size_t i) {
  if (i >= s.size()) return {};
  std::size_t end = i, at = i;
  while (at < s.size()) {
    const bool blank = isBlankAt(s, at);
    at += charAt(s, at);
    if (!blank) end = std::min(at, s.size());
  }
  return s.substr(i, end - i);
}

// The decimal digits at i ('#' numbers, "/" counts), and where they end.
std::optional<std::uint32_t> digitsAt(std::string_view s, std::size_t& i) {
  std::uint64_t v = 0;
  std::size_t from = i;
  while (i < s.size() && isAsciiDigit(s[i]) && i - from < 10) v = v * 10 + static_cast<std::uint64_t>(s[i++] - '0');
  if (i == from || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// "#" number ("/" count): the number, and the board name behind the count.
void readNumberedHeader(std::string_view h, MessageFields& f, bool withBoard) {
  if (h.empty() || h[0] != '#') return;
  std::size_t i = 1;
  f.number = digitsAt(h, i);
  if (!withBoard || i >= h.size() || h[i] != '/') return;
  ++i;
  (void)digitsAt(h, i);
  f.board = wordAt(h, skipBlanks(h, i));
}

// "ID  handle": the ID at `column`, the handle behind it.
void readWriter(std::string_view line, std::size_t column, MessageFields& f) {
  f.id = wordAt(line, column);
  f.handle = restAt(line, skipBlanks(line, column + f.id.size()));
}

bool isTimeAt(std::string_view s, std::size_t i) {
  return i + 5 <= s.size() && isAsciiDigit(s[i]) && isAsciiDigit(s[i + 1]) && s[i + 2] == ':' &&
         isAsciiDigit(s[i + 3]) && isAsciiDigit(s[i + 4]);
}

int twoDigits(std::string_view s, std::size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); }

int daysIn(int year, int month) {
  static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// The lines a message's fields come from: its header and its title lines.
struct HeadLines {
  std::string header;
  std::array<std::string, maxTitleLines> titles;
  std::size_t titleCount = 0;
};

HeadLines readHeadLines(LogReader& reader, const TitleRecord& record) {
  HeadLines h;
  MessageLines walk(reader, record);
  MessageLine l;
  while (walk.next(l)) {
    if (l.role == LineRole::Header) h.header = l.text();
    else if (l.role == LineRole::Title && h.titleCount < maxTitleLines) h.titles[h.titleCount++] = l.text();
    else if (l.role != LineRole::Lead) break;  // the text has begun: no field stands there
  }
  return h;
}

std::string_view titleLineOf(const TitleRecord& r) { return {r.titleLine, ::strnlen(r.titleLine, sizeof r.titleLine)}; }

}  // namespace

std::optional<PostTime> parsePostTime(std::string_view s) {
  if (s.size() < 8) return std::nullopt;
  for (std::size_t i : {0, 1, 3, 4, 6, 7})
    if (!isAsciiDigit(s[i])) return std::nullopt;
  if (s[2] != '/' || s[5] != '/') return std::nullopt;
  PostTime t;
  const int yy = twoDigits(s, 0);
  t.year = yy >= 70 ? 1900 + yy : 2000 + yy;
  t.month = twoDigits(s, 3);
  t.day = twoDigits(s, 6);
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysIn(t.year, t.month)) return std::nullopt;
  const std::size_t at = skipBlanks(s, 8);
  if (isTimeAt(s, at) && twoDigits(s, at) < 24 && twoDigits(s, at + 3) < 60) {
    t.hasTime = true;
    t.hour = twoDigits(s, at);
    t.minute = twoDigits(s, at + 3);
  }
  return t;
}

std::string_view kindName(LineKind kind) {
  switch (kind) {
    case LineKind::BoardMessage: return "board";
    case LineKind::LibraryEntry: return "library-entry";
    case LineKind::LibraryFile: return "library-file";
    case LineKind::OslList: return "osl-list";
    case LineKind::ProductNews: return "product-news";
    case LineKind::Mail: return "mail";
    case LineKind::Notice: return "notice";
  }
  return "unknown";
}

MessageFields readMessageFields(LogReader& reader, const TitleRecord& record) {
  MessageFields f;
  f.kind = record.lineKind();
  f.logOffset = record.logOffset;
  f.lineNumber = record.lineNumber;
  if (record.hasCommentRef && record.commentTo != 0) f.commentTo = record.commentTo;

  const HeadLines h = (f.kind == LineKind::OslList || f.kind == LineKind::Notice) ? HeadLines{}
                                                                                 : readHeadLines(reader, record);
  auto title = [&](std::size_t i) { return i < h.titleCount ? std::string_view(h.titles[i]) : std::string_view(); };
  switch (f.kind) {
    case LineKind::BoardMessage: {
      readNumberedHeader(h.header, f, true);
      const std::string_view mark = title(0);
      f.id = wordAt(mark, boardIdColumn);
      f.posted = parsePostTime(mark.substr(std::min(boardDateColumn, mark.size())));
      // The handle stands behind the date and the time.
      std::size_t at = skipBlanks(mark, boardDateColumn + wordAt(mark, boardDateColumn).size());
      if (isTimeAt(mark, at)) at = skipBlanks(mark, at + 5);
      f.handle = restAt(mark, at);
      f.subject = restAt(title(1), 0);
      break;
    }
    case LineKind::LibraryFile:
      readNumberedHeader(h.header, f, true);
      f.subject = restAt(title(0), fileTitleColumn);
      if (beginsWith(title(1), patterns::registrant)) readWriter(title(1), fileFieldColumn, f);
      f.posted = parsePostTime(title(2).substr(std::min(fileFieldColumn, title(2).size())));
      break;
    case LineKind::LibraryEntry:
    case LineKind::ProductNews: {
      readNumberedHeader(h.header, f, false);
      std::size_t at = 1;
      (void)digitsAt(h.header, at);
      f.subject = restAt(h.header, skipBlanks(h.header, at));
      break;
    }
    case LineKind::Mail:
      readNumberedHeader(h.header, f, false);
      f.posted = parsePostTime(title(0).substr(std::min(mailDateColumn, title(0).size())));
      if (beginsWith(title(1), patterns::sender)) readWriter(title(1), mailFieldColumn, f);
      f.subject = restAt(title(4), mailFieldColumn);
      break;
    case LineKind::OslList:
    case LineKind::Notice:
      f.subject = restAt(titleLineOf(record), 0);
      break;
  }
  return f;
}

}  // namespace kiro
