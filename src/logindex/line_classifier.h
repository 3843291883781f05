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

// The classifier's one piece of state: whether a library list is being
// read, in which "#" number lines are headers (LibraryEntry) of their own.
// Every reader of the log owns its own value: the scanner one for the whole
// log, each walk over a message one that starts as the scan had it there.
struct ClassifierState {
  bool libraryMode = false;

  // The state on the lines after a header of `kind`, as the scan has it:
  // on inside a library list, off after any other header.
  static constexpr ClassifierState afterHeader(LineKind kind) { return {kind == LineKind::LibraryEntry}; }
};

// Decides from fixed byte patterns whether the line (lineLength bytes,
// its CR LF or LF included; nothing past them is read) is a message header
// and of which kind; a line ended by LF alone reads as if ended by CR LF. Sets state.libraryMode on a line "ライブラリィ" and clears
// it on any header other than LibraryEntry.
LineClass classifyLine(const char* line, std::uint32_t lineLength, ClassifierState& state);

// True for a prompt line of the service ("番号またはコマンド", "コマンド=" or
// "コマンド(").
bool isCommandPrompt(const char* line, std::uint32_t lineLength);

// The one end-of-message test: a header (classifyLine, so the state
// moves) or a command prompt.
bool isMessageEnd(const char* line, std::uint32_t lineLength, ClassifierState& state);

// The lines classifyLine can take for a header or for the start of a
// library list, by their first two bytes; the scanner passes over the rest
// unseen.
const LineFilter& headerCandidates();

}  // namespace kiro
