#include "selector/file_selector.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/sjis_text.h"
#include "config/critical_prompt.h"
#include "config/settings.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/directory_listing.h"
#include "platform/dos/path_expand.h"
#include "platform/dos/path_names.h"
#include "platform/input/key_code.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_editor.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/beep.h"
#include "selector/file_entry.h"
#include "selector/selector_texts.h"
#include "ui/help_window.h"
#include "ui/window_place.h"

namespace kiro {
namespace {

constexpr int pageRows = 14;
// The window's rows on a 25-row screen: the frame from row 3 to row 20, the
// pattern on row 4, a rule on row 5 and the list from row 6.
constexpr int windowTop = 3;
constexpr int windowBottom = 20;
constexpr int listTop25 = 6;
constexpr int listLeft = 16;
constexpr int listCells = 48;
constexpr std::uint32_t firstCapacity = 1285;  // what MS-DOS's 64 KB block held

// The sort dialog's choices survive between openings for the whole run.
SelectorSortKey& selectorSortKey() {
  static SelectorSortKey key = SelectorSortKey::Name;
  return key;
}
bool& selectorSortDescending() {
  static bool descending = false;
  return descending;
}

bool isBs(KeyCode k) { return charCode(k) == 0x08 || scanCode(k) == ScanBs; }
bool isLetterKey(KeyCode k, char letter) { return scanCode(k) == scanCodeForChar(static_cast<std::uint8_t>(letter)); }

std::string directoryPart(const std::string& pattern) { return directoryOf(pattern); }
std::string wildcardPart(const std::string& pattern) { return fileNameOf(pattern); }

// The tail of a Shift JIS text that fits `limit` bytes, never starting on a
// trail byte; "..." in front when something was left out.
std::string fitTail(const std::string& s, std::size_t limit) {
  if (s.size() <= limit) return s;
  std::size_t i = 0;
  while (i < s.size() && s.size() - i > limit - 3) i += isLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
  return "..." + s.substr(i);
}

class FileSelector {
 public:
  FileSelector(bool sortOnRead, std::uint8_t normalAttr, std::uint8_t highlightAttr)
      : sortOnRead_(sortOnRead),
        normal_(normalAttr),
        highlight_(highlightAttr),
        screen_(textScreen()),
        shift_(windowRowShift(windowTop, windowBottom)),
        listTop_(listTop25 + shift_) {}

  Result<std::string> run(std::string_view start, std::string_view lastFileName) {
    currentPattern_.assign(start);
    previousName_.assign(lastFileName);
    cameFromName_.clear();
    capacity_ = firstCapacity;
    entries_.reset(new (std::nothrow) FileEntry[capacity_]);
    if (!entries_) return failWith(ErrorCode::OutOfMemory);
    // On a 20-row screen the window moves up to end above the function-key
    // row, its 14 list rows kept.
    const auto top = static_cast<std::uint8_t>(windowTop + shift_);
    const auto bottom = static_cast<std::uint8_t>(windowBottom + shift_);
    window_ = screen_.openWindow(WindowRect{15, top, 64, bottom, normal_});
    if (!window_) return failWith(ErrorCode::OutOfMemory);
    screen_.putText(top, 18, highlight_, selector_text::textCaption);
    screen_.putText(bottom, 41, normal_, selector_text::textHelpLabel);
    // The rule under the pattern meets the frame in T junctions (├ 94h on
    // the left, ┤ 93h on the right).
    putCell(patternRow() + 1, 15, 0x94);
    putCell(patternRow() + 1, 64, 0x93);
    for (int c = 16; c <= 63; ++c) putCell(patternRow() + 1, c, 0x95);
    readDirectory();
    return keyLoop();
  }

 private:
  int patternRow() const { return listTop_ - 2; }

  void putCell(int row, int column, std::uint16_t ch) {
    std::uint16_t off = TextScreen::cellOffset(row, column);
    screen_.characterWord(off) = ch;
    screen_.attributeWord(off) = normal_;
  }

  void clearList() {
    for (int r = 0; r < pageRows; ++r) screen_.clearCells(listTop_ + r, listLeft, listCells, AttrWhite);
  }

  std::uint32_t pageCount() const { return (entryCount_ + pageRows - 1) / pageRows; }
  std::uint32_t entriesOnPage() const {
    std::uint32_t first = pageIndex_ * pageRows;
    return entryCount_ - first < static_cast<std::uint32_t>(pageRows) ? entryCount_ - first : pageRows;
  }

  void showPage() {
    clearList();
    std::uint32_t first = pageIndex_ * pageRows;
    for (std::uint32_t i = 0; i < entriesOnPage(); ++i)
      screen_.putText(listTop_ + static_cast<int>(i), listLeft + 1, normal_, entries_[first + i].entryText);
    showBar();
  }
  void showBar() {
    if (entryCount_ == 0) return;
    int row = listTop_ + barRow_;
    screen_.setAttributes(row, listLeft, 47, static_cast<std::uint8_t>(highlight_ | AttrUnderline));
    screen_.setAttributes(row, listLeft + 47, 1, highlight_);
  }
  // The bar's cells go back to the list's attribute (the cells the bar
  // covers, not the frame and what lies beyond it).
  void removeBar() {
    if (entryCount_ == 0) return;
    screen_.setAttributes(listTop_ + barRow_, listLeft, listCells, normal_);
  }

  void showPattern() {
    screen_.clearCells(patternRow(), 17, 45, AttrWhite);
    auto shown = utf8ToSjis(currentPattern_);
    std::string text = shown ? *shown : currentPattern_;
    maskControlBytes(text);
    screen_.putText(patternRow(), 17, normal_, fitTail(text, 45));
  }

  void noFiles() {
    clearList();
    entryCount_ = 0;
    beep();
    screen_.putText(listTop_, 19, highlight_, selector_text::textNoFiles);
  }

  // The path prompt: the typed text (Shift JIS) as a host path, or empty
  // with accepted false when it was left with ESC.
  std::string pathPrompt(bool& accepted) {
    WindowSave w = screen_.openWindow(WindowRect{17, 10, 62, 12, normal_});
    char buf[43] = {};
    EditField field;
    field.row = 11;
    field.column = 18;
    field.attr = normal_;
    field.width = 42;
    ExitKeyTable saved = exitEnabled();
    exitEnabled().setOnly({ExitKey::Esc});
    EditResult r = editLine(field, buf, 0, CursorStart::Empty);
    exitEnabled() = saved;
    screen_.closeWindow(w);
    accepted = r == EditResult::Accepted;
    return sjisToUtf8(buf);
  }

  // Expands currentPattern and checks that its directory part is one; the
  // critical-error prompt first when the system reported one.
  bool expandPattern() {
    for (;;) {
      clearCriticalError();
      std::string p = currentPattern_;
      Status s = expandPath(p);
      if (criticalError().kind != 0) {
        if (criticalErrorPrompt(16 + shift_, 10, normal_) == CriticalAnswer::Retry) continue;
        auto cwd = currentDir();
        currentPattern_ = (cwd ? *cwd : std::string("/")) + "*";
        continue;
      }
      if (!s) return false;
      currentPattern_ = p;
      FindBuffer dir;
      std::string d = directoryPart(currentPattern_);
      if (d.empty() || !findEntry(d, dir) || !(dir.attribute & AttrDirectory)) return false;
      return true;
    }
  }

  bool grow() {
    std::uint32_t bigger = capacity_ * 2;
    std::unique_ptr<FileEntry[]> more(new (std::nothrow) FileEntry[bigger]);
    if (!more) return false;
    std::memcpy(static_cast<void*>(more.get()), entries_.get(), sizeof(FileEntry) * entryCount_);
    entries_ = std::move(more);
    capacity_ = bigger;
    return true;
  }

  void readDirectory() {
    for (;;) {
      entryCount_ = 0;
      pageIndex_ = 0;
      barRow_ = 0;
      if (!expandPattern()) {
        badDirectory();
        continue;
      }
      showPattern();
      FindBuffer found;
      clearCriticalError();
      Status s = findFirstFile(currentPattern_, found);
      if (!s && s.error().code != ErrorCode::NotFound) {
        // A directory that cannot be read is no better than a wrong one.
        badDirectory();
        continue;
      }
      lastReadable_ = currentPattern_;
      while (s) {
        // Only the entries that fit are listed when memory runs out.
        if (found.name != "." && (entryCount_ < capacity_ || grow())) formatEntry(found, entries_[entryCount_++]);
        s = findNextFile(found);
      }
      if (entryCount_ == 0) {
        noFiles();
        return;
      }
      putInDirectoryOrder();
      if (sortOnRead_) sortListed(selectorSortKey(), false);
      placeCursor();
      showPage();
      return;
    }
  }

  // The host lists a directory in no useful order: the listing's directory
  // order is the names' byte order, with the parent entry first as MS-DOS
  // gave it.
  void putInDirectoryOrder() {
    for (std::uint32_t i = 0; i < entryCount_; ++i) entries_[i].entrySerial = 0;
    sortEntries(entries_.get(), entryCount_, SelectorSortKey::Name, false);
    for (std::uint32_t i = 0; i < entryCount_; ++i) {
      if (std::strcmp(entries_[i].name, "..") == 0 && i > 0) {
        FileEntry parent = entries_[i];
        std::memmove(static_cast<void*>(&entries_[1]), &entries_[0], sizeof(FileEntry) * i);
        entries_[0] = parent;
        break;
      }
    }
    for (std::uint32_t i = 0; i < entryCount_; ++i) entries_[i].entrySerial = i;
  }

  void sortListed(SelectorSortKey key, bool descending) {
    std::uint32_t first = entryCount_ > 0 && std::strcmp(entries_[0].name, "..") == 0 ? 1 : 0;
    if (entryCount_ > first) sortEntries(entries_.get() + first, entryCount_ - first, key, descending);
  }

  void placeCursor() {
    const std::string& want = !cameFromName_.empty() ? cameFromName_ : previousName_;
    if (want.empty()) return;
    for (std::uint32_t i = 0; i < entryCount_; ++i) {
      if (want == entries_[i].name) {
        pageIndex_ = i / pageRows;
        barRow_ = static_cast<int>(i % pageRows);
        return;
      }
    }
  }

  void badDirectory() {
    beep();
    clearList();
    screen_.putText(listTop_, 19, highlight_, selector_text::textBadDirectory);
    // A directory read before that fails now is no way back any more.
    if (currentPattern_ == lastReadable_) lastReadable_.clear();
    bool accepted = false;
    std::string typed = pathPrompt(accepted);
    if (accepted && !typed.empty()) {
      currentPattern_ = std::move(typed);
      return;
    }
    // ESC or an empty line: back to the last directory that could be read,
    // so that the user is never held in the prompt until a valid path is
    // typed. Before any, the current directory, and the root when that is
    // the one that failed.
    if (!lastReadable_.empty()) {
      currentPattern_ = lastReadable_;
      return;
    }
    auto cwd = currentDir();
    const std::string here = cwd ? *cwd + "*" : std::string("/*");
    currentPattern_ = currentPattern_ == here ? std::string("/*") : here;
  }

  void toParent() {
    std::string dir = directoryPart(currentPattern_);
    if (dir.size() <= 1) return;  // the root
    removeTrailingSlash(dir);
    cameFromName_ = fileNameOf(dir);
    currentPattern_ = directoryOf(dir) + wildcardPart(currentPattern_);
    previousName_.clear();
    readDirectory();
  }

  void toRoot() {
    currentPattern_ = "/" + wildcardPart(currentPattern_);
    cameFromName_.clear();
    previousName_.clear();
    readDirectory();
  }

  enum class Step : std::uint8_t { Stay, Chosen, NoMemory };

  Step select(std::string& chosen) {
    const FileEntry& e = entries_[pageIndex_ * pageRows + barRow_];
    std::string name = e.name;
    if (name == "..") {
      toParent();
      return Step::Stay;
    }
    std::string path = directoryPart(currentPattern_) + name;
    FindBuffer found;
    if (!findEntry(path, found)) return Step::Stay;  // gone since the listing
    if (found.attribute & AttrDirectory) {
      currentPattern_ = path + "/" + wildcardPart(currentPattern_);
      cameFromName_.clear();
      previousName_.clear();
      readDirectory();
      return Step::Stay;
    }
    chosen = path;
    return Step::Chosen;
  }

  bool help() {
    HelpWindow h;
    h.left = 50;
    h.top = 2;
    h.right = 78;
    h.bottom = 14;
    h.lineColumn = 52;
    h.lines = selector_text::helpLines;
    h.closingLine = selector_text::textAnyKey;
    return showHelpWindow(style(), h);
  }

  // The selector writes with the caller's two attributes, frames in the
  // first, and its beeps sound whatever beepOff says.
  WidgetStyle style() const {
    WidgetStyle s;
    s.textAttr = normal_;
    s.accentAttr = highlight_;
    s.titleAttr = normal_;
    return s;
  }

  // The sort dialog's six choices: F E S T for the keys, U D for the order.
  struct Choice {
    int row, column;
    const char* text;
  };
  static constexpr Choice keyChoices[4] = {{10, 24, selector_text::choiceName},
                                           {10, 46, selector_text::choiceExtension},
                                           {11, 24, selector_text::choiceSize},
                                           {11, 46, selector_text::choiceDate}};
  static constexpr Choice orderChoices[2] = {{13, 24, selector_text::choiceAscending},
                                             {13, 46, selector_text::choiceDescending}};

  void markChoice(const Choice& c, std::uint8_t attr) { screen_.setAttributes(c.row, c.column, 16, attr); }

  void sortDialog() {
    WindowSave w = screen_.openWindow(WindowRect{22, 7, 68, 16, normal_});
    if (!w) {
      readDirectory();
      return;
    }
    screen_.putText(8, 24, normal_, selector_text::textSortTitle);
    for (const Choice& c : keyChoices) screen_.putText(c.row, c.column, normal_, c.text);
    for (const Choice& c : orderChoices) screen_.putText(c.row, c.column, normal_, c.text);
    const std::uint8_t cursorAttr = static_cast<std::uint8_t>(highlight_ | AttrReverse);
    const std::uint8_t chosenAttr = static_cast<std::uint8_t>(highlight_ | AttrUnderline);
    int keyAt = 0;
    int keyChosen = -1;
    int orderAt = 0;  // ascending until an order is chosen in this opening
    int orderChosen = 0;
    for (;;) {
      // Key step.
      auto drawKeys = [&] {
        for (int i = 0; i < 4; ++i)
          markChoice(keyChoices[i], i == keyAt ? cursorAttr : (i == keyChosen ? chosenAttr : normal_));
        for (int i = 0; i < 2; ++i) markChoice(orderChoices[i], i == orderChosen ? chosenAttr : normal_);
      };
      int taken = -1;
      while (taken < 0) {
        drawKeys();
        KeyCode k = waitKey();
        std::uint8_t scan = scanCode(k);
        if (scan == ScanUp || scan == ScanLeft) {
          keyAt = (keyAt + 3) % 4;
        } else if (scan == ScanDown || scan == ScanRight) {
          keyAt = (keyAt + 1) % 4;
        } else if (isReturnKey(k)) {
          taken = keyAt;
        } else if (isLetterKey(k, 'F')) {
          taken = 0;
        } else if (isLetterKey(k, 'E')) {
          taken = 1;
        } else if (isLetterKey(k, 'S')) {
          taken = 2;
        } else if (isLetterKey(k, 'T')) {
          taken = 3;
        } else if (isEscKey(k)) {
          screen_.closeWindow(w);
          return;
        }
      }
      keyAt = keyChosen = taken;
      selectorSortKey() = static_cast<SelectorSortKey>(taken);
      drawKeys();
      markChoice(keyChoices[keyAt], chosenAttr);

      // Order step.
      orderAt = orderChosen;
      int order = -1;
      bool backToKeys = false;
      while (order < 0 && !backToKeys) {
        for (int i = 0; i < 2; ++i) markChoice(orderChoices[i], i == orderAt ? cursorAttr : normal_);
        KeyCode k = waitKey();
        std::uint8_t scan = scanCode(k);
        if (scan == ScanUp || scan == ScanDown || scan == ScanLeft || scan == ScanRight) {
          orderAt = 1 - orderAt;
        } else if (isReturnKey(k)) {
          order = orderAt;
        } else if (isLetterKey(k, 'U')) {
          order = 0;
        } else if (isLetterKey(k, 'D')) {
          order = 1;
        } else if (isEscKey(k)) {
          selectorSortDescending() = orderAt == 1;
          orderChosen = orderAt;
          backToKeys = true;
        }
      }
      if (backToKeys) continue;
      orderChosen = order;
      selectorSortDescending() = order == 1;
      for (int i = 0; i < 2; ++i) markChoice(orderChoices[i], i == orderChosen ? chosenAttr : normal_);
      beep();
      screen_.putText(15, 24, normal_, selector_text::textSortQuestion);
      if (!askYesNo(15, 57, normal_)) continue;
      sortListed(selectorSortKey(), selectorSortDescending());
      screen_.closeWindow(w);
      pageIndex_ = 0;
      barRow_ = 0;
      showPage();
      return;
    }
  }

  void close() {
    screen_.closeWindow(window_);
    entries_.reset();
  }

  Result<std::string> keyLoop() {
    for (;;) {
      KeyCode k = waitKey();
      std::uint8_t scan = scanCode(k);
      if (scan == ScanRollDown || scan == ScanLeft) {
        if (pageIndex_ == 0) {
          beep();
        } else {
          removeBar();
          --pageIndex_;
          barRow_ = 0;
          showPage();
        }
      } else if (scan == ScanRollUp || scan == ScanRight) {
        if (entryCount_ == 0 || pageIndex_ + 1 >= pageCount()) {
          beep();
        } else {
          removeBar();
          ++pageIndex_;
          barRow_ = 0;
          showPage();
        }
      } else if (scan == ScanDown) {
        if (entryCount_ == 0) continue;
        removeBar();
        if (barRow_ == pageRows - 1 || static_cast<std::uint32_t>(barRow_ + 1) >= entriesOnPage()) {
          barRow_ = 0;
        } else {
          ++barRow_;
        }
        showBar();
      } else if (scan == ScanUp) {
        if (entryCount_ == 0) continue;
        removeBar();
        barRow_ = barRow_ == 0 ? static_cast<int>(entriesOnPage()) - 1 : barRow_ - 1;
        showBar();
      } else if (scan == ScanHelp || charCode(k) == '?') {
        if (!help()) {
          close();
          return failWith(ErrorCode::OutOfMemory);
        }
      } else if (isLetterKey(k, 'L') && charCode(k) != 0) {
        bool accepted = false;
        std::string typed = pathPrompt(accepted);
        if (accepted) {
          currentPattern_ = typed;
          cameFromName_.clear();
          previousName_.clear();
          readDirectory();
        }
      } else if (isBs(k)) {
        toParent();
      } else if (charCode(k) == '\\' || charCode(k) == '/') {
        toRoot();
      } else if (isLetterKey(k, 'S') && charCode(k) != 0 && entryCount_ > 0) {
        sortDialog();
      } else if (isEscKey(k)) {
        close();
        return failWith(ErrorCode::Cancelled);
      } else if (isReturnKey(k) && entryCount_ > 0) {
        std::string chosen;
        if (select(chosen) == Step::Chosen) {
          close();
          return chosen;
        }
      }
    }
  }

  bool sortOnRead_;
  std::uint8_t normal_;
  std::uint8_t highlight_;
  TextScreen& screen_;
  const int shift_;    // rows the window moved up on a short screen (0 or negative)
  const int listTop_;  // the row of the first list entry
  WindowSave window_;
  std::string currentPattern_;
  std::string lastReadable_;  // the last pattern whose directory could be read
  std::string cameFromName_;
  std::string previousName_;
  std::unique_ptr<FileEntry[]> entries_;
  std::uint32_t capacity_ = 0;
  std::uint32_t entryCount_ = 0;
  std::uint32_t pageIndex_ = 0;
  int barRow_ = 0;
};

}  // namespace

SelectorFailure selectorFailure(const Error& error) {
  return error.code == ErrorCode::Cancelled ? SelectorFailure::Escaped : SelectorFailure::NoMemory;
}

Result<std::string> runFileSelector(std::string_view start, std::string_view lastFileName, bool sortByName,
                                    std::uint8_t normalAttr, std::uint8_t highlightAttr) {
  FileSelector selector(sortByName, normalAttr, highlightAttr);
  return selector.run(start, lastFileName);
}

Result<std::string> runFileSelector(std::string_view start, std::string_view lastFileName, bool sortByName) {
  return runFileSelector(start, lastFileName, sortByName, settings().textAttr, settings().accentAttr);
}

}  // namespace kiro
