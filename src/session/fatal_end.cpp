#include "session/fatal_end.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "config/id_book.h"
#include "config/settings.h"
#include "msgops/list_command.h"
#include "platform/dos/file_io.h"
#include "session/session_texts.h"
#include "session/startup.h"
#include "session/stderr_text.h"

namespace kiro {

std::string_view diskFatalMessage() { return session_texts::diskFatal; }
std::string_view memoryFatalMessage() { return session_texts::memoryFatal; }

void fatalEnd(std::string_view message) { fatalEnd(message, {}); }

void fatalEnd(std::string_view message, std::string_view detail) {
  closeSettings();
  closeIdBook();
  shutdown();
  writeBannerToStderr();
  std::size_t nul = message.find('\0');
  writeStderrText(message.substr(0, nul));
  if (!detail.empty()) {
    // A file name may hold any byte but '/' and NUL: none reaches the
    // terminal as a control.
    std::string line = "kiro: ";
    appendForTerminal(line, detail);
    line += "\r\n";
    (void)writeAll(STDERR_FILENO, line);
  }
  std::exit(1);
}

}  // namespace kiro
