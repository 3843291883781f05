#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A command line for a POSIX shell, built from the user's own text (shell
// syntax, taken as it stands) and values (paths, numbers) that must reach
// the command as one unchanged piece of text whatever bytes they hold.
//
// The builder follows the shell's reading of the text so far: outside
// quotes, inside "...", inside '...', after a backslash, inside $( ... )
// and `...` (whose text the shell reads twice), and in a comment. Each value
// is quoted for where it stands:
//   outside quotes   '...' with every ' written '\''
//   inside "..."     a backslash before $ ` " and backslash
//   inside '...'     every ' written '\'' (the quote is closed and reopened)
//   in a comment     newlines made blanks, so nothing after them runs
// and inside `...` that form is escaped once more for each level. A
// backslash of the user's right before a value stays a backslash, and a '$'
// of the user's right before a value stays a '$', rather than joining the
// value's first byte into an escape, $'...', $(...) or a variable.
namespace kiro {

class ShellLine {
 public:
  ShellLine();

  // The user's text, as shell syntax.
  void appendText(std::string_view text);
  // A value, quoted for where it stands.
  void appendValue(std::string_view value);
  // A value of digits alone: quoted as any value, but inside $(( ... )),
  // where a quote is an error, written as it stands.
  void appendDigits(std::string_view digits);
  // The line so far.
  std::string line() const;

 private:
  enum class Quote : std::uint8_t { None, Double, Single };
  // One nesting of $( ... ): its own quotes.
  struct Frame {
    Quote quote = Quote::None;
    bool escaped = false;    // after an unquoted backslash (or one inside "...")
    bool comment = false;    // from an unquoted '#' at the start of a word to the line's end
    bool wordStart = true;   // the next byte starts a word
    bool dollar = false;     // after an unescaped '$'
    bool opened = false;     // made by $( and nothing read in it yet
    bool arithmetic = false; // $(( ... ))
    std::uint32_t parens = 0;
  };
  // One reading of the text: the whole line, or the text of a `...`, which
  // the shell first un-escapes and then reads as a command of its own.
  struct Level {
    std::vector<Frame> frames{Frame{}};
    bool backslash = false;     // `...` text: a backslash waiting for its next byte
    bool insideDouble = false;  // the `...` stands inside "...", where \" is un-escaped too
  };

  void feed(char c);
  void feedAt(std::size_t level, char c);
  // Appends `text` so that the innermost level reads it as it stands.
  void emitAtLevel(std::size_t level, std::string text);
  // Turns backslashes that wait for their next byte into plain backslashes.
  void settleBackslashes();
  void flushDollar();
  // Settles what waits before a value (backslashes, a held '$').
  void prepareForValue();
  std::string innermostForm(std::string_view value) const;

  std::vector<Level> levels_;
  std::string out_;
  bool heldDollar_ = false;  // a trailing '$' of the user's text, not yet written
};

}  // namespace kiro
