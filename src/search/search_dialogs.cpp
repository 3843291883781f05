#include "search/search_dialogs.h"

#include <string>

#include "base/sjis_text.h"
#include "config/settings.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_editor.h"
#include "platform/screen/display.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"
#include "search/search_texts.h"
#include "sort/sort_texts.h"
#include "ui/key_label_row.h"
#include "ui/message_box.h"
#include "ui/progress_window.h"

namespace kiro {

namespace {

constexpr std::uint8_t fieldAttr = 0xE1;
constexpr std::uint8_t fieldRow = 13;
constexpr std::uint8_t fieldColumn = 13;
constexpr std::uint16_t fieldCells = 54;
constexpr std::uint8_t promptRow = 11;
constexpr std::uint8_t searchingRow = 15;

bool twentyRows() { return screenRows() == 20; }

// The bar behind the edit field (row 13, columns 12 to 67) on the graphics
// plane; on 20 rows also the band that hides the function-key buttons while
// the field is edited.
void paintBar() {
  graphics().fillBox(96, 208, 544, 224, 1, 1);
  if (twentyRows()) hideKeyButtons();
}
void removeBar() { graphics().fillBox(96, 208, 544, 224, 0, 0); }

void workFileNotice() { showMessageBox(widgetStyle(), sort_text::textNoWorkFile); }

// The window of Grep and of the keyword narrowing: a prompt on row 11 and
// the text edited on row 13.
class TextWindow {
 public:
  TextWindow() : window_(textScreen().openWindow(WindowRect{10, 10, 69, 16, settings().titleAttr})) {}
  ~TextWindow() {
    if (window_) {
      removeBar();
      textScreen().closeWindow(window_);
    }
  }
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  explicit operator bool() const { return window_.isOpen(); }

  // Asks for the text, starting from `text`: true with the edited text on
  // RETURN, false on ESC.
  bool ask(const char* prompt, std::string& text) {
    TextScreen& s = textScreen();
    paintBar();
    clearKeyLabelRow();
    s.putText(promptRow, fieldColumn, settings().accentAttr, prompt);
    char buffer[fieldCells + 1] = {};
    copyText(buffer, sizeof buffer, text);
    s.putText(fieldRow, fieldColumn, fieldAttr, buffer);
    const ExitKeyTable saved = exitEnabled();
    exitEnabled().setOnly({ExitKey::Esc});
    EditResult r = editLine(EditField{fieldRow, fieldColumn, fieldAttr, fieldCells}, buffer, 1, CursorStart::AtEnd);
    exitEnabled() = saved;
    if (twentyRows()) paintKeyButtons(widgetStyle());
    if (r != EditResult::Accepted) return false;
    text = buffer;
    return true;
  }

  void showSearching() {
    textScreen().putText(searchingRow, 34, settings().accentAttr | AttrBlink, sort_text::textSearching);
    presentScreen();  // it stands while the messages are read
  }

  // Nothing found: the notice over the prompt, until any key.
  void notFound() {
    TextScreen& s = textScreen();
    messageBeep(widgetStyle());
    s.clearCells(promptRow, fieldColumn, fieldCells, fieldAttr);
    s.clearCells(searchingRow, fieldColumn, fieldCells, fieldAttr);
    s.putText(promptRow, fieldColumn, settings().accentAttr, search_text::textNotFound);
    flushKeys();  // a key typed ahead must not take the notice away unseen
    waitKey();
  }

 private:
  WindowSave window_;
};

// Without memory for the window, the screen says so in place of it.
void memoryNotice() {
  TextScreen& s = textScreen();
  messageBeep(widgetStyle());
  s.clearScreen();
  s.putText(10, 23, settings().accentAttr, sort_text::textNoMemory);
  s.putText(12, 23, settings().textAttr, search_text::textAnyKeyEnds);
  flushKeys();
  waitKey();
}

}  // namespace

std::optional<std::uint32_t> grepDialog(const TitleStore& store, MessageLineSource& lines) {
  TextWindow window;
  if (!window) {
    memoryNotice();
    return std::nullopt;
  }
  SearchMemory& memory = searchMemory();
  std::string text = memory.searchText;
  for (;;) {
    if (!window.ask(search_text::textGrepPrompt, text)) return std::nullopt;
    window.showSearching();
    memory.searchText = text;
    memory.search.setKey(text);
    if (memory.search.empty()) return std::nullopt;
    if (std::optional<std::uint32_t> hit = findFirst(store, memory.search, lines)) return hit;
    window.notFound();
  }
}

std::optional<std::uint32_t> findWithNotice(const TitleStore& store, MessageLineSource& lines, std::uint32_t from,
                                            SearchDirection direction) {
  std::optional<std::uint32_t> hit;
  {
    ProgressWindow searching(widgetStyle(), 31, 48, 34, sort_text::textSearching);
    hit = findFrom(store, searchMemory().search, lines, from, direction);
  }
  if (!hit) showNotice(widgetStyle(), NoticeBox{19, 60, 25}, search_text::textNotFound);
  return hit;
}

Result<std::uint32_t> keywordDialog(TitleStore& store, MessageLineSource& lines) {
  TextWindow window;
  if (!window) return failWith(ErrorCode::Cancelled);
  SearchMemory& memory = searchMemory();
  std::string text = memory.scopeKeyword;
  for (;;) {
    if (!window.ask(search_text::textKeywordPrompt, text) || text.empty()) return failWith(ErrorCode::Cancelled);
    window.showSearching();
    memory.scopeKeyword = text;
    memory.search.setKey(text);
    Result<std::uint32_t> kept = narrowByKeyword(store, memory.search, lines);
    if (kept) return kept;
    if (kept.error().code != ErrorCode::NothingFound) {
      workFileNotice();
      return kept;
    }
    window.notFound();
  }
}

Result<std::uint32_t> narrowWithNotice(TitleStore& store, NarrowKey key, std::uint32_t cursor) {
  Result<std::uint32_t> kept = failWith(ErrorCode::Cancelled);
  {
    ProgressWindow searching(widgetStyle(), 31, 48, 34, sort_text::textSearching);
    if (!searching) return kept;
    kept = narrowList(store, key, cursor);
  }
  if (!kept && kept.error().code != ErrorCode::Cancelled) workFileNotice();
  return kept;
}

Status releaseWithNotice(TitleStore& store) {
  Status back;
  {
    ProgressWindow searching(widgetStyle(), 31, 48, 34, sort_text::textSearching);
    if (!searching) return failWith(ErrorCode::Cancelled);
    back = releaseNarrowing(store);
  }
  if (!back) workFileNotice();
  return back;
}

}  // namespace kiro
