#include "browser/title_browser.h"

#include <cstring>
#include <string_view>

#include "base/sjis_text.h"
#include "browser/browser_common.h"
#include "browser/browser_texts.h"
#include "browser/key_labels.h"
#include "browser/list_state.h"
#include "browser/message_viewer.h"
#include "browser/title_list.h"
#include "config/settings.h"
#include "logindex/title_store.h"
#include "msgops/marks.h"
#include "platform/input/keyboard.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/clock.h"
#include "selector/file_selector.h"
#include "sort/sort_dialog.h"
#include "sort/title_sort.h"

namespace kiro {

namespace {

constexpr int headerRow = 2;
constexpr int firstTitleRow = 4;
constexpr int barColumn = 2;
constexpr int barCells = 77;

// The band behind the header row (a white panel with a black border, its
// inside covering row 2) and the plain panel behind the title rows, which
// also takes away the opening screen's banner. In monochrome mode the band
// stays black inside its white border: colour 8 is white there, as every
// text is.
void paintHeaderBand() {
  GraphicsPlane& g = graphics();
  g.fillBox(6, 30, 633, 49, optionOn(option::monochrome) ? 0 : 8, 7);
  g.fillBox(6, 52, 633, 16 * listState().fkeyRow - 8, 0, 0);
}

// Takes the band and the panel away again (the file selector draws on a
// plain plane); the frames and the key buttons of the opening screen stay.
void clearListPanels() { graphics().fillBox(6, 30, 633, 16 * listState().fkeyRow - 8, 0, 0); }

std::uint8_t& titleColumn() { return settings().session.titleColumn; }

constexpr std::size_t captionCells = 27;

// A text field of a record, never read past its width.
template <std::size_t N>
std::string_view field(const char (&f)[N]) {
  return std::string_view(f, strnlen(f, N));
}

}  // namespace

TitleList::TitleList(const BrowserInput& in) : in_(in) {}

std::uint32_t TitleList::rowsOnPage() const {
  const ListState& ls = listState();
  const std::uint32_t left = in_.store.recordCount() - ls.pageTop;
  return left < ls.rowsPerPage ? left : ls.rowsPerPage;
}

void TitleList::drawHeader() {
  TextScreen& s = textScreen();
  s.clearCells(headerRow, 0, screenColumns, AttrWhite);
  // Host file names can be long: the caption stops short of the mode label
  // instead of running over it.
  const std::string_view caption = in_.logCaption;
  s.putText(headerRow, 1, titleAttr(), caption.substr(0, fitText(caption, captionCells)));
  const char* mode = listState().scopeActive       ? browser_text::textScope
                     : sortOrder() != SortOrderLog ? browser_text::textSort
                                                   : browser_text::textNormal;
  s.putText(headerRow, 29, accentAttr(), mode);
  drawPositionFields(cursorTitle() + 1, in_.recordCountText);
}

void TitleList::drawTitleRow(std::uint32_t row) {
  TextScreen& s = textScreen();
  const TitleRecord& r = in_.store.recordAt(listState().pageTop + row);
  const int screenRow = firstTitleRow + static_cast<int>(row);
  const char marker = markerFor(r);
  s.putText(screenRow, 1, accentAttr(), std::string_view(&marker, 1));
  s.putText(screenRow, 2, textAttr(), field(r.titleLine));
  if (titleColumn() == 1) s.putText(screenRow, 2, textAttr(), field(r.authorId));
  if (titleColumn() == 2) s.putText(screenRow, 2, textAttr(), field(r.postDate));
}

void TitleList::setBar(bool on) {
  textScreen().setAttributes(firstTitleRow + static_cast<int>(listState().cursorRow), barColumn, barCells,
                             on ? (accentAttr() | AttrReverse) : textAttr());
}

void TitleList::redrawPage() {
  TextScreen& s = textScreen();
  const ListState& ls = listState();
  const char* mode = ls.scopeActive                ? browser_text::textScope
                     : sortOrder() != SortOrderLog ? browser_text::textSort
                                                   : browser_text::textNormal;
  s.putText(headerRow, 29, accentAttr(), mode);
  // Up to the function-key row: the free row under the last text row too.
  s.clearCells(firstTitleRow, 0, screenColumns * (ls.fkeyRow - firstTitleRow), AttrWhite);
  const std::uint32_t n = rowsOnPage();
  for (std::uint32_t r = 0; r < n; ++r) drawTitleRow(r);
  setBar(true);
  drawPositionNumber(cursorTitle() + 1);
}

// Moving the cursor on the page only rewrites the attributes of the two
// rows and the position number.
void TitleList::moveCursorTo(std::uint32_t row) {
  setBar(false);
  listState().cursorRow = row;
  setBar(true);
  drawPositionNumber(cursorTitle() + 1);
}

ListAction TitleList::cursorUp() {
  if (in_.store.recordCount() == 0) return ListAction::Stay;  // a narrowing that left nothing
  const std::uint32_t row = listState().cursorRow;
  moveCursorTo(row == 0 ? rowsOnPage() - 1 : row - 1);
  return ListAction::Stay;
}

ListAction TitleList::cursorDown() {
  if (in_.store.recordCount() == 0) return ListAction::Stay;  // a narrowing that left nothing
  const std::uint32_t row = listState().cursorRow;
  moveCursorTo(row + 1 >= rowsOnPage() ? 0 : row + 1);
  return ListAction::Stay;
}

ListAction TitleList::nextPage() {
  ListState& ls = listState();
  if (ls.pageNumber >= ls.lastPage) {
    beepUnlessOff();
    return ListAction::Stay;
  }
  ++ls.pageNumber;
  ls.pageTop = ls.pageNumber * ls.rowsPerPage;
  ls.cursorRow = 0;
  redrawPage();
  return ListAction::Stay;
}

ListAction TitleList::previousPage() {
  ListState& ls = listState();
  if (ls.pageNumber == 0) {
    beepUnlessOff();
    return ListAction::Stay;
  }
  --ls.pageNumber;
  ls.pageTop = ls.pageNumber * ls.rowsPerPage;
  ls.cursorRow = optionOn(option::pirketCursor) ? ls.rowsPerPage - 1 : 0;
  redrawPage();
  return ListAction::Stay;
}

ListAction TitleList::firstTitle() {
  ListState& ls = listState();
  if (ls.pageNumber == 0) {
    moveCursorTo(0);
    return ListAction::Stay;
  }
  placeCursor(0);
  redrawPage();
  return ListAction::Stay;
}

ListAction TitleList::lastTitle() {
  if (in_.store.recordCount() == 0) return ListAction::Stay;  // a narrowing that left nothing
  ListState& ls = listState();
  const std::uint32_t last = in_.store.recordCount() - 1;
  if (last / ls.rowsPerPage == ls.pageNumber) {
    moveCursorTo(last % ls.rowsPerPage);
    return ListAction::Stay;
  }
  placeCursor(last);
  redrawPage();
  return ListAction::Stay;
}

ListAction TitleList::markTitle() {
  if (in_.store.recordCount() == 0) return ListAction::Stay;  // a narrowing that left nothing
  const char m = toggleMark(in_.store.recordAt(cursorTitle()));
  textScreen().putText(firstTitleRow + static_cast<int>(listState().cursorRow), 1, accentAttr(),
                       std::string_view(&m, 1));
  return cursorDown();
}

ListAction TitleList::deleteTitle() {
  if (in_.store.recordCount() == 0) return ListAction::Stay;  // a narrowing that left nothing
  const char m = toggleDelete(in_.store.recordAt(cursorTitle()));
  textScreen().putText(firstTitleRow + static_cast<int>(listState().cursorRow), 1, accentAttr(),
                       std::string_view(&m, 1));
  return cursorDown();
}

ListAction TitleList::openTitle() {
  if (in_.store.recordCount() == 0) return ListAction::Stay;  // a narrowing that left nothing
  MessageViewer viewer(in_.store, in_.reader, ViewerHeader{in_.recordCountText.c_str()});
  const ViewerExit exit = viewer.run(cursorTitle());
  drawHeader();
  redrawPage();
  return exit == ViewerExit::Quit ? ListAction::Quit : ListAction::Stay;
}

ListAction TitleList::help() {
  showHelpWindow(6, 20, browser_text::listHelp, static_cast<int>(std::size(browser_text::listHelp)));
  return ListAction::Stay;
}

ListAction TitleList::quit() { return confirmQuit() ? ListAction::Quit : ListAction::Stay; }

ListAction TitleList::filer() {
  TextScreen& s = textScreen();
  (void)s.saveScreen();  // without memory for it the list is redrawn instead
  const bool saved = s.screenSaved();
  stopClock();
  clearListPanels();
  s.clearScreen();
  // The selector starts on every file of the log's directory.
  const std::string& path = in_.logPath;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  Result<std::string> chosen = runFileSelector(dir + "*", name, settings().session.selectorSortByName != 0);
  startClock(headerRow, 62, textAttr());
  if (saved) {
    s.restoreScreen();
  } else {
    drawHeader();
    redrawPage();
  }
  paintHeaderBand();
  if (chosen) {
    outcome_.nextLogPath = *chosen;
    return ListAction::Switch;
  }
  beepUnlessOff();
  return ListAction::Stay;
}

ListAction TitleList::copyMarked() {
  if (markedCount() == 0) {
    beepUnlessOff();
    showMessageBox(browser_text::textNoCopyMarks);
  }
  return ListAction::Stay;
}

ListAction TitleList::cutMarked() {
  if (markedCount() == 0) {
    beepUnlessOff();
    showMessageBox(browser_text::textNoCutMarks);
  }
  return ListAction::Stay;
}

ListAction TitleList::deleteMarkedTitles() {
  if (markedCount() == 0) {
    showMessageBox(browser_text::textNoDeleteMarks);
    return ListAction::Stay;
  }
  deleteMarked(in_.store);
  redrawPage();
  return ListAction::Stay;
}

ListAction TitleList::sort() {
  if (sortDialog(in_.store) == SortDialogResult::Sorted) {
    ListState& ls = listState();
    ls.pageTop = ls.pageNumber = ls.cursorRow = 0;
  }
  redrawPage();
  return ListAction::Stay;
}

ListAction TitleList::normal() {
  if (sortOrder() == SortOrderLog) return ListAction::Stay;
  const std::uint32_t serial = in_.store.recordAt(cursorTitle()).serial;
  if (!releaseSortOrder(in_.store)) {
    redrawPage();
    return ListAction::Stay;
  }
  findAgain(serial);
  return ListAction::Stay;
}

void TitleList::findAgain(std::uint32_t serial) {
  std::uint32_t found = 0;
  for (std::uint32_t i = 0; i < in_.store.recordCount(); ++i) {
    if (in_.store.recordAt(i).serial == serial) {
      found = i;
      break;
    }
  }
  placeCursor(found);
  computeLastPage(in_.store.recordCount());
  redrawPage();
}

ListAction TitleList::mode() {
  titleColumn() = static_cast<std::uint8_t>((titleColumn() + 1) % 3);
  redrawPage();
  return ListAction::Stay;
}

ListAction TitleList::titleOutput() {
  bool any = false;
  for (std::uint32_t i = 0; i < in_.store.recordCount() && !any; ++i)
    any = (in_.store.recordAt(i).flags & (FlagCut | FlagDeleted)) == 0;
  if (!any) showMessageBox(browser_text::textNoTitlesToWrite);
  redrawPage();
  return ListAction::Stay;
}

bool TitleList::askRewrite(std::uint8_t& answer) {
  if (cutCount() == 0 && deletedCount() == 0) {
    answer = RewriteAnswerLeave;
    return true;
  }
  TextScreen& s = textScreen();
  clearKeyLabels();
  WindowSave w = s.openWindow(WindowRect{17, 10, 62, 12, titleAttr()});
  s.putText(11, 19, accentAttr(), browser_text::textRewriteQuestion);
  s.setCursorPos(11, 59);
  s.setCursorShape(CursorBlink::Normal, CursorForm::Block);
  beepUnlessOff();
  bool decided = false;
  bool cancelled = false;
  while (!decided && !cancelled) {
    const KeyCode k = readKey();
    flushKeys();
    const std::uint8_t scan = scanCode(k);
    if (scan == ScanY || charCode(k) == 0x0D) {
      answer = RewriteAnswerRewrite;
      decided = true;
    } else if (scan == ScanN) {
      answer = RewriteAnswerLeave;
      decided = true;
    } else if (charCode(k) == 0x1B) {
      cancelled = true;
    } else {
      beepUnlessOff();
    }
  }
  s.closeWindow(w);
  s.cursorOff();
  if (cancelled) return false;
  settings().session.optionFlags &= static_cast<std::uint8_t>(~option::resume);
  return true;
}

BrowserOutcome TitleList::run() {
  ListState& ls = listState();
  ls.pageTop = ls.pageNumber = ls.cursorRow = 0;
  ls.scopeActive = false;
  resetCounters();
  sortOrder() = SortOrderLog;
  computeLastPage(in_.store.recordCount());
  paintHeaderBand();
  if (optionOn(option::resume)) {
    settings().session.optionFlags &= static_cast<std::uint8_t>(~option::resume);
    if (in_.resume.apply) {
      if (in_.resume.stampsMatch && currentTitle() < in_.store.recordCount())
        placeCursor(currentTitle());
      else
        currentTitle() = 0;
    }
  }
  drawHeader();
  redrawPage();
  for (;;) {
    const BrowserKey k = takeBrowserKey(KeyLabelSet::TitleList, KeyLabelSet::TitleListShift);
    if (k.grphLetter) continue;  // user commands: not built yet
    const ListAction a = dispatchListKey(*this, k.code);
    if (a == ListAction::Stay) continue;
    std::uint8_t answer = RewriteAnswerLeave;
    if (!askRewrite(answer)) {
      redrawPage();
      continue;
    }
    outcome_.rewriteAnswer = answer;
    outcome_.continuation = a == ListAction::Quit ? Continuation::Quit : Continuation::Switch;
    return outcome_;
  }
}

BrowserOutcome runTitleBrowser(const BrowserInput& in) {
  TitleList list(in);
  return list.run();
}

}  // namespace kiro
