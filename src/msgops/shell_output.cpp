#include "msgops/shell_output.h"

#include <unistd.h>

#include "platform/dos/file_services.h"

namespace kiro {

namespace {

constexpr std::size_t outputBufferSize = 1 << 20;

}  // namespace

ShellOutput::ShellOutput(int fd, ShellEncoding encoding)
    : fd_(fd),
      toTerminal_(::isatty(fd) == 1),
      exact_(encoding == ShellEncoding::ShiftJis && !toTerminal_),
      lineEnd_(encoding == ShellEncoding::Utf8 ? "\n" : "\r\n") {
  // A line converted to UTF-8 takes at most three bytes for each of its own.
  out_.reserve(outputBufferSize + (64 << 10));
}

void ShellOutput::text(std::string_view sjis) {
  if (exact_) out_.append(sjis);
  else appendScreenUtf8(out_, sjis, controls());
}

void ShellOutput::localText(std::string_view utf8) {
  if (toTerminal_) appendForTerminal(out_, utf8);
  else out_.append(utf8);
}

Status ShellOutput::endLine() {
  out_.append(lineEnd_);
  return spill();
}

Status ShellOutput::spill() {
  if (out_.size() < outputBufferSize) return ok();
  return flush();
}

Status ShellOutput::flush() {
  Status s = writeAll(fd_, out_);
  out_.clear();
  return s;
}

}  // namespace kiro
