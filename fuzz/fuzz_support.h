#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the fuzz harnesses share: a checked condition that names itself when
// it fails, a file in memory that one run reuses for every input, and the
// placement of a log right before the end of the reader's first chunk.
namespace kiro::fuzz {

[[noreturn]] void failed(const char* what, const char* file, int line);

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) ::kiro::fuzz::failed(#cond, __FILE__, __LINE__); \
  } while (0)

// Whether n bytes at a and b are equal. The harnesses compare with this
// rather than memcmp, whose fuzzer hook would record each comparison of the
// harness as if the program's code had made it, and cost more than the
// comparison.
bool equalBytes(const char* a, const char* b, std::size_t n);
inline bool equalBytes(std::string_view a, std::string_view b) {
  return a.size() == b.size() && equalBytes(a.data(), b.data(), a.size());
}

// A file without a name (memfd) that holds each input in turn: the
// descriptor stays open for the whole run, only its bytes change.
class MemFile {
 public:
  MemFile();
  ~MemFile();
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  // The file now holds exactly `bytes`.
  void set(std::string_view bytes);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string held_;  // what the file holds
};

// The log a harness reads: the input's bytes, alone or behind lines of
// filler that end `back` bytes before the end of the reader's first
// 64512-byte chunk (so that the input's lines, end marks and headers
// straddle it). The filler holds no header, no library-list line, no
// prompt and no 0x1A: the scan and the rewrite keep it as it is, and it
// leaves the classifier as it found it.
struct PlacedLog {
  std::string file;         // the whole log
  std::size_t inputAt = 0;  // where the input's bytes begin (the filler's size)
  std::uint32_t fillerLines = 0;
};

// Places `input` after filler when `placement` has its top bit set (back =
// (placement & 0x7F) * 3 + 1), else at the start of the file. `out` is
// reused from one input to the next (only placeLog writes it).
void placeLog(std::uint8_t placement, std::string_view input, PlacedLog& out);

}  // namespace kiro::fuzz
