#include "logindex/line_classifier.h"

#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/sjis_text.h"
#include "logindex/line_patterns.h"

namespace kiro {

namespace {

bool isWideSpace(const char* p) {
  return static_cast<std::uint8_t>(p[0]) == 0x81 && static_cast<std::uint8_t>(p[1]) == 0x40;
}

LineClass header(LineKind kind, std::uint32_t mark = 0) { return LineClass{true, kind, mark}; }

// "Begins with the word and CR LF": the line is the word alone, ended by
// CR LF or by LF alone.
bool isWordAlone(std::string_view line, std::string_view wordCrLf) {
  if (beginsWith(line, wordCrLf)) return true;
  const std::string_view word = wordCrLf.substr(0, wordCrLf.size() - 2);
  return line.size() == word.size() + 1 && beginsWith(line, word) && line.back() == '\n';
}

// Lines that begin with '#': board and library-file headers ("#" number
// "/" ... with the board name behind a full-width space or two spaces),
// mail headers, and the "#" number entries of product news and library
// lists.
LineClass classifyNumbered(const char* line, std::uint32_t length, bool libraryMode) {
  if (lengthAsCrLf(line, length) < 5) return {};
  // The first '/': within the first six bytes (a board or library-file
  // header), further on (a mail header), or none.
  std::uint32_t at = 0;
  const std::uint32_t near = length < 6 ? length : 6;
  while (at < near && line[at] != '/') ++at;
  if (at == near && length > near) {
    const void* slash = std::memchr(line + near, '/', length - near);
    at = slash ? static_cast<std::uint32_t>(static_cast<const char*>(slash) - line) : length;
  }
  if (at < length) {
    if (at <= 5) {
      // The pairs that lie wholly before the line's first CR: the first 16
      // at once where the line is long enough to be read 17 bytes at a time
      // (the mark usually stands there), the rest one by one.
      std::uint32_t i = 0;
#if defined(__SSE2__)
      if (length >= 17) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 1));
        const __m128i wide = _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8('\x81')), _mm_cmpeq_epi8(next, _mm_set1_epi8('\x40')));
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i two = _mm_and_si128(_mm_cmpeq_epi8(here, space), _mm_cmpeq_epi8(next, space));
        const __m128i cr = _mm_cmpeq_epi8(next, _mm_set1_epi8('\r'));
        const auto stops = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(wide, two), cr)));
        if (stops != 0) {
          i = static_cast<std::uint32_t>(__builtin_ctz(stops));
          if (static_cast<std::uint32_t>(_mm_movemask_epi8(wide)) >> i & 1) return header(LineKind::BoardMessage, i);
          if (static_cast<std::uint32_t>(_mm_movemask_epi8(two)) >> i & 1) return header(LineKind::LibraryFile, i);
          i = length;  // the CR comes first
        } else {
          i = 16;
        }
      }
#endif
      for (; i + 1 < length && line[i + 1] != '\r'; ++i) {
        if (isWideSpace(line + i)) return header(LineKind::BoardMessage, i);
        if (line[i] == ' ' && line[i + 1] == ' ') return header(LineKind::LibraryFile, i);
      }
    } else {
      if (length < 18) return {};
      for (std::uint32_t i = 1; i <= 8; ++i)
        if (!isAsciiDigit(line[i])) return {};
      for (std::uint32_t i = 9; i <= 17; ++i)
        if (line[i] != ' ') return {};
      return header(LineKind::Mail);
    }
  }
  std::uint32_t i = 1;
  while (i < length && isAsciiDigit(line[i])) ++i;
  if (i == 1 || i >= length || line[i] != ' ') return {};
  if (i + 2 < length && isWideSpace(line + i + 1)) return header(LineKind::ProductNews, i);
  if (libraryMode) return header(LineKind::LibraryEntry, i);
  return {};
}

LineClass classify(const char* line, std::uint32_t length, ClassifierState& state) {
  if (length == 0) return {};
  const std::string_view text(line, length);
  switch (static_cast<std::uint8_t>(line[0])) {
    case '#':
      return classifyNumbered(line, length, state.libraryMode);
    case '*':
      return beginsWith(text, patterns::profilePromptKana) ? header(LineKind::Notice) : LineClass{};
    case 0x81:
      return beginsWith(text, patterns::profilePrompt) ? header(LineKind::Notice) : LineClass{};
    case 0x82:
      return isWordAlone(text, patterns::oslPage) ? header(LineKind::OslList) : LineClass{};
    case 0x83:
      if (isWordAlone(text, patterns::libraryList)) state.libraryMode = true;
      return {};
    default:
      return {};
  }
}

}  // namespace

LineClass classifyLine(const char* line, std::uint32_t lineLength, ClassifierState& state) {
  LineClass c = classify(line, lineLength, state);
  if (c && c.kind != LineKind::LibraryEntry) state.libraryMode = false;
  return c;
}

bool isCommandPrompt(const char* line, std::uint32_t lineLength) {
  if (lineLength < 9) return false;
  const std::string_view text(line, lineLength);
  if (beginsWith(text, patterns::numberOrCommand)) return true;
  return beginsWith(text, patterns::command) && (line[8] == '=' || line[8] == '(');
}

bool isMessageEnd(const char* line, std::uint32_t lineLength, ClassifierState& state) {
  bool headerFound = classifyLine(line, lineLength, state).isHeader;
  return headerFound || isCommandPrompt(line, lineLength);
}

const LineFilter& headerCandidates() {
  static const LineFilter filter = [] {
    LineFilter f;
    f.set('#', LineFilter::Any);
    f.set('*', LineFilter::Any);
    auto second = [&](std::string_view text) {
      f.set(static_cast<std::uint8_t>(text[0]), LineFilter::Second, static_cast<std::uint8_t>(text[1]));
    };
    second(patterns::profilePrompt);
    second(patterns::oslPage);
    second(patterns::libraryList);
    return f;
  }();
  return filter;
}

}  // namespace kiro
