#include "browser/message_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/sjis_text.h"
#include "logindex/message_lines.h"
#include "logindex/title_record.h"

namespace kiro {

namespace {

MessageText text;

// A line is stored only when at least this many bytes stay free behind it,
// so that the end line, its NUL and the 0x1A always fit.
constexpr std::uint32_t reserveBytes = 80;

// A display line is at most this long before it is wrapped, and wrapped
// pieces are this long (78 when a double-byte character starts at the last
// byte).
constexpr std::uint32_t unwrappedLimit = 79;
constexpr std::uint32_t pieceLength = 77;

// Where display lines go: the viewer's fixed buffer, or a list without a
// limit. add and appendToLast return false when there is no room.
class LineStore {
 public:
  virtual bool add(std::string_view s) = 0;
  // Appends to the last display line (the notice pages the service split).
  virtual bool appendToLast(std::string_view s) = 0;

  // A log line of a board message, mail or library entry: one display line,
  // or pieces of 77 bytes when it is longer than 79. A double-byte
  // character whose lead byte is the 77th byte stays whole (78 bytes).
  bool addWrapped(std::string_view s) {
    if (s.size() <= unwrappedLimit) return add(s);
    std::size_t pos = 0;
    while (pos < s.size()) {
      std::size_t n = std::min<std::size_t>(pieceLength, s.size() - pos);
      if (n == pieceLength && pos + n < s.size() && leadAt(s, pos, pos + n - 1)) ++n;
      if (!add(s.substr(pos, n))) return false;
      pos += n;
    }
    return true;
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
    t_.lineCount = 0;
    t_.usedBytes = 0;
  }

  // Stores a display line; false (nothing stored) when it would leave fewer
  // than reserveBytes free.
  bool add(std::string_view s) override {
    if (t_.usedBytes + s.size() + 1 + reserveBytes > messageTextSize) return false;
    store(s);
    return true;
  }
  void store(std::string_view s) {
    t_.lineOffsets[t_.lineCount++] = static_cast<std::uint16_t>(t_.usedBytes);
    std::memcpy(t_.bytes.data() + t_.usedBytes, s.data(), s.size());
    t_.usedBytes += static_cast<std::uint32_t>(s.size());
    t_.bytes[t_.usedBytes++] = '\0';
  }

  bool appendToLast(std::string_view s) override {
    if (t_.lineCount == 0) return add(s);
    if (t_.usedBytes + s.size() + reserveBytes > messageTextSize) return false;
    std::memcpy(t_.bytes.data() + t_.usedBytes - 1, s.data(), s.size());
    t_.usedBytes += static_cast<std::uint32_t>(s.size());
    t_.bytes[t_.usedBytes - 1] = '\0';
    return true;
  }

  // The reserve kept behind every line is what the end line and the end
  // mark take.
  void finish() {
    store(endOfMessageLine);
    t_.bytes[t_.usedBytes++] = 0x1A;
  }

 private:
  MessageText& t_;
};

class LineList : public LineStore {
 public:
  explicit LineList(std::vector<std::string>& lines) : lines_(lines) {}
  bool add(std::string_view s) override {
    lines_.emplace_back(s);
    return true;
  }
  bool appendToLast(std::string_view s) override {
    if (lines_.empty()) return add(s);
    lines_.back().append(s);
    return true;
  }

 private:
  std::vector<std::string>& lines_;
};

// The display lines of the walk into `store` until it is full; the header
// line into `header` (when given) for the kinds that have one.
void fillLines(MessageLines& walk, LineStore& store, char* header) {
  // Board messages, library files and entries, product news and mail are
  // wrapped to the screen; notices and software lists are stored whole.
  const LineKind kind = walk.kind();
  const bool wrapped = kind != LineKind::OslList && kind != LineKind::Notice;
  MessageLine l;
  bool room = true;
  while (room && walk.next(l)) {
    switch (l.role) {
      case LineRole::Header:
        if (wrapped && header) {
          const std::string_view h = l.text().substr(0, headerLineSize - 1);
          std::memcpy(header, h.data(), h.size());
          header[h.size()] = '\0';
        }
        break;
      case LineRole::Title:
      case LineRole::Text:
        if (wrapped)
          room = store.addWrapped(l.text());
        else
          room = l.joinsPrevious ? store.appendToLast(l.text()) : store.add(l.text());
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
  fillLines(walk, b, text.headerLine);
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
  if (record.lineKind() != LineKind::OslList) text.headerLine[0] = '\0';
  MessageLines walk(reader, record);
  loadMessage(walk);
}

}  // namespace kiro
