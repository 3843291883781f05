/*
 * Drives the title screen of one open log. run() resets the shared list state, draws the screen,
 * then loops: a key becomes a CommandOutcome, and the outcome decides whether rows are redrawn,
 * the cursor moves, a message opens or the list ends. The cursor lives in listState(), which the
 * message viewer moves too, so the page is drawn again after it returns. Commands that change the
 * set or order of titles return a redraw instead of drawing the rows themselves. Leaving passes
 * through askRewrite(), which can send the user back into the loop.
 */
#include "browser/title_list.h"

#include <cstring>
#include <string_view>

#include "base/sjis_text.h"
#include "browser/browser_common.h"
#include "browser/browser_texts.h"
#include "browser/key_labels.h"
#include "browser/list_commands.h"
#include "browser/list_state.h"
#include "browser/message_viewer.h"
#include "config/settings.h"
#include "logindex/title_store.h"
#include "msgops/marks.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/clock.h"
#include "search/chain_dialogs.h"
#include "search/narrowing.h"
#include "search/search_dialogs.h"
#include "selector/file_selector.h"
#include "sort/sort_dialog.h"
#include "sort/title_sort.h"
#include "ui/command_key.h"
#include "ui/question.h"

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
  // With fkeyRow 24 the bottom edge is 16 * 24 - 8 = 376, 8 pixels above the top of that 16-pixel
  // text row.
  g.fillBox(6, 52, 633, 16 * listState().fkeyRow - 8, 0, 0);
}

// Takes the band and the panel away again (the file selector draws on a
// plain plane); the frames and the key buttons of the opening screen stay.
void clearListPanels() { graphics().fillBox(6, 30, 633, 16 * listState().fkeyRow - 8, 0, 0); }

// 0 shows the title line, 1 the author ID, 2 the post date. Kept in the session settings, so the
// choice outlives this TitleList.
std::uint8_t& titleColumn() { return settings().session.titleColumn; }

// A text field of a record, never read past its width.
template <std::size_t N>
std::string_view field(const char (&f)[N]) {
  // A field that fills its array has no NUL; strnlen then stops at N.
  return std::string_view(f, strnlen(f, N));
}

// An active scope hides the sort label: a narrowed list that is also sorted shows textScope.
const char* modeLabel() {
  return listState().scopeActive       ? browser_text::textScope
         : sortOrder() != SortOrderLog ? browser_text::textSort
                                       : browser_text::textNormal;
}

}  // namespace

// The count text is held apart from in_ because showChangedList() rewrites it when the number of
// titles changes.
TitleList::TitleList(const BrowserInput& in) : in_(in), recordCountText_(in.recordCountText) {}

bool TitleList::meets(ListNeed need) const {
  switch (need) {
    case ListNeed::Nothing:
      return true;
    case ListNeed::Titles:
      return in_.store.recordCount() != 0;
    case ListNeed::Marks:
      return markedCount() != 0;
    case ListNeed::TitlesToWrite:
      // One title that is neither cut nor deleted is enough, so the scan stops at the first.
      for (std::uint32_t i = 0; i < in_.store.recordCount(); ++i)
        if ((in_.store.recordAt(i).flags & (FlagCut | FlagDeleted)) == 0) return true;
      return false;
    case ListNeed::Normal:
      return normalOffered(listState().scopeActive);
  }
  return false;
}

// Titles on the current page: with 45 titles and 20 rows, pageTop 20 gives 20 and pageTop 40 gives
// 5. pageTop must not exceed the record count, as the subtraction is unsigned.
std::uint32_t TitleList::rowsOnPage() const {
  const ListState& ls = listState();
  const std::uint32_t left = in_.store.recordCount() - ls.pageTop;
  return left < ls.rowsPerPage ? left : ls.rowsPerPage;
}

void TitleList::drawHeader() {
  TextScreen& s = textScreen();
  const HeaderLayout l = headerLayout(recordCountText_);
  s.clearCells(headerRow, 0, screenColumns, AttrWhite);
  // Host file names can be long: the caption stops short of the mode label
  // instead of running over it.
  s.putText(headerRow, 1, titleAttr(), fitCaption(in_.logCaption, l.captionCells));
  s.putText(headerRow, l.modeColumn, accentAttr(), modeLabel());
  drawPositionFields(l, cursorTitle() + 1, recordCountText_);
}

void TitleList::drawTitleRow(std::uint32_t row) {
  TextScreen& s = textScreen();
  const TitleRecord& r = in_.store.recordAt(listState().pageTop + row);
  const int screenRow = firstTitleRow + static_cast<int>(row);
  const char marker = markerFor(r);
  s.putText(screenRow, 1, accentAttr(), std::string_view(&marker, 1));
  s.putText(screenRow, 2, textAttr(), field(r.titleLine));
  // The author ID or date goes over the start of the title line just drawn, from the same column.
  if (titleColumn() == 1) s.putText(screenRow, 2, textAttr(), field(r.authorId));
  if (titleColumn() == 2) s.putText(screenRow, 2, textAttr(), field(r.postDate));
}

// The bar starts at column 2, so the marker in column 1 keeps its own colour. It works on
// attributes alone and needs the row's text drawn before it.
void TitleList::setBar(bool on) {
  textScreen().setAttributes(firstTitleRow + static_cast<int>(listState().cursorRow), barColumn, barCells,
                             on ? (accentAttr() | AttrReverse) : textAttr());
}

void TitleList::redrawPage() {
  TextScreen& s = textScreen();
  const ListState& ls = listState();
  const HeaderLayout l = headerLayout(recordCountText_);
  // The mode label is written here as well as in drawHeader(), so a plain redraw after a sort
  // shows the new mode.
  s.putText(headerRow, l.modeColumn, accentAttr(), modeLabel());
  // Up to the function-key row: the free row under the last text row too.
  s.clearCells(firstTitleRow, 0, screenColumns * (ls.fkeyRow - firstTitleRow), AttrWhite);
  const std::uint32_t n = rowsOnPage();
  for (std::uint32_t r = 0; r < n; ++r) drawTitleRow(r);
  // Must follow the rows: drawTitleRow() writes with the plain attribute and would wipe the bar.
  setBar(true);
  drawPositionNumber(l, cursorTitle() + 1);
}

// Moving the cursor on the page only rewrites the attributes of the two
// rows and the position number.
void TitleList::moveCursorTo(std::uint32_t row) {
  // setBar() reads cursorRow, so the old row has to lose its bar before cursorRow changes.
  setBar(false);
  listState().cursorRow = row;
  setBar(true);
  drawPositionNumber(headerLayout(recordCountText_), cursorTitle() + 1);
}

// Stays on the page when it can: with 20 rows, record 45 is page 2, row 5, and if page 2 is
// showing only the bar moves. Otherwise the whole page is drawn.
void TitleList::moveToRecord(std::uint32_t index) {
  const ListState& ls = listState();
  if (index / ls.rowsPerPage == ls.pageNumber) {
    moveCursorTo(index % ls.rowsPerPage);
    return;
  }
  placeCursor(index);
  redrawPage();
}

// Wraps within the page, from the top row to the last filled one. Expects at least one title,
// since rowsOnPage() - 1 is unsigned.
CommandOutcome TitleList::cursorUp() {
  const std::uint32_t row = listState().cursorRow;
  moveCursorTo(row == 0 ? rowsOnPage() - 1 : row - 1);
  return CommandOutcome::stay();
}

CommandOutcome TitleList::cursorDown() {
  const std::uint32_t row = listState().cursorRow;
  moveCursorTo(row + 1 >= rowsOnPage() ? 0 : row + 1);
  return CommandOutcome::stay();
}

CommandOutcome TitleList::nextPage() {
  const ListState& ls = listState();
  if (ls.pageNumber >= ls.lastPage) {
    beepUnlessOff();
    return CommandOutcome::stay();
  }
  // Nothing is drawn here; run() hands the record to moveToRecord(), which turns the page.
  return CommandOutcome::moveTo((ls.pageNumber + 1) * ls.rowsPerPage);
}

CommandOutcome TitleList::previousPage() {
  const ListState& ls = listState();
  if (ls.pageNumber == 0) {
    beepUnlessOff();
    return CommandOutcome::stay();
  }
  // With pirketCursor the cursor lands on the bottom row, so moving up through the list reads on:
  // from page 2 of 20 rows it goes to 1 * 20 + 19 = 39. A page before the current one is full, so
  // that row exists.
  const std::uint32_t row = optionOn(option::pirketCursor) ? ls.rowsPerPage - 1 : 0;
  return CommandOutcome::moveTo((ls.pageNumber - 1) * ls.rowsPerPage + row);
}

CommandOutcome TitleList::firstTitle() { return CommandOutcome::moveTo(0); }

CommandOutcome TitleList::lastTitle() { return CommandOutcome::moveTo(in_.store.recordCount() - 1); }

// Only the marker cell is rewritten, then the cursor steps down. On the last filled row that step
// wraps to the top of the same page.
CommandOutcome TitleList::markTitle() {
  const char m = toggleMark(in_.store.recordAt(cursorTitle()));
  textScreen().putText(firstTitleRow + static_cast<int>(listState().cursorRow), 1, accentAttr(),
                       std::string_view(&m, 1));
  return cursorDown();
}

CommandOutcome TitleList::deleteTitle() {
  const char m = toggleDelete(in_.store.recordAt(cursorTitle()));
  textScreen().putText(firstTitleRow + static_cast<int>(listState().cursorRow), 1, accentAttr(),
                       std::string_view(&m, 1));
  return cursorDown();
}

CommandOutcome TitleList::openTitle() { return CommandOutcome::open(cursorTitle()); }

CommandOutcome TitleList::openInViewer(std::uint32_t index) {
  // The viewer gets a bare pointer into recordCountText_, so the string must not change while the
  // viewer is using it.
  MessageViewer viewer(in_.store, in_.reader, ViewerHeader{recordCountText_.c_str()});
  CommandOutcome back = viewer.run(index);
  // Drawn even before Quit or SwitchLog: the rewrite question may still return the user to this
  // list, and run() then redraws the page but not the header.
  drawHeader();
  redrawPage();
  if (back.then == Then::Quit || back.then == Then::SwitchLog) return back;
  return CommandOutcome::stay();
}

CommandOutcome TitleList::help() {
  showScreenHelp(6, 20, browser_text::listHelp);
  return CommandOutcome::stay();
}

CommandOutcome TitleList::quit() { return confirmQuit(); }

CommandOutcome TitleList::filer() {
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
  // The panels were cleared above and are painted again on both paths, even when a log was chosen,
  // because the switch can still be called off at the rewrite question.
  paintHeaderBand();
  if (chosen) return CommandOutcome::switchLog(*chosen);
  beepUnlessOff();
  return CommandOutcome::stay();
}

CommandOutcome TitleList::deleteMarkedTitles() {
  deleteMarked(in_.store);
  return CommandOutcome::redraw();
}

CommandOutcome TitleList::sort() {
  // Only a finished sort sends the cursor to the first title; after another result it keeps its
  // place. The redraw is needed either way.
  if (sortDialog(in_.store) == SortDialogResult::Sorted) placeCursor(0);
  return CommandOutcome::redraw();
}

CommandOutcome TitleList::normal() {
  // Taken before the release, which changes what the indexes refer to; the serial finds the same
  // title again afterwards.
  const std::uint32_t serial = in_.store.recordAt(cursorTitle()).serial;
  Status back = releaseWithNotice(in_.store);
  // A failed re-sort has still brought every title back.
  if (back || back.error().code != ErrorCode::Cancelled) showChangedList(false, serial);
  return CommandOutcome::redraw();
}

// Puts the cursor on the title with this serial, or on the first title when it is no longer in the
// list, and recomputes the last page for the new count.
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
}

// Scope and count text are set before drawHeader(), which shows both. The rows are left to the
// caller, which must ask for a redraw.
void TitleList::showChangedList(bool scoped, std::uint32_t serial) {
  listState().scopeActive = scoped;
  recordCountText_ = formatDecimal(in_.store.recordCount());
  findAgain(serial);
  drawHeader();
}

CommandOutcome TitleList::mode() {
  titleColumn() = static_cast<std::uint8_t>((titleColumn() + 1) % 3);
  return CommandOutcome::redraw();
}

// False means go on with the list; true means leave, with `answer` set. Without cut or deleted
// titles it returns true at once and asks nothing.
bool TitleList::askRewrite(std::uint8_t& answer) {
  if (cutCount() == 0 && deletedCount() == 0) {
    answer = RewriteAnswerLeave;
    return true;
  }
  clearKeyLabels();
  RewriteHook* hook = in_.rewrite;
  // Empty when there is no hook or the hook lets the question be asked. A refusal other than
  // BackToList leaves with RewriteAnswerLeave.
  std::optional<RewriteEnd> refused = hook ? hook->refuseBeforeQuestion() : std::nullopt;
  if (refused == RewriteEnd::BackToList) return false;
  if (!refused) {
    const Reply reply = askWithCancel(widgetStyle(), QuestionBox{17, 62, 19, 59}, browser_text::textRewriteQuestion);
    if (reply == Reply::Cancel) return false;
    answer = reply == Reply::Yes ? RewriteAnswerRewrite : RewriteAnswerLeave;
    // With a hook the rewrite happens here, and `answer` stays RewriteAnswerRewrite only if it
    // succeeded. Without one, a yes is merely passed on in the outcome.
    if (reply == Reply::Yes && hook) {
      const RewriteEnd end = hook->rewrite();
      if (end == RewriteEnd::BackToList) return false;
      if (end == RewriteEnd::NotRewritten) answer = RewriteAnswerLeave;
    }
  } else {
    answer = RewriteAnswerLeave;
  }
  // Reached only when titles were cut or deleted, whatever the answer: a resume option switched on
  // since run() began is dropped.
  settings().session.optionFlags &= static_cast<std::uint8_t>(~option::resume);
  return true;
}

BrowserOutcome TitleList::run() {
  ListState& ls = listState();
  // List state, counters and sort order are shared by the program, so what an earlier log left in
  // them is reset before anything is drawn.
  ls.pageTop = ls.pageNumber = ls.cursorRow = 0;
  ls.scopeActive = false;
  chainState().reset();
  resetCounters();
  sortOrder() = SortOrderLog;
  computeLastPage(in_.store.recordCount());
  paintHeaderBand();
  if (optionOn(option::resume)) {
    // Resume counts once: the option is cleared even when `apply` is not set, and currentTitle is
    // then left as it was.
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
    const CommandKey key =
        takeCommandKey(widgetStyle(), keyLabels(KeyLabelSet::TitleList), keyLabels(KeyLabelSet::TitleListShift));
    CommandOutcome o = runCommand(listCommands(), *this, key, widgetStyle());
    // The viewer's result replaces the outcome, so a Quit or SwitchLog from there takes the same
    // path below as one from the list.
    if (o.then == Then::Open) o = openInViewer(o.record);
    switch (o.then) {
      case Then::Redraw:
        redrawPage();
        continue;
      case Then::MoveTo:
        moveToRecord(o.record);
        continue;
      case Then::Quit:
      case Then::SwitchLog:
        // Leaves the switch, not the loop, and so goes on to the rewrite question; the other cases
        // continue with the next key.
        break;
      default:
        continue;
    }
    std::uint8_t answer = RewriteAnswerLeave;
    if (!askRewrite(answer)) {
      // The question or the hook's notices may have covered rows, and askRewrite() has cleared the
      // key labels, so the page is drawn before the next key.
      redrawPage();
      continue;
    }
    BrowserOutcome out;
    out.rewriteAnswer = answer;
    out.continuation = o.then == Then::Quit ? Continuation::Quit : Continuation::Switch;
    out.nextLogPath = std::move(o.logPath);
    return out;
  }
}

}  // namespace kiro
