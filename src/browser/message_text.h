#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiro {

class LogReader;
class MessageLines;
struct TitleRecord;

// The end line stored after the last display line of every message.
inline constexpr char endOfMessageLine[] = "----- [ End Of Message ] -----";

// The one message held in memory: its display lines, each NUL-terminated,
// then the end line with its NUL, then the byte 0x1A. The ish decoder,
// printing and the editor launch read it after the viewer loaded it. It
// grows with the message: a message of any length is held whole.
struct MessageText {
  std::vector<char> bytes;                // usedBytes bytes: the lines, the end line, the 0x1A
  std::vector<std::uint32_t> lineOffsets;  // byte offset of each display line; the last is the end line
  std::uint32_t lineCount = 0;            // display lines, the end line included
  std::uint32_t usedBytes = 0;            // bytes in use, the 0x1A included
  std::string headerLine;                 // first log line without its line end; "" for a Notice, unset for an OslList

  // Display line i (i < lineCount) as a NUL-terminated string.
  const char* line(std::uint32_t i) const { return bytes.data() + lineOffsets[i]; }
};

// The one message text of the program.
MessageText& messageText();
inline std::uint32_t lineCount() { return messageText().lineCount; }
inline const char* headerLine() { return messageText().headerLine.c_str(); }

// Fills messageText from the lines `walk` hands out (display lines, end
// line, 0x1A, lineCount; headerLine from the header line of the kinds that
// have one): the text lines of board messages, library files and entries,
// product news and mail wrapped at 77 bytes, those of notices and software
// lists stored whole, a notice's text joined across its page prompts, the
// service's counters, prompts and answers left out. Cannot fail: the end of
// the walk ends the text.
void loadMessage(MessageLines& walk);

// The same display lines as a list of strings, the end line last, without
// touching messageText: for the ish decoder and the response quote.
std::vector<std::string> displayLinesOf(MessageLines& walk);

// The whole read of one message, as the viewer does it on opening: walks
// `record` from its first line through `reader` and loads it; headerLine
// is "" for a Notice and left as it was for an OslList.
void readMessage(LogReader& reader, const TitleRecord& record);

// What the viewer's title row shows of `record` once readMessage has read
// it: the header line; for an OslList its titleLine, for a Notice
// "お知らせ". Valid until the next read and while `record` is.
std::string_view titleRowOf(const TitleRecord& record);

}  // namespace kiro
