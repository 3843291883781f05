#include "browser/message_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/sjis_text.h"
#include "browser/browser_texts.h"
#include "logindex/message_lines.h"
#include "logindex/title_record.h"

namespace kiro {

namespace {

MessageText text;

// A display line is at most this long before it is wrapped, and wrapped
// pieces are this long (78 when a double-byte character starts at the last
// byte).
constexpr std::uint32_t unwrappedLimit = 79;
constexpr std::uint32_t pieceLength = 77;

// Where display lines go: the viewer's text, or a list of strings.
class LineStore {
 public:
  virtual void add(std::string_view s) = 0;
  // Appends to the last display line (the notice pages the service split).
  virtual void appendToLast(std::string_view s) = 0;

  // A log line of a board message, mail or library entry: one display line,
  // or pieces of 77 bytes when it is longer than 79. A double-byte
  // character whose lead byte is the 77th byte stays whole (78 bytes).
  void addWrapped(std::string_view s) {
    if (s.size() <= unwrappedLimit) return add(s);
    std::size_t pos = 0;
    while (pos < s.size()) {
      std::size_t n = std::min<std::size_t>(pieceLength, s.size() - pos);
      if (n == pieceLength && pos + n < s.size() && leadAt(s, pos, pos + n - 1)) ++n;
      add(s.substr(pos, n));
      pos += n;
    }
  }

 protected:
  ~LineStore() = default;

 private:
  // Whether the byte at `at` starts a double-byte character, counting
  // characters from `from` (a piece always starts on a character).
  static bool leadAt(std::string_view s, std::size_t from, std::size_t at) {
    std::size_t i = from;
    while (i < at) i += isLeadByte(s[i]) ? 2 : 1;
    return i == at && isLeadByte(s[at]);
  }
};

class TextBuilder : public LineStore {
 public:
  explicit TextBuilder(MessageText& t) : t_(t) {
    t_.bytes.clear();
    t_.lineOffsets.clear();
    t_.lineCount = 0;
    t_.usedBytes = 0;
  }

  void add(std::string_view s) override {
    t_.lineOffsets.push_back(static_cast<std::uint32_t>(t_.bytes.size()));
    t_.bytes.insert(t_.bytes.end(), s.begin(), s.end());
    t_.bytes.push_back('\0');
    ++t_.lineCount;
  }

  void appendToLast(std::string_view s) override {
    if (t_.lineCount == 0) return add(s);
    t_.bytes.pop_back();
    t_.bytes.insert(t_.bytes.end(), s.begin(), s.end());
    t_.bytes.push_back('\0');
  }

  void finish() {
    add(endOfMessageLine);
    t_.bytes.push_back(0x1A);
    t_.usedBytes = static_cast<std::uint32_t>(t_.bytes.size());
  }

 private:
  MessageText& t_;
};

class LineList : public LineStore {
 public:
  explicit LineList(std::vector<std::string>& lines) : lines_(lines) {}
  void add(std::string_view s) override { lines_.emplace_back(s); }
  void appendToLast(std::string_view s) override {
    if (lines_.empty()) return add(s);
    lines_.back().append(s);
  }

 private:
  std::vector<std::string>& lines_;
};

// The display lines of the walk into `store`; the header line into
// `header` (when given) for the kinds that have one.
void fillLines(MessageLines& walk, LineStore& store, std::string* header) {
  // Board messages, library files and entries, product news and mail are
  // wrapped to the screen; notices and software lists are stored whole.
  const LineKind kind = walk.kind();
  const bool wrapped = kind != LineKind::OslList && kind != LineKind::Notice;
  MessageLine l;
  while (walk.next(l)) {
    switch (l.role) {
      case LineRole::Header:
        if (wrapped && header) header->assign(l.text());
        break;
      case LineRole::Title:
      case LineRole::Text:
        if (wrapped)
          store.addWrapped(l.text());
        else if (l.joinsPrevious)
          store.appendToLast(l.text());
        else
          store.add(l.text());
        break;
      default:
        break;  // the service's paging lines, the lead, the line that ends the message
    }
  }
}

}  // namespace

MessageText& messageText() { return text; }

void loadMessage(MessageLines& walk) {
  TextBuilder b(text);
  fillLines(walk, b, &text.headerLine);
  b.finish();
}

std::vector<std::string> displayLinesOf(MessageLines& walk) {
  std::vector<std::string> lines;
  LineList list(lines);
  fillLines(walk, list, nullptr);
  lines.emplace_back(endOfMessageLine);
  return lines;
}

void readMessage(LogReader& reader, const TitleRecord& record) {
  // A notice has no header line; a software list shows its titleLine
  // instead and leaves headerLine alone.
  if (record.lineKind() != LineKind::OslList) text.headerLine.clear();
  MessageLines walk(reader, record);
  loadMessage(walk);
}

std::string_view titleRowOf(const TitleRecord& record) {
  switch (record.lineKind()) {
    case LineKind::OslList:
      return {record.titleLine, strnlen(record.titleLine, sizeof record.titleLine)};
    case LineKind::Notice:
      return browser_text::textNoticeTitle;
    default:
      return text.headerLine;
  }
}

}  // namespace kiro
