#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"
#include "logindex/line_reader.h"

struct XXH3_state_s;

// A hash of the log's bytes as the scan read them, so that the rewrite can
// refuse a log that was changed anywhere in them since (a same-size edit
// included, which no header check sees), while bytes appended behind them
// stay welcome. The hash is XXH3 (64 bits): it runs at the speed of memory,
// so hashing each chunk as the scan's reader fills it costs the first page
// next to nothing and reads no byte twice.
namespace kiro {

// The first `length` bytes of the log hash to `value`.
struct ScannedHash {
  std::uint64_t length = 0;
  std::uint64_t value = 0;
};

// Watches the scan's reader (LogReader::observeFills, set before
// openReadBuffer) and hashes the file's bytes in the order the fills read
// them, as long as each fill goes on where the bytes hashed so far end.
class ScanHasher final : public FillObserver {
 public:
  ScanHasher();
  ~ScanHasher() override;
  ScanHasher(const ScanHasher&) = delete;
  ScanHasher& operator=(const ScanHasher&) = delete;

  void chunkFilled(std::uint64_t offset, const std::uint8_t* data, std::size_t length) override;

  // Bytes from the start of the file that the fills have hashed.
  std::uint64_t hashedBytes() const { return hashed_; }

  // The hash of every byte the fills read, and at least of the first
  // `atLeast` bytes: those the fills left out (a fill that jumped ahead) are
  // read from `fd` now. Fails as that read, Changed when the file is
  // shorter than `atLeast`, OutOfMemory when no hash state could be had.
  Result<ScannedHash> finish(int fd, std::uint64_t atLeast);

 private:
  XXH3_state_s* state_;
  std::uint64_t hashed_ = 0;
};

// Whether the first `hash.length` bytes of `fd` still hash to `hash.value`:
// Changed when they do not (or the file is shorter), the read's failure
// when they cannot be read, OutOfMemory.
Status checkScannedBytes(int fd, const ScannedHash& hash);

}  // namespace kiro
