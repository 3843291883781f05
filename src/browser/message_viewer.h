#pragma once

#include <cstdint>

#include "browser/message_text.h"
#include "ui/command.h"

namespace kiro {

class TitleStore;
class LogReader;
struct TitleRecord;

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
