#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "logindex/line_reader.h"

namespace kiro::fuzz {

void failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

bool equalBytes(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

MemFile::MemFile() : fd_(::memfd_create("kiro-fuzz", 0)) {
  if (fd_ < 0) {
    std::perror("memfd_create");
    std::abort();
  }
}

MemFile::~MemFile() { ::close(fd_); }

void MemFile::set(std::string_view bytes) {
  // Only the bytes after the part the file already holds are written: the
  // filler in front of placed inputs stays from one input to the next.
  // Whole blocks first, through the C library's compare (the filler is
  // 63 KB, which a loop checked by the address sanitizer at every load made
  // a tenth of each input's time), then 64-byte pieces of the first block
  // that differs, then the bytes of its first piece that differs.
  std::size_t same = 0;
  const std::size_t common = std::min(bytes.size(), held_.size());
  for (std::size_t step : {4096, 64})
    while (same + step <= common && std::memcmp(bytes.data() + same, held_.data() + same, step) == 0) same += step;
  while (same < common && bytes[same] == held_[same]) ++same;
  if (bytes.size() < held_.size()) FUZZ_CHECK(::ftruncate(fd_, static_cast<off_t>(bytes.size())) == 0);
  for (std::size_t done = same; done < bytes.size();) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  held_.resize(same);
  held_.append(bytes.substr(same));
}

void placeLog(std::uint8_t placement, std::string_view input, PlacedLog& out) {
  // Whole filler lines of 1024 bytes: few lines, so that reading past them
  // costs little per input.
  constexpr std::size_t lineBytes = 1024;
  static const std::string lines = [] {
    std::string l(lineBytes - 2, 'f');
    l += "\r\n";
    std::string all;
    while (all.size() + lineBytes <= LogReader::chunkSize) all += l;
    return all;
  }();
  // The whole filler lines a placed input left in `out` stay for the next
  // one that needs as many: only the last filler line is written again.
  const std::uint32_t heldLines = out.fillerLines;
  out.fillerLines = 0;
  if (placement & 0x80) {
    const std::size_t end = LogReader::chunkSize - ((placement & 0x7F) * 3u + 1u);
    std::size_t whole = 0;
    while ((whole + 1) * lineBytes <= end - 2) ++whole;
    if (heldLines == whole + 1)
      out.file.resize(whole * lineBytes);
    else
      out.file.assign(lines, 0, whole * lineBytes);
    out.file.append(end - out.file.size() - 2, 'g');
    out.file += "\r\n";
    out.fillerLines = static_cast<std::uint32_t>(whole + 1);
  } else {
    out.file.clear();
  }
  out.inputAt = out.file.size();
  out.file.append(input);
}

}  // namespace kiro::fuzz
