/*
 * Turns a user command entry into a shell line. Both entry points cut the field at its NUL,
 * convert it to UTF-8 and pass it through walkMacros, which alone decides what is valid;
 * macrosUsed only notes which work files are needed, while expandCommandMacros feeds the pieces to
 * a ShellLine in order.
 */
#include "msgops/command_macros.h"

#include "base/sjis_text.h"
#include "msgops/shell_line.h"
#include "platform/screen/sjis_unicode.h"

namespace kiro {
namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Calls text(piece) for the user's own text and macro(letter) for each
// sequence ('$' for "$$"), in order. The entry is in UTF-8 already, so a
// '$' is never the second byte of a character. Fails BadInput as
// macrosUsed.
template <class Text, class Macro>
Status walkMacros(std::string_view utf8, Text text, Macro macro) {
  // Start marks the first byte not yet passed on. For "ls $F;" the '$' at 3 sends "ls ", then F,
  // and start becomes 5, leaving ";" for the end.
  std::size_t start = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '$') continue;
    if (i + 1 == utf8.size()) return failWith(ErrorCode::BadInput);
    char letter = upperAscii(utf8[i + 1]);
    switch (letter) {
      case 'F':
      case 'L':
      case 'T':
      case 'C':
      case 'M':
      case '$':
        break;
      default:
        return failWith(ErrorCode::BadInput);
    }
    if (i > start) text(utf8.substr(start, i - start));
    macro(letter);
    // Skipping the letter keeps the second '$' of "$$F" from opening a sequence: the result is one
    // '$' and the plain text "F".
    ++i;
    start = i + 1;
  }
  if (start < utf8.size()) text(utf8.substr(start));
  return ok();
}

std::string withoutTrailingSlash(std::string_view dir) {
  // "/tmp//" becomes "/tmp"; "/" and an empty string stay as they are.
  std::string d(dir);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

}  // namespace

std::string_view fieldText(std::string_view field) {
  std::size_t nul = field.find('\0');
  return nul == std::string_view::npos ? field : field.substr(0, nul);
}

Result<MacroUse> macrosUsed(std::string_view entry) {
  MacroUse use;
  std::string utf8 = sjisToUtf8(fieldText(entry));
  // Callbacks may already have run when a later '$' proves bad, so the flags count only once the
  // status is checked.
  Status s = walkMacros(
      utf8, [](std::string_view) {},
      [&](char letter) {
        if (letter == 'C') use.message = true;
        if (letter == 'M') use.marked = true;
      });
  if (!s) return Fail{s.error()};
  return use;
}

Result<std::string> expandCommandMacros(std::string_view entry, const MacroValues& values) {
  std::string utf8 = sjisToUtf8(fieldText(entry));
  ShellLine line;
  Status s = walkMacros(
      utf8, [&](std::string_view text) { line.appendText(text); },
      [&](char letter) {
        switch (letter) {
          case 'F':
            line.appendValue(values.logPath);
            break;
          case 'L':
            line.appendDigits(formatDecimal(values.lineNumber));
            break;
          case 'T':
            line.appendValue(withoutTrailingSlash(values.tempDir));
            break;
          case 'C':
            line.appendValue(values.messageFile);
            break;
          case 'M':
            line.appendValue(values.markedFile);
            break;
          default:
            // Only '$' gets here, since walkMacros rejects other letters.
            line.appendText("$");
            break;
        }
      });
  if (!s) return Fail{s.error()};
  return line.line();
}

}  // namespace kiro
