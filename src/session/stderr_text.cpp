#include "session/stderr_text.h"

#include <unistd.h>

#include <string>

#include "platform/dos/file_io.h"
#include "platform/screen/sjis_unicode.h"
#include "session/opening_screen.h"
#include "session/session_texts.h"

namespace kiro {

std::string_view fatalBanner() {
  static const std::string banner = std::string("\r\n\n\x1B[21m") + std::string(session_texts::bannerHead) +
                                    makersNotice() + " =====\r\n\n\x1B[0m";
  return banner;
}

void writeStderrText(std::string_view sjis) { (void)writeAll(STDERR_FILENO, sjisToUtf8(sjis)); }

void writeBannerToStderr() {
  std::string_view banner = fatalBanner();
  if (::isatty(STDERR_FILENO)) {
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

}  // namespace kiro
