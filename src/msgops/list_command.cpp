#include "msgops/list_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"

namespace kiro {

namespace {

constexpr std::string_view usageLine = "usage: kiro --list [--tag] [-t1|-t2|-t3] LOG\n";

// Output is gathered into large writes: the listing of a 100 MB log is a
// few MB, and one write per line would cost more than the scan.
constexpr std::size_t outputBufferSize = 1 << 20;

constexpr std::uint64_t maxLogSize = 0xFFFFFFFFull;  // offsets are 32-bit

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Writes all of [data, data + size) to fd; false with errno set on failure.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A message on the error stream. The path is the user's, in the locale's
// characters; control bytes in it are shown as '?' so that no file name can
// drive the terminal.
void complain(int errFd, std::string_view path, std::string_view what) {
  std::string m = "kiro: ";
  for (char c : path) m += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  if (!path.empty()) m += ": ";
  m += what;
  m += '\n';
  (void)writeAll(errFd, m.data(), m.size());
}

// The log's full path for the Tag prefix, as the title list's Tag output
// names it after the session's path expansion: a relative name is put under
// the current directory, and ".", ".." and doubled slashes are folded away
// by name. Symbolic links are kept as the user named them.
std::string fullPath(const std::string& path) {
  std::string joined;
  if (path.empty() || path[0] != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return path;
    joined = cwd;
    std::free(cwd);
    joined += '/';
  }
  joined += path;
  std::string out;
  std::size_t i = 0;
  while (i <= joined.size()) {
    std::size_t j = joined.find('/', i);
    if (j == std::string::npos) j = joined.size();
    std::string_view part(joined.data() + i, j - i);
    if (part == "..") {
      std::size_t cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    i = j + 1;
  }
  return out.empty() ? std::string("/") : out;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool isListMode(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") return false;
    if (equalsIgnoringCase(a, "--list")) return true;
  }
  return false;
}

Result<ListOptions> parseListArgs(int argc, char** argv) {
  ListOptions opts;
  bool haveList = false, haveLog = false, optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      if (a == "--") optionsEnded = true;
      else if (equalsIgnoringCase(a, "--list")) haveList = true;
      else if (equalsIgnoringCase(a, "--tag")) opts.form = TitleOutputForm::Tag;
      else if (equalsIgnoringCase(a, "-t1")) opts.titleColumn = 0;
      else if (equalsIgnoringCase(a, "-t2")) opts.titleColumn = 1;
      else if (equalsIgnoringCase(a, "-t3")) opts.titleColumn = 2;
      else return failWith(ErrorCode::BadInput);
      continue;
    }
    if (haveLog) return failWith(ErrorCode::BadInput);
    opts.logPath = a;
    haveLog = true;
  }
  if (!haveList || !haveLog || opts.logPath.empty()) return failWith(ErrorCode::BadInput);
  return opts;
}

int runList(const ListOptions& opts, int outFd, int errFd) {
  const std::string& path = opts.logPath;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    complain(errFd, path, std::strerror(errno));
    return 1;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    complain(errFd, path, std::strerror(errno));
    return 1;
  }
  if (S_ISDIR(st.st_mode)) {
    complain(errFd, path, "is a directory, not a log file");
    return 1;
  }
  if (!S_ISREG(st.st_mode)) {
    complain(errFd, path, "not a regular file");
    return 1;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxLogSize) {
    complain(errFd, path, "logs of 4 GiB or more cannot be read");
    return 1;
  }

  LogReader reader;
  if (auto s = reader.openReadBuffer(fd.get()); !s) {
    switch (s.error().code) {
      case ErrorCode::TooLarge: complain(errFd, path, "logs of 4 GiB or more cannot be read"); break;
      case ErrorCode::OutOfMemory: complain(errFd, path, "out of memory"); break;
      default: complain(errFd, path, std::strerror(s.error().sysErrno ? s.error().sysErrno : EIO)); break;
    }
    return 1;
  }
  TitleStore store;
  if (auto s = scanLog(reader, store, nullptr, path); !s) {
    reader.closeReadBuffer();
    if (s.error().code == ErrorCode::OutOfMemory) complain(errFd, path, "out of memory for the title index");
    else complain(errFd, path, "no messages found (no message header in the log)");
    return 1;
  }
  reader.closeReadBuffer();

  const std::string tagPath = opts.form == TitleOutputForm::Tag ? fullPath(path) : std::string();
  const std::size_t lineRoom = outputLineCapacity(tagPath);
  const std::size_t bufferSize = outputBufferSize > lineRoom ? outputBufferSize : lineRoom;
  char* buf = static_cast<char*>(std::malloc(bufferSize));
  if (!buf) {
    store.freeStore();
    complain(errFd, path, "out of memory");
    return 1;
  }
  std::size_t used = 0;
  bool ok = true;
  const std::uint32_t count = store.recordCount();
  for (std::uint32_t i = 0; i < count && ok; ++i) {
    const TitleRecord& r = store.recordAt(i);
    if (!isOutputRecord(r)) continue;
    if (bufferSize - used < lineRoom) {
      ok = writeAll(outFd, buf, used);
      used = 0;
    }
    used += formatOutputLine(opts.form, r, opts.titleColumn, tagPath, buf + used);
  }
  if (ok) ok = writeAll(outFd, buf, used);
  int writeErr = errno;
  std::free(buf);
  store.freeStore();
  if (!ok) {
    complain(errFd, "", std::string("cannot write the title list: ") + std::strerror(writeErr));
    return 1;
  }
  return 0;
}

int runListMode(int argc, char** argv) {
  auto opts = parseListArgs(argc, argv);
  if (!opts) {
    (void)writeAll(STDERR_FILENO, usageLine.data(), usageLine.size());
    return 1;
  }
  return runList(*opts, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace kiro
