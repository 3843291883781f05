#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The log's Shift JIS text as the shell commands write it: the bytes as
// they stand, or UTF-8 through the PC-98 character table the screen draws
// with, so that what the shell shows is what the viewer shows.
namespace kiro {

// What becomes of the control bytes (C0 and DEL) of the text.
enum class ControlBytes : std::uint8_t {
  Kept,   // written as they are (into a pipe or a file: nothing lost)
  Shown,  // written as '?' (onto a terminal, which would act on them)
};

// Appends the Shift JIS text `sjis` to `out` in UTF-8, each character as
// the screen shows it: ASCII as itself, half-width katakana as U+FF61..,
// the two-byte characters by CP932 with the NEC rows and the NEC box pieces,
// the PC-98's two-byte half-width forms as ASCII, half-width katakana and
// box pieces, a lone lead byte as the ROM's graphic character, and a code
// with no character as the screen's U+3013 or blank. Every character comes
// out as something; none is dropped.
void appendScreenUtf8(std::string& out, std::string_view sjis, ControlBytes controls);

// Appends UTF-8 text for a terminal, with '?' for every byte it would act
// on rather than show (C0, DEL, C1, and what is not well-formed UTF-8).
// Used for the file names in messages and on a terminal.
void appendForTerminal(std::string& out, std::string_view utf8);

}  // namespace kiro
