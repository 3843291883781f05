#include "logindex/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "logindex/wide_pass.h"

namespace kiro {

namespace {

constexpr std::uint8_t mark = 0x1A;
// Offsets are 32-bit: a byte at 0xFFFFFFFF or beyond (a log that grew past
// its scan) is never data, so every line start stays representable.
constexpr std::uint64_t dataLimit = 0xFFFFFFFFu;
constexpr std::uint64_t sizeLimit = std::uint64_t{1} << 32;

}  // namespace

LogReader::~LogReader() { closeReadBuffer(); }

Status LogReader::openReadBuffer(int fd) {
  closeReadBuffer();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failFromErrno();
  if (static_cast<std::uint64_t>(st.st_size) >= sizeLimit) return failWith(ErrorCode::TooLarge);
  window_ = new (std::nothrow) std::uint8_t[windowSize];
  carry_ = new (std::nothrow) char[lineBufferSize];
  if (window_ == nullptr || carry_ == nullptr) {
    closeReadBuffer();
    return failWith(ErrorCode::OutOfMemory);
  }
  fd_ = fd;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fillCount_ = 0;
  loneAt_ = 0xFFFFFFFFu;
  fillWindow(0);
  lineStart_ = 0;
  lineLength_ = 0;
  atEnd_ = false;
  tooLong_ = false;
  return ok();
}

void LogReader::closeReadBuffer() {
  delete[] window_;
  delete[] carry_;
  window_ = nullptr;
  carry_ = nullptr;
  fd_ = -1;
  chunk_ = 0;
  pos_ = 0;
  lineStart_ = 0;
  lineLength_ = 0;
}

// One read per chunk. The read asks for one byte more than the chunk, so
// that the byte after a 0x1A in the chunk's last place is the file's next
// byte and not whatever the window held before: the end-mark test then
// gives the same answer wherever a chunk happens to end.
void LogReader::fillWindow(std::uint32_t chunk) {
  ++fillCount_;
  chunk_ = chunk;
  pos_ = 0;
  std::uint64_t start = static_cast<std::uint64_t>(chunk) * chunkSize;
  std::size_t want = start >= dataLimit ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize + 1, dataLimit - start));
  std::size_t got = 0;
  while (got < want) {
    ssize_t r = ::pread(fd_, window_ + got, want - got, static_cast<off_t>(start + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      got = 0;  // a read error counts as the end of the file
      break;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  std::uint32_t data = got > chunkSize ? chunkSize : static_cast<std::uint32_t>(got);
  // Behind a short read the end mark: 0x1A up to and including the byte
  // after the chunk, so even a seek past the end finds the pair.
  if (got <= chunkSize) std::memset(window_ + got, mark, chunkSize + 2 - got);
  const void* sub = std::memchr(window_, mark, data);
  sub_ = sub ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(sub) - window_) : data;
  subFrom_ = 0;
}

// The first 0x1A at or after pos_ (chunkSize when the chunk has none).
std::uint32_t LogReader::nextSub() {
  if (pos_ < subFrom_ || pos_ > sub_) {
    const void* sub = std::memchr(window_ + pos_, mark, chunkSize - pos_);
    sub_ = sub ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(sub) - window_) : chunkSize;
    subFrom_ = pos_;
  }
  return sub_;
}

// Byte by byte from pos_, across chunk ends.
ReadStatus LogReader::copyLine(char* buf) {
  std::uint32_t count = 0;
  for (;;) {
    if (pos_ == chunkSize) fillWindow(chunk_ + 1);
    std::uint8_t b = window_[pos_];
    if (b == mark) {
      if (count > 0) break;  // the last line has no LF; the 0x1A is seen again next time
      if (window_[pos_ + 1] == mark) {
        buf[0] = '\0';
        atEnd_ = true;
        lineLength_ = 0;
        return ReadStatus::EndOfLog;
      }
      // A lone 0x1A inside the file is a line of its own, and the end of
      // the log: nothing after it is ever handed out.
      buf[0] = static_cast<char>(mark);
      buf[1] = '\0';
      ++pos_;
      if (lineStart_ < loneAt_) loneAt_ = lineStart_;
      lineLength_ = 1;
      return ReadStatus::Line;
    }
    buf[count++] = static_cast<char>(b);
    ++pos_;
    if (count > maxLineBytes) {
      buf[count] = '\0';
      lineLength_ = count;
      tooLong_ = true;
      return ReadStatus::LineTooLong;
    }
    if (b == '\n') break;
  }
  buf[count] = '\0';
  lineLength_ = count;
  return ReadStatus::Line;
}

ReadStatus LogReader::readLineView(LineView& line) {
  static char empty[1] = {'\0'};
  if (window_ == nullptr) {
    line = {empty, 0};
    return ReadStatus::EndOfLog;
  }
  if (tooLong_) {
    carry_[0] = '\0';
    line = {carry_, 0};
    return ReadStatus::LineTooLong;
  }
  lineStart_ += lineLength_;
  lineLength_ = 0;
  if (atEnd_ || lineStart_ > loneAt_) {
    atEnd_ = true;
    carry_[0] = '\0';
    line = {carry_, 0};
    return ReadStatus::EndOfLog;
  }
  if (pos_ == chunkSize) fillWindow(chunk_ + 1);
  std::uint32_t limit = nextSub();
  if (limit > pos_) {
    const std::uint8_t* p = window_ + pos_;
    std::uint32_t avail = limit - pos_;
    const void* lf = std::memchr(p, '\n', avail < maxLineBytes ? avail : maxLineBytes);
    if (lf != nullptr) {
      std::uint32_t n = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(lf) - p) + 1;
      line = {reinterpret_cast<const char*>(p), n};
      pos_ += n;
      lineLength_ = n;
      return ReadStatus::Line;
    }
    if (limit < chunkSize && avail <= maxLineBytes) {  // a last line ended by the end mark
      line = {reinterpret_cast<const char*>(p), avail};
      pos_ = limit;
      lineLength_ = avail;
      return ReadStatus::Line;
    }
  }
  ReadStatus st = copyLine(carry_);
  line = {carry_, lineLength_};
  return st;
}

namespace {
bool gNarrowOnly = false;
}  // namespace

void LogReader::useNarrowVectorsOnly(bool narrow) { gNarrowOnly = narrow; }

ReadStatus LogReader::readWantedLineView(LineView& line, const LineFilter& filter, std::uint32_t& passed) {
  if (window_ == nullptr || tooLong_ || atEnd_) return readLineView(line);
  lineStart_ += lineLength_;
  lineLength_ = 0;
  if (lineStart_ > loneAt_) return readLineView(line);
  if (pos_ == chunkSize) fillWindow(chunk_ + 1);
  // Whole lines between pos_ and the first 0x1A (or the chunk's end) are
  // plain LF-ended lines; pass over the unwanted ones in bulk and leave
  // the rest (a wanted line, a long one, one that crosses the chunk's end
  // or meets a 0x1A) to readLineView.
  const std::uint8_t* w = window_;
  const std::uint32_t end = nextSub();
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
                   filter.pairFirsts.data(), filter.pairSeconds.data(), i, s, count, false};
      if (!gNarrowOnly && wide::haveAvx2()) wide::passAvx2(p);
      else wide::passSse2(p);
      i = p.i;
      s = p.s;
      count = p.count;
      stop = p.stop;
    }
#endif
    while (!stop && s < end) {
      std::uint32_t bound = std::min(end, s + maxLineBytes);
      if (i >= bound) break;
      const void* at = std::memchr(w + i, '\n', bound - i);
      if (at == nullptr) break;
      ++count;
      s = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(at) - w) + 1;
      i = s;
      if (s >= end || wanted(s)) break;
    }
  }
  passed += count;
  lineStart_ += s - pos_;
  pos_ = s;
  return readLineView(line);
}

ReadStatus LogReader::readLine(char* buf) {
  LineView v;
  ReadStatus st = readLineView(v);
  std::memcpy(buf, v.data, v.length);
  buf[v.length] = '\0';
  return st;
}

void LogReader::seekTo(std::uint32_t offset) {
  if (window_ == nullptr) return;
  std::uint32_t chunk = offset / chunkSize;
  if (chunk != chunk_) fillWindow(chunk);
  pos_ = offset % chunkSize;
  lineStart_ = offset;
  lineLength_ = 0;
  atEnd_ = false;
  tooLong_ = false;
}

LogReader& logReader() {
  static LogReader reader;
  return reader;
}

}  // namespace kiro
