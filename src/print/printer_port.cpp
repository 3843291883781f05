#include "print/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/sjis_text.h"
#include "platform/dos/child_process.h"
#include "platform/dos/file_io.h"
#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

Fail notReady(int err = 0) { return Fail{Error{ErrorCode::NotReady, err}}; }

// The program a command line starts: its first word.
std::string_view programOf(std::string_view command) {
  std::size_t start = command.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  std::size_t end = command.find_first_of(" \t", start);
  return command.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool commandReady(const std::string& command) { return !findOnPath(programOf(command)).empty(); }

// Waits up to `ms` for `fd` to take bytes without an error.
bool writableWithin(int fd, int ms) {
  struct pollfd p {fd, POLLOUT, 0};
  int r;
  do {
    r = ::poll(&p, 1, ms);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

// Opens the device or file without blocking (a FIFO with no reader, or a
// device that is off, fails at once instead of stopping the program). A
// missing file is made with mode 0600; a missing device is not made.
Result<UniqueFd> openPrinterPath(const std::string& path, int readyMs) {
  if (path.empty()) return notReady();
  int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (!beginsWith(path, "/dev/")) flags |= O_CREAT;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return notReady(errno);
  UniqueFd owned(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return notReady(errno);
  if (!S_ISREG(st.st_mode) && !writableWithin(fd, readyMs)) return notReady();
  return owned;
}

}  // namespace

PrinterTarget parsePrinterTarget(std::string_view text) {
  if (text.empty()) return printerTarget();
  if (text.front() == '|') return {PrinterTarget::Kind::Command, std::string(text.substr(1))};
  return {PrinterTarget::Kind::Path, std::string(text)};
}

PrinterTarget printerTarget() {
  std::string text = getEnv("KIRO_PRINTER");
  if (!text.empty()) return parsePrinterTarget(text);
  if (!findOnPath("lp").empty()) return {PrinterTarget::Kind::Command, defaultPrinterCommand};
  return {PrinterTarget::Kind::Path, defaultPrinterDevice};
}

Status printerReady(const PrinterTarget& target, PrinterWaits waits) {
  if (target.kind == PrinterTarget::Kind::Command) return commandReady(target.where) ? ok() : Status(notReady());
  auto fd = openPrinterPath(target.where, waits.readyMs);
  if (!fd) return Fail{fd.error()};
  return ok();
}

Status sendPrintJob(const PrinterTarget& target, std::string_view job, PrinterWaits waits) {
  if (target.kind == PrinterTarget::Kind::Command) {
    if (!commandReady(target.where)) return notReady();
    auto status = pipeToShellCommand(target.where, job, waits.stallMs);
    if (!status) return Fail{status.error()};
    if (*status != 0) return notReady();
    return ok();
  }
  auto fd = openPrinterPath(target.where, waits.readyMs);
  if (!fd) return Fail{fd.error()};
  SigpipeIgnored noSigpipe;
  return writeWithinStall(fd->get(), job, waits.stallMs);
}

}  // namespace kiro
