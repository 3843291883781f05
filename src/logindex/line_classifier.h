#pragma once

#include <cstdint>

#include "logindex/line_reader.h"
#include "logindex/title_record.h"

namespace kiro {

// What classifyLine found. For a header, `mark` is the position the
// scanner reads the header from: BoardMessage and LibraryFile, the pair of
// bytes (full-width space or two spaces) that stands before the board
// name; LibraryEntry and ProductNews, the space after the number; other
// kinds 0.
struct LineClass {
  bool isHeader = false;
  LineKind kind = LineKind::BoardMessage;
  std::uint32_t mark = 0;

  explicit operator bool() const { return isHeader; }
};

// Decides from fixed byte patterns whether the line (lineLength bytes,
// its CR LF included; nothing past them is read) is a message header and
// of which kind. Sets libraryMode on a line "ライブラリィ" and clears it on
// any header other than LibraryEntry.
LineClass classifyLine(const char* line, std::uint32_t lineLength);

// True for a prompt line of the service ("番号またはコマンド", "コマンド=" or
// "コマンド(").
bool isCommandPrompt(const char* line, std::uint32_t lineLength);

// The one end-of-message test: a header (classifyLine, so libraryMode
// moves) or a command prompt.
bool isMessageEnd(const char* line, std::uint32_t lineLength);

// The lines classifyLine can take for a header or for the start of a
// library list, by their first two bytes; the scanner passes over the rest
// unseen.
const LineFilter& headerCandidates();

// The classifier's library-list state, shared by every reader of messages.
bool libraryMode();
void clearLibraryMode();

}  // namespace kiro
