#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "msgops/output_buffer.h"
#include "msgops/shell_text.h"

// The standard output (or an output file) of the shell commands: each line
// (or record) is made in the output's form, then gathered into large
// writes.
namespace kiro {

// How the log's text is written.
enum class ShellEncoding : std::uint8_t {
  ShiftJis,  // the log's bytes exactly, CR LF line ends (as KIRO writes files)
  Utf8,      // UTF-8 through the screen's character table, LF line ends
};

class ShellOutput {
 public:
  // Onto a terminal the text is UTF-8 whatever `encoding` says, with every
  // control byte shown as '?', so that no log can drive the terminal; the
  // line ends stay those of `encoding`.
  ShellOutput(int fd, ShellEncoding encoding);
  ShellOutput(const ShellOutput&) = delete;
  ShellOutput& operator=(const ShellOutput&) = delete;

  bool toTerminal() const { return toTerminal_; }
  // True when the log's text goes out as its own Shift JIS bytes.
  bool exactBytes() const { return exact_; }
  ControlBytes controls() const { return toTerminal_ ? ControlBytes::Shown : ControlBytes::Kept; }

  // Shift JIS text of the log, in the output's form.
  void text(std::string_view sjis);
  // Text in the locale's characters (a path, a number): as it is, or shown
  // safely onto a terminal.
  void localText(std::string_view utf8);
  // The line end of the output's form; writes out a full buffer.
  Status endLine();
  // The line (or record) being made, for writers that format into it
  // themselves (in the output's form); spill() hands it on.
  std::string& buffer() { return line_; }
  // Hands what is made on to the writes.
  Status spill();
  // Writes out everything.
  Status flush();

 private:
  OutputBuffer out_;
  bool toTerminal_;
  bool exact_;
  std::string_view lineEnd_;
  std::string line_;
};

}  // namespace kiro
