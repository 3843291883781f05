#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// A second, deliberately plain reading of how a capture log becomes its
// title list: the whole file in one string, every rule spelled out byte by
// byte, no windows and no vector passes, sharing no code with the index.
// The list conformance test and the fuzzers hold the real reader, scanner
// and list writer against it.
namespace kiro::test::plainscan {

enum class Got { Line, End };

// Lines of the file: up to and including an LF, or up to a 0x1A, or to the
// end of the file, of any length. A run of 0x1A bytes at the start of a
// line is a line of its own when more of the file follows it; a run that
// reaches the end of the file ends the lines.
struct Reader {
  const std::string& d;
  std::size_t pos = 0;
  bool over = false;
  std::string_view line;  // into d
  std::size_t start = 0;

  Got next() {
    line = {};
    if (over) return Got::End;
    start = pos;
    if (pos >= d.size()) {
      over = true;
      return Got::End;
    }
    if (d[pos] == '\x1A') {
      std::size_t e = pos;
      while (e < d.size() && d[e] == '\x1A') ++e;
      if (e == d.size()) {
        over = true;
        return Got::End;
      }
      line = std::string_view(d).substr(pos, e - pos);
      pos = e;
      return Got::Line;
    }
    // Up to the first LF (included) or 0x1A, found with two byte searches.
    const char* lf = static_cast<const char*>(std::memchr(d.data() + pos, '\n', d.size() - pos));
    std::size_t e = lf ? static_cast<std::size_t>(lf - d.data()) + 1 : d.size();
    if (const void* mark = std::memchr(d.data() + pos, '\x1A', e - pos))
      e = static_cast<std::size_t>(static_cast<const char*>(mark) - d.data());
    line = std::string_view(d).substr(pos, e - pos);
    pos = e;
    return Got::Line;
  }
};

struct Record {
  int kind = 0;
  std::uint32_t logOffset = 0, lineNumber = 0;
  std::string authorId, postDate, titleLine;
  int hasRef = 0;
  std::uint16_t commentTo = 0;
};

// The records of the log `file`, in log order.
std::vector<Record> scan(const std::string& file);
// The same into `out`, whose room is reused (the fuzzers scan every input).
void scan(const std::string& file, std::vector<Record>& out);

// One output line of a record: the Tag prefix when a path is given, the
// title text by the column setting, CR LF.
std::string outputLine(const Record& r, int column, const std::string* tagPath);

}  // namespace kiro::test::plainscan
