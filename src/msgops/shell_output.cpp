/*
 * Gathers each line in line_, in a form settled once by the constructor, and hands it to a
 * buffered writer at the line's end. A caller must end with flush() to learn whether everything
 * was written.
 */
#include "msgops/shell_output.h"

#include <unistd.h>

namespace kiro {

ShellOutput::ShellOutput(int fd, ShellEncoding encoding)
    : out_(fd),
      toTerminal_(::isatty(fd) == 1),
      exact_(encoding == ShellEncoding::ShiftJis && !toTerminal_),
      lineEnd_(encoding == ShellEncoding::Utf8 ? "\n" : "\r\n") {}

void ShellOutput::text(std::string_view sjis) {
  if (exact_) line_.append(sjis);
  else appendScreenUtf8(line_, sjis, controls());
}

void ShellOutput::localText(std::string_view utf8) {
  if (toTerminal_) appendForTerminal(line_, utf8);
  else line_.append(utf8);
}

Status ShellOutput::endLine() {
  line_.append(lineEnd_);
  return spill();
}

Status ShellOutput::spill() {
  Status s = out_.append(line_);
  // Cleared even when the append failed, so the same bytes are not handed on twice.
  line_.clear();
  return s;
}

Status ShellOutput::flush() {
  KIRO_TRY(spill());
  return out_.flush();
}

}  // namespace kiro
