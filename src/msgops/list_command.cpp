#include "msgops/list_command.h"

#include <unistd.h>

#include <string_view>

#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "msgops/output_buffer.h"
#include "platform/dos/file_services.h"
#include "platform/screen/sjis_unicode.h"

namespace kiro {

namespace {

constexpr std::string_view usageLine = "usage: kiro --list [--tag] [-t1|-t2|-t3] LOG\n";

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

}  // namespace

// Bytes that a terminal would act on rather than show: C0 controls, DEL,
// C1 controls (U+0080 to U+009F) and anything that is not well-formed UTF-8
// become '?', so that neither a title nor a file name can move the cursor,
// set the window title, write the clipboard or make the terminal answer.
void appendForTerminal(std::string& out, std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += (b < 0x20 || b == 0x7F) ? '?' : static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    bool good = len != 0 && i + len <= utf8.size();
    for (std::size_t k = 1; good && k < len; ++k) good = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (good) {
      auto b1 = static_cast<unsigned char>(utf8[i + 1]);
      good = !(b == 0xE0 && b1 < 0xA0)       // overlong
             && !(b == 0xED && b1 >= 0xA0)   // surrogate
             && !(b == 0xF0 && b1 < 0x90)    // overlong
             && !(b == 0xF4 && b1 >= 0x90);  // past U+10FFFF
    }
    if (!good) {
      out += '?';
      ++i;
      continue;
    }
    bool c1 = b == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (c1) out += '?';
    else out.append(utf8.substr(i, len));
    i += len;
  }
}

namespace {

// A message on the error stream. The path is the user's, in the locale's
// characters, shown as a terminal would show it safely.
void complain(int errFd, std::string_view path, std::string_view what) {
  std::string m = "kiro: ";
  appendForTerminal(m, path);
  if (!path.empty()) m += ": ";
  m += what;
  m += '\n';
  (void)writeAll(errFd, m);
}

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

// The listing for a terminal: the Shift JIS titles shown in the locale's
// UTF-8, with nothing in them that the terminal would act on. Into a pipe
// or a file the bytes are exactly those of the Title or Tag output, which
// writeTitleOutput writes.
Status writeForTerminal(int fd, const TitleStore& store, const ListOptions& opts, std::string_view tagPath) {
  OutputBuffer out(fd);
  std::string line(outputLineCapacity(tagPath), '\0');
  std::string shown;
  const std::uint32_t count = store.recordCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    const TitleRecord& r = store.recordAt(i);
    if (!isOutputRecord(r)) continue;
    shown.clear();
    if (opts.form == TitleOutputForm::Tag) {
      std::size_t n = formatTagPrefix(tagPath, r.lineNumber, line.data());
      appendForTerminal(shown, std::string_view(line.data(), n));
    }
    std::size_t t = formatTitleText(r, opts.titleColumn, line.data());
    appendForTerminal(shown, sjisToUtf8(std::string_view(line.data(), t)));
    shown += "\r\n";
    KIRO_TRY(out.append(shown));
  }
  return out.flush();
}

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
  auto opened = openFile(path, OpenMode::Read, OpenOptions{.regularOnly = true});
  if (!opened) {
    complain(errFd, path, openFailure(path, opened.error()));
    return 1;
  }
  UniqueFd fd(*opened);
  auto size = fileSize(fd.get());
  if (!size) {
    complain(errFd, path, errorReason(size.error()));
    return 1;
  }
  if (*size > maxLogSize) {
    complain(errFd, path, "logs of 4 GiB or more cannot be read");
    return 1;
  }

  LogReader reader;
  if (auto s = reader.openReadBuffer(fd.get()); !s) {
    switch (s.error().code) {
      case ErrorCode::TooLarge: complain(errFd, path, "logs of 4 GiB or more cannot be read"); break;
      default: complain(errFd, path, errorReason(s.error())); break;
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

  // The Tag prefix names the log by its full path, as the title list's Tag
  // output does after the session's path expansion; without a current
  // directory it names it as given.
  std::string tagPath;
  if (opts.form == TitleOutputForm::Tag) {
    auto full = fullPathOf(path);
    tagPath = tagPathText(full ? *full : path);
  }
  Status written = ::isatty(outFd) == 1
                       ? writeForTerminal(outFd, store, opts, tagPath)
                       : writeTitleOutput(outFd, store, store.recordCount(), opts.form, opts.titleColumn, tagPath);
  store.freeStore();
  if (!written) {
    complain(errFd, "", std::string("cannot write the title list: ") + std::string(errorReason(written.error())));
    return 1;
  }
  return 0;
}

int runListMode(int argc, char** argv) {
  auto opts = parseListArgs(argc, argv);
  if (!opts) {
    (void)writeAll(STDERR_FILENO, usageLine);
    return 1;
  }
  return runList(*opts, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace kiro
