#include "browser/message_viewer.h"

#include <cstring>
#include <string_view>

#include "base/sjis_text.h"
#include "browser/browser_common.h"
#include "browser/browser_texts.h"
#include "browser/key_labels.h"
#include "browser/list_state.h"
#include "browser/viewer_commands.h"
#include "config/settings.h"
#include "logindex/title_store.h"
#include "msgops/marks.h"
#include "platform/screen/text_screen.h"
#include "ui/command_key.h"
#include "ui/text_fit.h"

namespace kiro {

namespace {

constexpr int firstTextRow = 4;
constexpr int textColumn = 1;
// Columns 1..79: a display line that is wider (the unwrapped lines of
// notices and software lists) is cut at the row's end rather than running
// on into the rows below.
constexpr std::size_t drawableBytes = 79;
constexpr int endLineCells = 30;

int lastTextRow() { return firstTextRow + static_cast<int>(listState().rowsPerPage) - 1; }

bool isEndLine(std::uint32_t i) { return i + 1 == messageText().lineCount; }

// Every occurrence of the user's handle in the line, overlapping ones
// included, in reverse accentAttr over the handle's cells.
void highlightHandle(int row, std::string_view line) {
  const char* handle = settings().config.userHandle;
  const std::size_t hl = std::strlen(handle);
  if (hl == 0 || line.size() < hl) return;
  int handleCells = 0;
  for (std::size_t i = 0; i < hl;) {
    handleCells += cellsOfChar(reinterpret_cast<const unsigned char*>(handle + i));
    i += isLeadByte(handle[i]) && handle[i + 1] ? 2 : 1;
  }
  // Cell of each byte of the line; a trail byte maps to the cell after its
  // lead byte's when the character is two cells wide.
  int cellOf[drawableBytes + 1];
  int cell = 0;
  for (std::size_t i = 0; i < line.size();) {
    const int w = cellsOfChar(reinterpret_cast<const unsigned char*>(line.data() + i));
    const bool pair = isLeadByte(line[i]) && i + 1 < line.size();
    cellOf[i] = cell;
    if (pair) cellOf[i + 1] = cell + (w - 1);
    cell += w;
    i += pair ? 2 : 1;
  }
  for (std::size_t i = 0; i + hl <= line.size(); ++i) {
    if (std::memcmp(line.data() + i, handle, hl) != 0) continue;
    const int from = cellOf[i];
    const int cells = std::min(handleCells, static_cast<int>(drawableBytes) - from);
    if (cells > 0) textScreen().setAttributes(row, textColumn + from, cells, accentAttr() | AttrReverse);
  }
}

// Draws display line i on `row` (already blank); true when it is the end line.
bool drawLine(int row, std::uint32_t i) {
  const std::string_view full(messageText().line(i));
  const std::string_view line = full.substr(0, fitText(full, drawableBytes));
  textScreen().putText(row, textColumn, textAttr(), line);
  highlightHandle(row, line);
  if (!isEndLine(i)) return false;
  textScreen().setAttributes(row, textColumn, endLineCells, accentAttr());
  return true;
}

}  // namespace

bool drawPage(std::uint32_t firstShown) {
  const ListState& ls = listState();
  // Up to the function-key row: the free row under the last text row too.
  textScreen().clearCells(firstTextRow, 0, screenColumns * (ls.fkeyRow - firstTextRow), AttrWhite);
  if (firstShown == 0) beepUnlessOff();
  const MessageText& t = messageText();
  for (std::uint32_t r = 0; r < ls.rowsPerPage && firstShown + r < t.lineCount; ++r)
    if (drawLine(firstTextRow + static_cast<int>(r), firstShown + r)) return true;
  return false;
}

MessageViewer::MessageViewer(TitleStore& store, LogReader& reader, ViewerHeader header)
    : store_(store), reader_(reader), header_(header) {}

bool MessageViewer::meets(ViewerNeed need) const {
  switch (need) {
    case ViewerNeed::Nothing:
      return true;
    case ViewerNeed::AuthorId: {
      const LineKind kind = store_.recordAt(index_).lineKind();
      return kind == LineKind::BoardMessage || kind == LineKind::LibraryFile || kind == LineKind::Mail;
    }
  }
  return false;
}

void MessageViewer::open(std::uint32_t index) {
  TextScreen& s = textScreen();
  index_ = index;
  clearKeyLabels();
  currentTitle() = index;
  TitleRecord& r = store_.recordAt(index);
  s.clearCells(2, 0, 60, AttrWhite);
  const char marker = markerFor(r);
  s.putText(2, 1, accentAttr(), std::string_view(&marker, 1));
  readMessage(reader_, r);
  const std::string_view title = titleRowOf(r);
  // Only columns 2..39 of the header stay (fewer when a large count needs
  // the room): the rest of row 2 and the first 30 cells of row 3 are blanked
  // again. Longer header lines are cut before they reach the row's end.
  const HeaderLayout l = headerLayout(header_.recordCountText);
  s.putText(2, 2, titleAttr(), title.substr(0, headWithin(title, l.viewerTitleEnd - 2)));
  s.clearCells(2, l.viewerTitleEnd, screenColumns - l.viewerTitleEnd + 30, titleAttr());
  drawPositionFields(l, index + 1, header_.recordCountText);
  firstShown_ = 0;
  atEnd_ = drawPage(0);
}

CommandOutcome MessageViewer::scrollDown() {
  if (firstShown_ == 0) {
    beepUnlessOff();
    return CommandOutcome::stay();
  }
  textScreen().smoothScroll(firstTextRow, lastTextRow(), -1);
  --firstShown_;
  drawLine(firstTextRow, firstShown_);
  if (firstShown_ == 0) beepUnlessOff();
  atEnd_ = firstShown_ + listState().rowsPerPage >= messageText().lineCount;
  return CommandOutcome::stay();
}

CommandOutcome MessageViewer::scrollUp() {
  if (atEnd_) {
    beepUnlessOff();
    return CommandOutcome::stay();
  }
  // The band's row below is part of an upward move: rows 5..last go up and
  // the last text row is left blank for the new line.
  textScreen().smoothScroll(firstTextRow, lastTextRow() - 1, 1);
  const std::uint32_t lc = messageText().lineCount;
  const std::uint32_t next = std::min(firstShown_ + listState().rowsPerPage, lc - 1);
  ++firstShown_;
  atEnd_ = drawLine(lastTextRow(), next);
  return CommandOutcome::stay();
}

CommandOutcome MessageViewer::pageForward() {
  if (!atEnd_) {
    firstShown_ += listState().rowsPerPage;
    atEnd_ = drawPage(firstShown_);
    return CommandOutcome::stay();
  }
  if (index_ + 1 >= store_.recordCount()) {
    beepUnlessOff();
    return CommandOutcome::stay();
  }
  return CommandOutcome::open(index_ + 1);
}

CommandOutcome MessageViewer::pageBack() {
  if (firstShown_ == 0) {
    if (index_ == 0) {
      beepUnlessOff();
      return CommandOutcome::stay();
    }
    return CommandOutcome::open(index_ - 1);
  }
  const std::int64_t back = static_cast<std::int64_t>(firstShown_) - listState().rowsPerPage;
  if (back <= 0) return CommandOutcome::open(index_);  // shown again from its first line
  firstShown_ = static_cast<std::uint32_t>(back);
  atEnd_ = drawPage(firstShown_);
  return CommandOutcome::stay();
}

CommandOutcome MessageViewer::toTop() {
  if (firstShown_ == 0) return CommandOutcome::stay();
  firstShown_ = 0;
  return CommandOutcome::redraw();
}

CommandOutcome MessageViewer::toEnd() {
  if (atEnd_) return CommandOutcome::stay();
  const std::uint32_t lc = messageText().lineCount;
  const std::uint32_t rpp = listState().rowsPerPage;
  firstShown_ = lc > rpp ? lc - rpp : 0;
  return CommandOutcome::redraw();
}

void MessageViewer::toggle(bool deletion) {
  TitleRecord& r = store_.recordAt(index_);
  const char m = deletion ? toggleDelete(r) : toggleMark(r);
  textScreen().putText(2, 1, accentAttr(), std::string_view(&m, 1));
}

CommandOutcome MessageViewer::mark() {
  toggle(false);
  return CommandOutcome::stay();
}

CommandOutcome MessageViewer::markDeleted() {
  toggle(true);
  return CommandOutcome::stay();
}

CommandOutcome MessageViewer::leave() {
  if (optionOn(option::pirketCursor) && index_ + 1 < store_.recordCount()) placeCursor(index_ + 1);
  return CommandOutcome::back();
}

CommandOutcome MessageViewer::help() {
  showScreenHelp(7, 19, browser_text::viewerHelp);
  return CommandOutcome::stay();
}

CommandOutcome MessageViewer::quit() { return confirmQuit(); }

CommandOutcome MessageViewer::run(std::uint32_t index) {
  placeCursor(index);
  open(index);
  for (;;) {
    const CommandKey key =
        takeCommandKey(widgetStyle(), keyLabels(KeyLabelSet::Viewer), keyLabels(KeyLabelSet::ViewerShift));
    CommandOutcome o = runCommand(viewerCommands(), *this, key, widgetStyle());
    switch (o.then) {
      case Then::Stay:
        break;
      case Then::Redraw:
        atEnd_ = drawPage(firstShown_);
        break;
      case Then::MoveTo:
      case Then::Open:
        // The list cursor goes with the message shown.
        placeCursor(o.record);
        open(o.record);
        break;
      case Then::Back:
      case Then::Quit:
      case Then::SwitchLog:
        return o;
    }
  }
}

}  // namespace kiro
