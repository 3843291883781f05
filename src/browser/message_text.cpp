#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/sjis_text.h"
#include "browser/browser_texts.h"
#include "browser/log_adapter.h"
#include "browser/message_viewer.h"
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

// The bytes of a reader line without its CR LF (or lone LF).
std::string_view content(const LogLine& l) {
  std::uint32_t n = l.length;
  if (n > 0 && l.bytes[n - 1] == '\n') --n;
  if (n > 0 && l.bytes[n - 1] == '\r') --n;
  return std::string_view(l.bytes, n);
}

bool beginsWith(const LogLine& l, std::string_view prefix) {
  return l.length >= prefix.size() && std::memcmp(l.bytes, prefix.data(), prefix.size()) == 0;
}

class TextBuilder {
 public:
  explicit TextBuilder(MessageText& t) : t_(t) {
    t_.lineCount = 0;
    t_.usedBytes = 0;
  }

  // Stores a display line; false (nothing stored) when it would leave fewer
  // than reserveBytes free.
  bool add(std::string_view s) {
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

  // Appends to the last display line (the notice pages the service split).
  bool appendToLast(std::string_view s) {
    if (t_.lineCount == 0) return add(s);
    if (t_.usedBytes + s.size() + reserveBytes > messageTextSize) return false;
    std::memcpy(t_.bytes.data() + t_.usedBytes - 1, s.data(), s.size());
    t_.usedBytes += static_cast<std::uint32_t>(s.size());
    t_.bytes[t_.usedBytes - 1] = '\0';
    return true;
  }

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

  std::uint32_t count() const { return t_.lineCount; }
  const char* line(std::uint32_t i) const { return t_.line(i); }

  // Drops the last `n` display lines.
  void dropLast(std::uint32_t n) {
    t_.lineCount -= n;
    t_.usedBytes = t_.lineCount == 0 ? 0 : t_.lineOffsets[t_.lineCount];
  }

  // The reserve kept behind every line is what the end line and the end
  // mark take.
  void finish() {
    store(endOfMessageLine);
    t_.bytes[t_.usedBytes++] = 0x1A;
  }

 private:
  // Whether the byte at `at` starts a double-byte character, counting
  // characters from `from` (a piece always starts on a character).
  static bool leadAt(std::string_view s, std::size_t from, std::size_t at) {
    std::size_t i = from;
    while (i < at) i += isLeadByte(s[i]) ? 2 : 1;
    return i == at && isLeadByte(s[at]);
  }

  MessageText& t_;
};

void loadOslList(LogReader& reader, TextBuilder& b) {
  LogLine l;
  if (!nextLogLine(reader, l)) return;
  for (;;) {
    if (l.length == 2 && l.bytes[0] == '\r') {
      if (!b.add("")) return;
    } else if (beginsWith(l, browser_text::prefixListPrompt)) {
      // The prompt between list pages, the user's command, then either the
      // next list line ('.' at byte 4) or the end of the list.
      if (!nextLogLine(reader, l) || !nextLogLine(reader, l)) return;
      if (l.length > 4 && l.bytes[4] == '.') continue;
      return;
    } else if (endsMessage(l)) {
      // A header, or another service prompt: a list cut short never runs
      // on into what follows it.
      return;
    } else if (!b.add(content(l))) {
      return;
    }
    if (!nextLogLine(reader, l)) return;
  }
}

void loadNotice(LogReader& reader, TextBuilder& b) {
  LogLine l;
  bool joinNext = false;
  while (nextLogLine(reader, l)) {
    if (beginsWith(l, browser_text::prefixNoticeEnd)) return;
    // A notice whose closing question never came (the user went on with a
    // command, or the capture stopped) ends at the service's next prompt or
    // header instead of running on through the rest of the log.
    if (endsMessage(l)) return;
    if (beginsWith(l, browser_text::prefixPagePrompt)) {
      joinNext = true;
      continue;
    }
    if (joinNext && l.length < 3) continue;
    if (!(joinNext ? b.appendToLast(content(l)) : b.add(content(l)))) return;
    joinNext = false;
  }
}

// A page counter line of the service: '/' at byte 3, a digit at byte 2;
// bytes 1-2 the page, bytes 5-6 the number of pages.
enum class Counter { None, LastPage, MorePages };

Counter pageCounter(const char* p) {
  std::size_t n = std::strlen(p);
  if (n < 4 || p[3] != '/' || p[2] < '0' || p[2] > '9') return Counter::None;
  char total1 = n > 5 ? p[5] : '\0';
  char total2 = n > 6 ? p[6] : '\0';
  return (p[1] == total1 && p[2] == total2) ? Counter::LastPage : Counter::MorePages;
}

void loadLines(LogReader& reader, TextBuilder& b) {
  LogLine l;
  while (nextLogLine(reader, l)) {
    if (endsMessage(l)) {
      if (b.count() < 2) return;
      Counter c = pageCounter(b.line(b.count() - 2));
      if (c == Counter::None) return;
      b.dropLast(2);
      if (c == Counter::LastPage) return;
      // More pages follow: the prompt that ended this screen is dropped,
      // and so is the user's answer on the next line.
      if (!nextLogLine(reader, l)) return;
      continue;
    }
    if (!b.addWrapped(content(l))) return;
  }
}

}  // namespace

MessageText& messageText() { return text; }

void loadMessage(LogReader& reader, const TitleRecord& record) {
  TextBuilder b(text);
  // Where the message ends must not depend on what was read before it: the
  // entries of a library list are headers only while its state is on.
  classifyAsAfterHeader(record.kind);
  switch (record.lineKind()) {
    case LineKind::OslList:
      loadOslList(reader, b);
      break;
    case LineKind::Notice:
      loadNotice(reader, b);
      break;
    default:
      loadLines(reader, b);
      break;
  }
  b.finish();
}

void readMessage(LogReader& reader, const TitleRecord& record) {
  seekLog(reader, record.logOffset);
  if (record.lineKind() == LineKind::Notice) {
    text.headerLine[0] = '\0';
  } else if (record.lineKind() != LineKind::OslList) {
    LogLine l;
    if (nextLogLine(reader, l)) {
      std::string_view c = content(l);
      std::memcpy(text.headerLine, c.data(), c.size());
      text.headerLine[c.size()] = '\0';
    } else {
      text.headerLine[0] = '\0';
    }
  }
  loadMessage(reader, record);
}

}  // namespace kiro
