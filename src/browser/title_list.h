#pragma once

#include <cstdint>
#include <string>

#include "browser/title_browser.h"
#include "ui/command.h"

// The title list's screen, its state and the commands of its own keys; the
// key table (list_commands.h) binds them and the other subsystems' commands
// to their keys.
namespace kiro {

// What a title-list command needs before it may run: a column of the key
// table.
enum class ListNeed : std::uint8_t {
  Nothing,
  Titles,         // the list is not empty (a narrowing may leave none)
  Marks,          // markedCount is not 0
  TitlesToWrite,  // a record of the list is neither cut nor deleted
  Normal,         // the list is sorted or narrowed: Normal has a whole list in log order to bring back
};

class TitleList {
 public:
  explicit TitleList(const BrowserInput& in);
  BrowserOutcome run();

  // What the commands work on. The cursor title is cursorTitle()
  // (list_state.h).
  TitleStore& store() const { return in_.store; }
  LogReader& reader() const { return in_.reader; }
  const std::string& logPath() const { return in_.logPath; }
  bool meets(ListNeed need) const;

  // The commands of the list's own keys.
  CommandOutcome cursorUp();
  CommandOutcome cursorDown();
  CommandOutcome nextPage();
  CommandOutcome previousPage();
  CommandOutcome firstTitle();
  CommandOutcome lastTitle();
  CommandOutcome markTitle();
  CommandOutcome deleteTitle();
  CommandOutcome openTitle();
  CommandOutcome help();
  CommandOutcome quit();
  CommandOutcome filer();
  CommandOutcome deleteMarkedTitles();
  CommandOutcome sort();
  CommandOutcome normal();
  CommandOutcome mode();

  // Page drawing, also after commands.
  void redrawPage();
  void drawHeader();
  // After a narrowing or Normal changed the titles the list shows: the
  // scope flag, the count in the header, and the cursor on the record with
  // `serial` if the list holds it, else on the first title.
  void showChangedList(bool scoped, std::uint32_t serial);

 private:
  void drawTitleRow(std::uint32_t row);
  void setBar(bool on);
  void moveCursorTo(std::uint32_t row);
  // The cursor on record `index`: only the bar moves when it is on the page
  // shown, else that page is drawn.
  void moveToRecord(std::uint32_t index);
  // Shows record `index` in the viewer and redraws the list after it; the
  // viewer's Quit or SwitchLog comes back, anything else as Stay.
  CommandOutcome openInViewer(std::uint32_t index);
  // After the list was put back or narrowed: the cursor on the record with
  // `serial` among the records shown, else on the first title.
  void findAgain(std::uint32_t serial);
  // The rows on the shown page.
  std::uint32_t rowsOnPage() const;
  // Asks about the rewrite when messages were deleted or cut, and runs it
  // through the session's hook; false when the user cancelled the leaving
  // with ESC or chose to go back to the list after a rewrite that failed.
  bool askRewrite(std::uint8_t& answer);

  const BrowserInput& in_;
  std::string recordCountText_;  // the count in the header: the narrowed count while narrowed
};

}  // namespace kiro
