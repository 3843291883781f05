#include "session/fatal_end.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "config/id_book.h"
#include "config/settings.h"
#include "platform/screen/sjis_unicode.h"
#include "session/opening_screen.h"
#include "session/session_texts.h"
#include "session/startup.h"

namespace kiro {
namespace {

void writeAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string_view fatalBanner() {
  static const std::string banner = std::string("\r\n\n\x1B[21m") + std::string(session_texts::bannerHead) +
                                    makersNotice() + " =====\r\n\n\x1B[0m";
  return banner;
}

std::string_view diskFatalMessage() { return session_texts::diskFatal; }
std::string_view memoryFatalMessage() { return session_texts::memoryFatal; }

void writeStderrText(std::string_view sjis) { writeAllTo(2, sjisToUtf8(sjis)); }

void writeBannerToStderr() {
  std::string_view banner = fatalBanner();
  if (::isatty(2)) {
    writeStderrText(banner);
    return;
  }
  // The PC-98 console's colour sequences mean nothing in a file or a pipe:
  // only the text goes there.
  std::string plain(banner);
  for (std::string_view seq : {std::string_view("\x1B[21m"), std::string_view("\x1B[0m")}) {
    auto at = plain.find(seq);
    if (at != std::string::npos) plain.erase(at, seq.size());
  }
  writeStderrText(plain);
}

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
