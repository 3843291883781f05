#include "logindex/line_reader.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/quiet_thread.h"
#include "logindex/wide_pass.h"

namespace kiro {

namespace {

constexpr std::uint8_t mark = 0x1A;

// Where the line at p ends within n bytes: the index of its first LF or
// 0x1A, or n when neither comes. The first 64 bytes are looked at in one
// go, so that the common short line costs no guess of where it ends; the
// search reads up to 63 bytes past p + n, which the window always has
// behind its data, and the bytes there never count.
inline std::uint32_t findLineEnd(const std::uint8_t* p, std::uint32_t n) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sub = _mm_set1_epi8(static_cast<char>(mark));
  auto ends16 = [&](std::uint32_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return static_cast<std::uint64_t>(
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, sub)))));
  };
  for (std::uint32_t i = 0; i < n; i += 64) {
    const std::uint64_t m = ends16(i) | ends16(i + 16) << 16 | ends16(i + 32) << 32 | ends16(i + 48) << 48;
    if (m != 0) {
      const std::uint32_t at = i + static_cast<std::uint32_t>(__builtin_ctzll(m));
      return at < n ? at : n;
    }
  }
  return n;
#else
  const void* lf = std::memchr(p, '\n', n);
  const std::uint32_t lfAt = lf ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(lf) - p) : n;
  const void* sub = std::memchr(p, mark, lfAt);
  return sub ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(sub) - p) : lfAt;
#endif
}

// Offsets are 32-bit: a byte at 0xFFFFFFFF or beyond (a log that grew past
// its scan) is never data, so every line start stays representable.
constexpr std::uint64_t dataLimit = 0xFFFFFFFFu;
constexpr std::uint64_t sizeLimit = std::uint64_t{1} << 32;

}  // namespace

// The helper thread of reading ahead and its window. The reader asks for a
// chunk (request) and takes it when it moves on (take); the thread reads it
// meanwhile. The state word hands the window over: while Asked, only the
// thread touches the window and the read's result; otherwise only the
// reader does. A scan asks for the next chunk every few tens of
// microseconds, sooner than a sleeping thread wakes: the thread waits for
// the next ask spinning for a while before it sleeps, so that asking costs
// the reader no system call while the scan goes on, and the reader waits
// for a read under way spinning as well (it takes a few microseconds).
class LogReader::ChunkAhead {
 public:
  ChunkAhead() = default;
  ChunkAhead(const ChunkAhead&) = delete;
  ChunkAhead& operator=(const ChunkAhead&) = delete;
  ~ChunkAhead() {
    if (running_) {
      settle();
      state_.store(Stop, std::memory_order_seq_cst);
      wake();
      pthread_join(thread_, nullptr);
    }
    delete[] window_;
  }

  // A window (zeroed, as the reader's own: what lies behind the data is
  // never undefined) and the thread; false without either.
  bool start(const LogReader* reader) {
    reader_ = reader;
    window_ = new (std::nothrow) std::uint8_t[windowSize]();
    if (window_ == nullptr) return false;
    // The thread takes no signal: they stay with the program's own thread.
    running_ = startQuietThread(thread_, &ChunkAhead::run, this);
    return running_;
  }

  // Has `chunk` read, unless it is asked for or read already.
  void request(std::uint32_t chunk) {
    if (chunk_ == chunk && state_.load(std::memory_order_relaxed) != Idle) return;
    settle();
    chunk_ = chunk;
    // Paired with the thread's sleeping_ then state_: either the thread
    // sees the ask before it sleeps, or the reader sees it asleep.
    state_.store(Asked, std::memory_order_seq_cst);
    if (sleeping_.load(std::memory_order_seq_cst)) wake();
  }

  // Swaps `window` for the one holding `chunk` read whole with the byte
  // behind it (the file goes on past it); false, leaving `window`, where
  // the chunk was not asked for or the read found less.
  bool take(std::uint32_t chunk, std::uint8_t*& window) {
    if (state_.load(std::memory_order_relaxed) == Idle || chunk_ != chunk) return false;
    settle();
    state_.store(Idle, std::memory_order_relaxed);
    if (got_ != std::size_t{chunkSize} + 1) return false;
    std::swap(window, window_);
    return true;
  }

 private:
  enum : std::uint32_t { Idle, Asked, Read, Stop };
  // How long the thread spins for the next ask before it sleeps.
  static constexpr auto spinFor = std::chrono::microseconds(500);
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

  // Waits for the read asked for, if any, to be done.
  void settle() {
    for (unsigned spins = 0; state_.load(std::memory_order_acquire) == Asked;) waitStep(spins);
  }

  void wake() { ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

  // Waits for state_ to leave `seen`: spinning, then asleep.
  void waitForChange(std::uint32_t seen) {
    const auto until = std::chrono::steady_clock::now() + spinFor;
    for (unsigned spins = 1;; ++spins) {
      if (state_.load(std::memory_order_acquire) != seen) return;
      spinPause();
      if (spins % 256 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    sleeping_.store(true, std::memory_order_seq_cst);
    if (state_.load(std::memory_order_seq_cst) == seen)
      ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state_), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    sleeping_.store(false, std::memory_order_relaxed);
  }

  static void* run(void* self) {
    static_cast<ChunkAhead*>(self)->loop();
    return nullptr;
  }

  void loop() {
    for (;;) {
      const std::uint32_t s = state_.load(std::memory_order_acquire);
      if (s == Stop) return;
      if (s != Asked) {
        waitForChange(s);
        continue;
      }
      got_ = reader_->readAt(std::uint64_t{chunk_} * chunkSize, chunkSize, window_);
      state_.store(Read, std::memory_order_release);
    }
  }

  const LogReader* reader_ = nullptr;
  std::uint8_t* window_ = nullptr;  // windowSize bytes
  std::uint32_t chunk_ = 0;         // the chunk asked for
  std::size_t got_ = 0;             // what its read brought
  std::atomic<std::uint32_t> state_{Idle};
  std::atomic<bool> sleeping_{false};  // the thread is about to sleep, or asleep
  bool running_ = false;
  pthread_t thread_{};
};

LogReader::~LogReader() { closeReadBuffer(); }

void LogReader::beginReadingAhead() {
  if (!isOpen() || ahead_ != nullptr) return;
  // On one processor the spinning thread would only take turns with the
  // scan it is to help.
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) < 2) return;
  std::unique_ptr<ChunkAhead> ahead(new (std::nothrow) ChunkAhead);
  if (ahead && ahead->start(this)) ahead_ = ahead.release();
  readNextAhead();
}

void LogReader::endReadingAhead() { delete std::exchange(ahead_, nullptr); }

// Has the chunk behind the window read ahead when the window holds a whole
// chunk, the file goes on, and reading on would take the next chunk whole.
void LogReader::readNextAhead() {
  if (ahead_ != nullptr && data_ == chunkSize && !fileEndsHere_ && nextRead_ == chunkSize) ahead_->request(chunk_ + 1);
}

Status LogReader::openReadBuffer(int fd) {
  // Opened again without a close, the reader keeps its window and its room
  // for long lines: what the last file left in them lies where this file's
  // earlier chunks and lines would, and is never read as data.
  std::unique_ptr<std::uint8_t[]> kept(std::exchange(window_, nullptr));
  std::unique_ptr<char[]> keptCarry(std::exchange(carry_, nullptr));
  const std::uint32_t keptCapacity = carryCapacity_;
  closeReadBuffer();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failFromErrno();
  if (static_cast<std::uint64_t>(st.st_size) >= sizeLimit) return failWith(ErrorCode::TooLarge);
  // Zeroed once: the line-end search reads a few bytes past the data,
  // which then are never undefined.
  window_ = kept ? kept.release() : new (std::nothrow) std::uint8_t[windowSize]();
  if (window_ == nullptr) return failWith(ErrorCode::OutOfMemory);
  if (keptCarry) {
    carry_ = keptCarry.release();
    carryCapacity_ = keptCapacity;
  }
  fd_ = fd;
  sizeAtOpen_ = static_cast<std::uint64_t>(st.st_size);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fillCount_ = 0;
  fillWindow(0, 0, chunkSize);
  pos_ = 0;
  lineStart_ = 0;
  lineLength_ = 0;
  atEnd_ = false;
  noMemory_ = false;
  return ok();
}

void LogReader::closeReadBuffer() {
  endReadingAhead();
  delete[] window_;
  delete[] carry_;
  window_ = nullptr;
  carry_ = nullptr;
  carryCapacity_ = 0;
  fd_ = -1;
  chunk_ = 0;
  pos_ = 0;
  lo_ = 0;
  data_ = 0;
  lineStart_ = 0;
  lineLength_ = 0;
}

// One read: the bytes of chunk `chunk` from `from` on, `want` of them (fewer
// where the chunk ends). The read asks for one byte more, so that the
// reader knows whether the file goes on behind them: a run of 0x1A that
// reaches their end is then known to end the file or not without another
// read. The bytes before `from` are not the file's until a later fill.
void LogReader::fillWindow(std::uint32_t chunk, std::uint32_t from, std::uint32_t want) {
  chunk_ = chunk;
  lo_ = from;
  data_ = from;
  fileEndsHere_ = false;
  readOn(want);
}

// Reads `want` more bytes of the chunk behind the window's data (fewer
// where the chunk ends), into the window where they belong; the bytes held
// stay where they are, so the lines handed out from them stay valid.
void LogReader::readOn(std::uint32_t asked) {
  const std::uint32_t want = std::min(asked, chunkSize - data_);
  const std::uint64_t start = static_cast<std::uint64_t>(chunk_) * chunkSize + data_;
  tookRead(start, asked, want, readAt(start, want, window_ + data_));
}

// The bytes of the file from `start` on, `want` of them and one more (none
// at or past dataLimit), into `into`; the number read. A read error counts
// as the end of the file. Touches no member but fd_, which stays as it is
// while the reader is open.
std::size_t LogReader::readAt(std::uint64_t start, std::uint32_t want, std::uint8_t* into) const {
  const std::size_t ask =
      start >= dataLimit ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(want + 1, dataLimit - start));
  std::size_t got = 0;
  while (got < ask) {
    ssize_t r = ::pread(fd_, into + got, ask - got, static_cast<off_t>(start + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return 0;  // a read error counts as the end of the file
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// The window after a read of `want` bytes at its data's end (`asked` for
// before the chunk's end cut it) that brought `got` bytes.
void LogReader::tookRead(std::uint64_t start, std::uint32_t asked, std::uint32_t want, std::size_t got) {
  ++fillCount_;
  const std::uint32_t added = got > want ? want : static_cast<std::uint32_t>(got);
  fileEndsHere_ = got <= want;
  if (observer_ && added > 0) observer_->chunkFilled(start, window_ + data_, added);
  data_ += added;
  // Behind the data, 0x1A up to and including the byte after the chunk.
  if (fileEndsHere_) std::memset(window_ + data_, mark, chunkSize + 2 - data_);
  // Reading on takes twice as much each time, up to a whole chunk: a
  // message looked at after a seek costs one small read, a long one or a
  // pass through the log soon reads whole chunks.
  nextRead_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{asked} * 2, chunkSize));
}

// Brings more of the file behind the window's data: the rest of the chunk
// when the window holds only its beginning, else the next chunk. False at
// the end of the file.
bool LogReader::readMore() {
  if (fileEndsHere_) return false;
  if (data_ < chunkSize) {
    const std::uint32_t before = data_;
    readOn(nextRead_);
    readNextAhead();
    return data_ > before;
  }
  pos_ = 0;
  if (ahead_ != nullptr && nextRead_ == chunkSize && ahead_->take(chunk_ + 1, window_)) {
    // Read ahead whole: the window as fillWindow's read leaves it.
    chunk_ += 1;
    lo_ = 0;
    data_ = 0;
    tookRead(std::uint64_t{chunk_} * chunkSize, chunkSize, chunkSize, std::size_t{chunkSize} + 1);
  } else {
    fillWindow(chunk_ + 1, 0, nextRead_);
  }
  readNextAhead();
  return data_ > 0;
}

// Moves on to the next chunk while pos_ stands at the end of the window's
// data; false at the end of the file.
bool LogReader::nextChunkIfDone() {
  while (pos_ >= data_)
    if (!readMore()) return false;
  return true;
}

// Room in carry_ for n more bytes of the line held there; false without
// memory.
bool LogReader::reserve(std::uint32_t n) {
  const std::uint64_t need = std::uint64_t{carried_} + n;
  if (need > carryCapacity_) {
    std::uint64_t cap = std::max<std::uint64_t>({need, std::uint64_t{carryCapacity_} * 2, 4096});
    cap = std::min<std::uint64_t>(cap, 0xFFFFFFFFu);
    if (need > cap) return false;
    // Zeroed, padding included: what lies behind a line is never undefined.
    char* grown = new (std::nothrow) char[cap + LogReader::linePadding]();
    if (grown == nullptr) return false;
    if (carried_ > 0) std::memcpy(grown, carry_, carried_);
    delete[] carry_;
    carry_ = grown;
    carryCapacity_ = static_cast<std::uint32_t>(cap);
  }
  return true;
}

// A line that runs on past the window's data into the next chunks: copied
// a chunk at a time up to its LF, a 0x1A (which stays for the next call)
// or the end of the file.
ReadStatus LogReader::carryLine(LineView& line) {
  carried_ = 0;
  for (;;) {
    const std::uint8_t* p = window_ + pos_;
    const std::uint32_t avail = data_ - pos_;
    const std::uint32_t end = findLineEnd(p, avail);
    const bool ended = end < avail;
    const std::uint32_t take = ended && p[end] == '\n' ? end + 1 : end;
    if (!reserve(take)) {
      noMemory_ = true;
      return ReadStatus::OutOfMemory;
    }
    std::memcpy(carry_ + carried_, p, take);
    carried_ += take;
    pos_ += take;
    if (ended || !readMore()) break;
  }
  line = {carry_, carried_};
  lineLength_ = carried_;
  return ReadStatus::Line;
}

// A run of 0x1A at pos_: a line of its own when more of the file follows
// it, else the file's end mark and the end of the log.
ReadStatus LogReader::markRun(LineView& line) {
  const std::uint32_t startChunk = chunk_;
  const std::uint32_t startPos = pos_;
  std::uint32_t count = 0;
  for (;;) {
    while (pos_ < data_ && window_[pos_] == mark) {
      ++pos_;
      ++count;
    }
    if (pos_ < data_) break;
    if (!readMore()) {
      atEnd_ = true;
      line = {reinterpret_cast<const char*>(window_ + data_), 0};
      return ReadStatus::EndOfLog;
    }
  }
  if (chunk_ == startChunk) {
    line = {reinterpret_cast<const char*>(window_ + startPos), count};
  } else {
    // The run crossed a chunk's end: the bytes are all 0x1A.
    carried_ = 0;
    if (!reserve(count)) {
      noMemory_ = true;
      return ReadStatus::OutOfMemory;
    }
    std::memset(carry_, mark, count);
    carried_ = count;
    line = {carry_, count};
  }
  lineLength_ = count;
  return ReadStatus::Line;
}

ReadStatus LogReader::readLineView(LineView& line) {
  // Most lines end with an LF inside the window's data.
  if (pos_ < data_ && !noMemory_ && !atEnd_) {
    const std::uint8_t* p = window_ + pos_;
    const std::uint32_t end = findLineEnd(p, data_ - pos_);
    if (pos_ + end < data_ && p[end] == '\n') {
      const std::uint32_t n = end + 1;
      lineStart_ += lineLength_;
      line = {reinterpret_cast<const char*>(p), n};
      pos_ += n;
      lineLength_ = n;
      return ReadStatus::Line;
    }
  }
  static const char empty[linePadding + 1] = {};
  line = {empty, 0};
  if (window_ == nullptr) return ReadStatus::EndOfLog;
  if (noMemory_) return ReadStatus::OutOfMemory;
  lineStart_ += lineLength_;
  lineLength_ = 0;
  if (atEnd_ || !nextChunkIfDone()) {
    atEnd_ = true;
    return ReadStatus::EndOfLog;
  }
  for (;;) {
    const std::uint8_t* p = window_ + pos_;
    const std::uint32_t avail = data_ - pos_;
    const std::uint32_t end = findLineEnd(p, avail);
    if (end < avail && p[end] == '\n') {
      const std::uint32_t n = end + 1;
      line = {reinterpret_cast<const char*>(p), n};
      pos_ += n;
      lineLength_ = n;
      return ReadStatus::Line;
    }
    if (end == 0) return markRun(line);  // a 0x1A starts the line
    // Ended by a 0x1A (which stays for the next call) or by the end of the file.
    if (end < avail || fileEndsHere_) {
      line = {reinterpret_cast<const char*>(p), end};
      pos_ += end;
      lineLength_ = end;
      return ReadStatus::Line;
    }
    if (data_ == chunkSize) return carryLine(line);
    // The window holds only the beginning of its chunk: the rest of the
    // line is read in behind it, where the line stays whole.
    (void)readMore();
  }
}

namespace {
bool gNarrowOnly = false;
}  // namespace

void LogReader::useNarrowVectorsOnly(bool narrow) { gNarrowOnly = narrow; }

ReadStatus LogReader::readWantedLineView(LineView& line, const LineFilter& filter, std::uint32_t& passed) {
  if (window_ == nullptr || noMemory_ || atEnd_) return readLineView(line);
  lineStart_ += lineLength_;
  lineLength_ = 0;
  if (!nextChunkIfDone()) return readLineView(line);
  // Pass over the unwanted LF-ended lines of the window's data in bulk and
  // leave the rest (a wanted line, one that crosses the chunk's end or
  // meets a 0x1A) to readLineView.
  const std::uint8_t* w = window_;
  const std::uint32_t end = data_;
  auto wanted = [&](std::uint32_t at) {
    std::uint8_t how = filter.want[w[at]];
    return how == LineFilter::Any || (how == LineFilter::Second && w[at + 1] == filter.second[w[at]]);
  };
  std::uint32_t s = pos_;
  std::uint32_t count = 0;
  if (s < end && !wanted(s)) {
    std::uint32_t i = s;
    bool stop = false;
#if defined(__SSE2__)
    if (filter.wide) {
      wide::Pass p{w, end, filter.want.data(), filter.second.data(), filter.anyFirsts.data(),
                   filter.pairFirsts.data(), filter.pairSeconds.data(), filter.nibbles.data(), i, s, count, false, 0};
      if (!gNarrowOnly && filter.nibblesExact && wide::haveAvx2()) wide::passAvx2(p);
      else wide::passSse2(p);
      if (p.lineEnd != 0) {
        // The pass saw the wanted line end: hand it out at once.
        const std::uint32_t n = p.lineEnd - p.s;
        passed += p.count;
        lineStart_ += p.s - pos_;
        line = {reinterpret_cast<const char*>(w + p.s), n};
        pos_ = p.lineEnd;
        lineLength_ = n;
        return ReadStatus::Line;
      }
      i = p.i;
      s = p.s;
      count = p.count;
      stop = p.stop;
    }
#endif
    while (!stop && s < end) {
      if (i >= end) break;
      const std::uint32_t at = i + findLineEnd(w + i, end - i);
      if (at >= end || w[at] != '\n') break;
      ++count;
      s = at + 1;
      i = s;
      if (s >= end || wanted(s)) break;
    }
  }
  passed += count;
  lineStart_ += s - pos_;
  pos_ = s;
  return readLineView(line);
}

void LogReader::seekTo(std::uint32_t offset) { seekTo(offset, firstReadBytes); }

void LogReader::seekTo(std::uint32_t offset, std::uint32_t expectBytes) { seekTo(offset, expectBytes, nullptr, 0); }

void LogReader::seekTo(std::uint32_t offset, std::uint32_t expectBytes, const std::uint8_t* bytes, std::size_t got) {
  if (window_ == nullptr) return;
  const std::uint32_t chunk = offset / chunkSize;
  const std::uint32_t at = offset % chunkSize;
  const std::uint64_t heldEnd = std::uint64_t{chunk_} * chunkSize + data_;
  if (chunk == chunk_ && at >= lo_ && at <= data_) {
    // Held already.
  } else if (bytes != nullptr) {
    // Read afresh already: the window as fillWindow's read leaves it.
    const std::uint32_t asked = freshReadBytes(expectBytes);
    const std::uint32_t want = std::min(asked, chunkSize - at);
    chunk_ = chunk;
    lo_ = at;
    data_ = at;
    std::memcpy(window_ + at, bytes, std::min<std::size_t>(got, std::size_t{want} + 1));
    tookRead(offset, asked, want, got);
  } else if (offset >= heldEnd && offset - heldEnd <= readOnGap && !fileEndsHere_) {
    // A little way behind the held bytes (the next message of a walk
    // through the log): read on as reading the lines up to it would, so
    // that the reads keep growing to whole chunks.
    if (chunk == chunk_) readOn(at - data_ + nextRead_);
    else fillWindow(chunk, 0, at + nextRead_);
  } else {
    fillWindow(chunk, at, freshReadBytes(expectBytes));
  }
  pos_ = at;
  lineStart_ = offset;
  lineLength_ = 0;
  atEnd_ = false;
  noMemory_ = false;
}

std::size_t LogReader::readAhead(std::uint32_t offset, std::uint32_t expectBytes, std::uint8_t* into) const {
  if (fd_ < 0) return 0;
  return readAt(offset, std::min(freshReadBytes(expectBytes), chunkSize - offset % chunkSize), into);
}

LogReader& logReader() {
  static LogReader reader;
  return reader;
}

}  // namespace kiro
