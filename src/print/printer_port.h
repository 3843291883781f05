#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// The printer on the host: a device or file written directly, or a command
// (a print queue) the job is piped to. A job is built in memory and sent in
// one piece; every wait has a limit, so a missing or stuck printer gives a
// failure instead of a hang. Every failure is one the print window shows as
// "プリンタの準備ができていません".
namespace kiro {

struct PrinterTarget {
  enum class Kind : std::uint8_t { Path, Command };
  Kind kind = Kind::Path;
  std::string where;  // the device or file, or the command line

  bool operator==(const PrinterTarget&) const = default;
};

// The default command when lp is on PATH, and the device otherwise.
inline constexpr char defaultPrinterCommand[] = "lp -o raw";
inline constexpr char defaultPrinterDevice[] = "/dev/usb/lp0";

// The target a KIRO_PRINTER value names: "|command" pipes to the command,
// anything else is a device or file. An empty value gives the default.
PrinterTarget parsePrinterTarget(std::string_view text);

// The target of $KIRO_PRINTER, else "|lp -o raw" when lp is on PATH, else
// /dev/usb/lp0.
PrinterTarget printerTarget();

// How long the printer may keep the program waiting.
struct PrinterWaits {
  int readyMs = 2000;   // for a device to accept bytes at all
  int stallMs = 30000;  // for a device or command to take more of the job, or a command to end
};

// Whether a job can be sent now: a device opens for writing without
// blocking and accepts bytes within readyMs; a file opens for appending
// (created with mode 0600 when missing, never under /dev/); a command's
// program is on PATH. Fails NotReady (with the errno where there is one).
Status printerReady(const PrinterTarget& target, PrinterWaits waits = {});

// Sends the whole job. To a device or file: opened as printerReady does,
// then written with SIGPIPE ignored; a device that takes nothing for
// stallMs fails. To a command: run through the command interpreter with the
// job on its standard input, its output and errors on /dev/null; it fails
// when it is not on PATH, ends before taking the whole job, stalls for
// stallMs (it is killed) or exits with a status other than 0. Fails
// NotReady, WriteFault or DiskFull.
Status sendPrintJob(const PrinterTarget& target, std::string_view job, PrinterWaits waits = {});

}  // namespace kiro
