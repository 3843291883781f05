#pragma once

#include <cstdint>

#include "browser/title_browser.h"

// The title list's screen and actions, driven by its key table.
namespace kiro {

enum class ListAction : std::uint8_t {
  Stay,
  Quit,    // leave the list, ending the program
  Switch,  // leave the list for the log in nextLogPath
};

class TitleList {
 public:
  explicit TitleList(const BrowserInput& in);
  BrowserOutcome run();

  // One per key of the table.
  ListAction cursorUp();
  ListAction cursorDown();
  ListAction nextPage();
  ListAction previousPage();
  ListAction firstTitle();
  ListAction lastTitle();
  ListAction markTitle();
  ListAction deleteTitle();
  ListAction openTitle();
  ListAction help();
  ListAction quit();
  ListAction filer();
  ListAction copyMarked();
  ListAction cutMarked();
  ListAction deleteMarkedTitles();
  ListAction sort();
  ListAction normal();
  ListAction mode();
  ListAction titleOutput();

  // Page drawing, also after commands.
  void redrawPage();
  void drawHeader();

 private:
  void drawTitleRow(std::uint32_t row);
  void setBar(bool on);
  void moveCursorTo(std::uint32_t row);
  // After the list was put back or narrowed: the cursor on the record with
  // `serial` among the records shown, else on the first title.
  void findAgain(std::uint32_t serial);
  // The rows on the shown page.
  std::uint32_t rowsOnPage() const;
  // Asks about the rewrite when messages were deleted or cut; false when
  // the user cancelled the leaving with ESC.
  bool askRewrite(std::uint8_t& answer);

  const BrowserInput& in_;
  BrowserOutcome outcome_;
};

// Acts on one key of the title list.
ListAction dispatchListKey(TitleList& list, std::uint16_t key);

}  // namespace kiro
