#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ui/command.h"

namespace kiro {

class TitleStore;
class LogReader;
struct TitleRecord;

inline constexpr std::size_t messageTextSize = 24000;
inline constexpr std::size_t headerLineSize = 4097;  // a reader line without its CR LF, NUL included

// The end line stored after the last display line of every message.
inline constexpr char endOfMessageLine[] = "----- [ End Of Message ] -----";

// The one message held in memory: its display lines, each NUL-terminated,
// then the end line with its NUL, then the byte 0x1A. The ish decoder,
// printing and the editor launch read it after the viewer loaded it.
struct MessageText {
  std::array<char, messageTextSize> bytes{};
  // Byte offset of each display line in `bytes`; the last is the end line.
  std::array<std::uint16_t, messageTextSize> lineOffsets{};
  std::uint32_t lineCount = 0;           // display lines, the end line included (32-bit: wide messages)
  std::uint32_t usedBytes = 0;           // bytes in use, the 0x1A included
  char headerLine[headerLineSize] = {};  // first log line without CR LF; "" for a Notice, unset for an OslList

  // Display line i (i < lineCount) as a NUL-terminated string.
  const char* line(std::uint32_t i) const { return bytes.data() + lineOffsets[i]; }
};

// The one message text of the program.
MessageText& messageText();
inline std::uint32_t lineCount() { return messageText().lineCount; }
inline const char* headerLine() { return messageText().headerLine; }

// Fills messageText (display lines, end line, 0x1A, lineCount) for `record`,
// reading on from the reader's current position: the line after the header
// for the line-based kinds, the record's first line for an OslList or a
// Notice. Cannot fail: end of file or a line too long ends the text, and a
// message longer than the buffer is cut so the end line always fits.
void loadMessage(LogReader& reader, const TitleRecord& record);

// Positions the reader at record.logOffset, takes the header line into
// headerLine (none for OslList and Notice) and runs loadMessage: the whole
// read of one message, as the viewer does it on opening.
void readMessage(LogReader& reader, const TitleRecord& record);

// Draws display lines from `firstShown` on the text rows 4 .. 4 +
// rowsPerPage - 1 with the handle highlight; beeps when firstShown is 0.
// Returns true when the end line is on the screen.
bool drawPage(std::uint32_t firstShown);

// The header texts the viewer shares with the title list.
struct ViewerHeader {
  const char* recordCountText;  // shown after "/" in row 2
};

// What a viewer command needs before it may run: a column of the key table.
enum class ViewerNeed : std::uint8_t {
  Nothing,
  AuthorId,  // the message has an author ID (a board message, library file or mail)
};

// Shows message `index` (the list cursor title) and runs the viewer's keys
// until the user leaves. Moves the list cursor with the message shown (one
// further on the way back when pirketCursor is on) and sets currentTitle.
// The key table (viewer_commands.h) binds the commands below and those of
// other subsystems to their keys.
class MessageViewer {
 public:
  MessageViewer(TitleStore& store, LogReader& reader, ViewerHeader header);
  // Back (to the title list), Quit (the user confirmed ending the program)
  // or SwitchLog from a command.
  CommandOutcome run(std::uint32_t index);

  // What the commands work on: the record shown (index() in the store) and,
  // once opened, messageText() and headerLine().
  TitleStore& store() const { return store_; }
  LogReader& reader() const { return reader_; }
  std::uint32_t index() const { return index_; }
  std::uint32_t firstShown() const { return firstShown_; }
  bool atEnd() const { return atEnd_; }
  bool meets(ViewerNeed need) const;

  // The commands of the viewer's own keys.
  CommandOutcome scrollDown();    // UP: one line back, smooth scroll
  CommandOutcome scrollUp();      // DOWN: one line on
  CommandOutcome pageForward();   // ROLL UP: next page, or the next message at the end
  CommandOutcome pageBack();      // ROLL DOWN: previous page, or the previous message at the top
  CommandOutcome toTop();         // HOME
  CommandOutcome toEnd();         // SHIFT+HOME
  CommandOutcome mark();          // SPACE
  CommandOutcome markDeleted();   // DEL
  CommandOutcome leave();         // ESC, RETURN
  CommandOutcome help();          // HELP
  CommandOutcome quit();          // f10

 private:
  void open(std::uint32_t index);
  void toggle(bool deletion);

  TitleStore& store_;
  LogReader& reader_;
  ViewerHeader header_;
  std::uint32_t index_ = 0;
  std::uint32_t firstShown_ = 0;
  bool atEnd_ = false;
};

}  // namespace kiro
