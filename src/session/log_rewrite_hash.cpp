#include "session/log_rewrite_hash.h"

#include <xxhash.h>
// On x86-64 the library picks the widest vectors the processor has (AVX2,
// AVX-512) at run time; its plain entry points use SSE2 alone.
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <memory>
#include <new>

#include "platform/dos/file_io.h"

namespace kiro {

namespace {

// Reads of 128 KiB: the bytes are still in the processor's cache when the
// hash takes them (reads of 256 KiB and more ran five times slower here).
constexpr std::size_t readBytes = std::size_t{128} << 10;

// Feeds `state` the bytes of `fd` from `from` to `to`, as they stand now.
Status hashFileRange(XXH3_state_t* state, int fd, std::uint64_t from, std::uint64_t to) {
  if (from >= to) return ok();
  std::unique_ptr<char[]> buf(new (std::nothrow) char[readBytes]);
  if (!buf) return failWith(ErrorCode::OutOfMemory);
  KIRO_TRY(seekFile(fd, from));
  while (from < to) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(readBytes, to - from));
    Result<std::size_t> got = readFile(fd, buf.get(), want);
    if (!got) return Fail{got.error()};
    if (*got == 0) return failWith(ErrorCode::Changed);
    XXH3_64bits_update(state, buf.get(), *got);
    from += *got;
  }
  return ok();
}

}  // namespace

ScanHasher::ScanHasher() : state_(XXH3_createState()) {
  if (state_) XXH3_64bits_reset(state_);
}

ScanHasher::~ScanHasher() { XXH3_freeState(state_); }

void ScanHasher::chunkFilled(std::uint64_t offset, const std::uint8_t* data, std::size_t length) {
  // A chunk read again, or read on from where a short one ended, adds only
  // the bytes behind those hashed; one past a gap adds nothing (finish
  // reads the gap and what follows from the file).
  if (!state_ || offset > hashed_ || offset + length <= hashed_) return;
  const std::size_t skip = static_cast<std::size_t>(hashed_ - offset);
  XXH3_64bits_update(state_, data + skip, length - skip);
  hashed_ = offset + length;
}

Result<ScannedHash> ScanHasher::finish(int fd, std::uint64_t atLeast) {
  if (!state_) return failWith(ErrorCode::OutOfMemory);
  KIRO_TRY(hashFileRange(state_, fd, hashed_, atLeast));
  hashed_ = std::max(hashed_, atLeast);
  return ScannedHash{hashed_, XXH3_64bits_digest(state_)};
}

Status checkScannedBytes(int fd, const ScannedHash& hash) {
  XXH3_state_t* state = XXH3_createState();
  if (!state) return failWith(ErrorCode::OutOfMemory);
  XXH3_64bits_reset(state);
  Status s = hashFileRange(state, fd, 0, hash.length);
  const bool same = s && XXH3_64bits_digest(state) == hash.value;
  XXH3_freeState(state);
  if (!s) return s;
  return same ? ok() : failWith(ErrorCode::Changed);
}

}  // namespace kiro
