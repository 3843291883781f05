#include "session/fatal_end.h"

#include <cstdlib>

#include "config/id_book.h"
#include "config/settings.h"
#include "session/session_texts.h"
#include "session/startup.h"
#include "session/stderr_text.h"

namespace kiro {

std::string_view diskFatalMessage() { return session_texts::diskFatal; }
std::string_view memoryFatalMessage() { return session_texts::memoryFatal; }

void fatalEnd(std::string_view message) {
  closeSettings();
  closeIdBook();
  shutdown();
  writeBannerToStderr();
  std::size_t nul = message.find('\0');
  writeStderrText(message.substr(0, nul));
  std::exit(1);
}

}  // namespace kiro
