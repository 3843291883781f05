#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// Bytes for a file gathered into large writes: the title output of a large
// log and a copy of thousands of messages would cost more in single writes
// of a line each than in reading the log.
namespace kiro {

class OutputBuffer {
 public:
  static constexpr std::size_t defaultCapacity = std::size_t{1} << 20;

  // Writes go to fd, which stays the caller's; `capacity` bytes are
  // gathered before a write (at least 1).
  explicit OutputBuffer(int fd, std::size_t capacity = defaultCapacity);

  // Adds the bytes; a write of everything gathered follows once the
  // buffer holds `capacity` bytes or more. Fails as writeAll (DiskFull for
  // a short write); the bytes not written are dropped.
  Status append(std::string_view bytes);
  // The same for bytes formatted in place: format(at) writes at most
  // `room` bytes at `at` and returns how many it wrote.
  template <class Format>
  Status appendFormatted(std::size_t room, Format format) {
    const std::size_t at = bytes_.size();
    bytes_.resize_and_overwrite(at + room, [&](char* p, std::size_t) { return at + format(p + at); });
    if (bytes_.size() >= capacity_) return flush();
    return ok();
  }
  // Writes what is gathered.
  Status flush();

  // Bytes handed to the file without error so far, and bytes gathered and
  // not written yet.
  std::uint64_t written() const { return written_; }
  std::size_t pending() const { return bytes_.size(); }

 private:
  int fd_;
  std::size_t capacity_;
  std::string bytes_;
  std::uint64_t written_ = 0;
};

}  // namespace kiro
