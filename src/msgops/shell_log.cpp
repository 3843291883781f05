#include "msgops/shell_log.h"

#include "logindex/log_scanner.h"
#include "msgops/shell_text.h"
#include "platform/dos/directory_listing.h"
#include "platform/dos/file_io.h"

namespace kiro {

namespace {

constexpr std::uint64_t maxLogSize = 0xFFFFFFFFull;  // offsets are 32-bit
constexpr std::string_view tooLarge = "logs of 4 GiB or more cannot be read";

// Why the log could not be opened. The open refuses what is not a regular
// file without blocking on it; the entry itself tells a directory from a
// FIFO or a device.
std::string openFailure(const std::string& path, const Error& e) {
  if (e.code == ErrorCode::AccessDenied) {
    FindBuffer found;
    if (findEntry(path, found)) {
      if (found.attribute & AttrDirectory) return "is a directory, not a log file";
      if (found.attribute & AttrSystem) return "not a regular file";
    }
  }
  return std::string(errorReason(e));
}

std::string_view scanFailure(const Error& e) {
  return e.code == ErrorCode::OutOfMemory ? "out of memory for the title index"
                                          : "no messages found (no message header in the log)";
}

// Passes the records on, noting whether the sink itself failed.
struct SinkWatch final : TitleSink {
  explicit SinkWatch(TitleSink& to) : inner(to) {}
  Result<TitleRecord*> room(std::uint32_t& capacity) override {
    auto r = inner.room(capacity);
    failed = !r;
    return r;
  }
  Status take(std::uint32_t count) override {
    Status s = inner.take(count);
    failed = !s;
    return s;
  }
  TitleSink& inner;
  bool failed = false;
};

}  // namespace

// The path is the user's, in the locale's characters.
void writeShellError(int errFd, std::string_view path, std::string_view what) {
  std::string m = "kiro: ";
  appendForTerminal(m, path);
  if (!path.empty()) m += ": ";
  m += what;
  m += '\n';
  (void)writeAll(errFd, m);
}

ShellLog::~ShellLog() {
  reader_.closeReadBuffer();
  store_.freeStore();
}

bool ShellLog::open(const std::string& path, int errFd, TitleSink* sink) {
  auto opened = openFile(path, OpenMode::Read, OpenOptions{.regularOnly = true});
  if (!opened) {
    writeShellError(errFd, path, openFailure(path, opened.error()));
    return false;
  }
  fd_ = UniqueFd(*opened);
  auto size = fileSize(fd_.get());
  if (!size) {
    writeShellError(errFd, path, errorReason(size.error()));
    return false;
  }
  if (*size > maxLogSize) {
    writeShellError(errFd, path, tooLarge);
    return false;
  }
  if (auto s = reader_.openReadBuffer(fd_.get()); !s) {
    writeShellError(errFd, path, s.error().code == ErrorCode::TooLarge ? tooLarge : errorReason(s.error()));
    return false;
  }
  if (sink != nullptr) {
    SinkWatch watch(*sink);
    auto scanned = scanLogTo(reader_, watch);
    if (!scanned && !watch.failed) writeShellError(errFd, path, scanFailure(scanned.error()));
    return scanned.has_value();
  }
  if (auto s = scanLog(reader_, store_, nullptr, path); !s) {
    writeShellError(errFd, path, scanFailure(s.error()));
    return false;
  }
  return true;
}

}  // namespace kiro
