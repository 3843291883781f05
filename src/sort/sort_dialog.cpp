#include "sort/sort_dialog.h"

#include "config/settings.h"
#include "logindex/log_scanner.h"
#include "platform/dos/file_io.h"
#include "platform/input/key_code.h"
#include "platform/input/keyboard.h"
#include "platform/screen/display.h"
#include "platform/screen/text_screen.h"
#include "sort/sort_texts.h"
#include "sort/title_sort.h"
#include "ui/message_box.h"
#include "ui/window_place.h"

namespace kiro {
namespace {

constexpr std::uint8_t keyColumn = 20;
constexpr std::uint8_t orderColumn = 40;
// The rows of the window as laid out for 25 rows; on a shorter screen every
// row moves up by the same amount, so that the window ends above the
// function-key row with its notice row inside the frame.
constexpr int windowTop = 6, windowBottom = 19;
constexpr int choiceRow = 9, questionRow = 16, noticeRow = 18;
constexpr int logOrderChoice = 5;  // "解除"

// The notice of a window that could not be had, in a smaller window.
void memoryNotice() {
  NoticeBox box{22, 57, 24};
  box.frame = NoticeFrame::Accent;
  showNotice(widgetStyle(), box, sort_text::textNoMemory);
}

enum class Confirm : std::uint8_t { Start, Back, Cancel };

Confirm confirmStart(int row) {
  Settings& s = settings();
  TextScreen& screen = textScreen();
  beepUnlessOff();
  screen.putText(row, 20, s.textAttr, sort_text::textStartQuestion);
  screen.setCursorPos(row, 54);
  screen.setCursorShape(CursorBlink::Normal, CursorForm::Block);
  // A question: keys typed before it appeared do not answer it.
  flushKeys();
  Confirm answer;
  for (;;) {
    KeyCode k = waitKey();
    if (scanCode(k) == ScanY || isReturnKey(k)) {
      answer = Confirm::Start;
      break;
    }
    if (scanCode(k) == ScanN) {
      answer = Confirm::Back;
      break;
    }
    if (isEscKey(k)) {
      answer = Confirm::Cancel;
      break;
    }
  }
  screen.cursorOff();
  return answer;
}

}  // namespace

ChosenItem chooseItem(std::uint8_t column, std::uint8_t firstRow, std::uint8_t count, std::uint8_t currentRow) {
  Settings& s = settings();
  TextScreen& screen = textScreen();
  ChosenItem result;
  if (count == 0) return result;
  std::uint8_t lastRow = static_cast<std::uint8_t>(firstRow + count - 1);
  std::uint8_t row = currentRow < firstRow || currentRow > lastRow ? firstRow : currentRow;
  for (;;) {
    for (std::uint8_t r = firstRow; r <= lastRow; ++r) {
      if (r == row) {
        screen.putText(r, column, static_cast<std::uint8_t>(s.accentAttr | AttrBlink), sort_text::markOn);
      } else {
        screen.putText(r, column, s.textAttr, sort_text::markOff);
      }
    }
    KeyCode k = waitKey();
    std::uint8_t scan = scanCode(k);
    if (scan == ScanUp) {
      row = row == firstRow ? lastRow : static_cast<std::uint8_t>(row - 1);
    } else if (scan == ScanDown) {
      row = row == lastRow ? firstRow : static_cast<std::uint8_t>(row + 1);
    } else if (isReturnKey(k) || scan == ScanLeft || scan == ScanRight) {
      screen.putText(row, column, s.accentAttr, sort_text::markOn);
      result.accepted = true;
      result.row = row;
      result.key = k;
      return result;
    } else if (isEscKey(k)) {
      result.row = row;
      return result;
    }
  }
}

SortDialogResult sortDialog(TitleStore& store) {
  Settings& s = settings();
  TextScreen& screen = textScreen();
  const int shift = windowRowShift(windowTop, windowBottom);
  const auto firstChoiceRow = static_cast<std::uint8_t>(choiceRow + shift);
  const auto logOrderRow = static_cast<std::uint8_t>(firstChoiceRow + logOrderChoice);
  WindowSave window = screen.openWindow(WindowRect{18, static_cast<std::uint8_t>(windowTop + shift), 61,
                                                   static_cast<std::uint8_t>(windowBottom + shift), s.titleAttr});
  if (!window) {
    memoryNotice();
    return SortDialogResult::Cancelled;
  }
  screen.putText(windowTop + 1 + shift, 20, s.accentAttr, sort_text::textChooseKey);
  for (std::uint8_t i = 0; i < 6; ++i) screen.putText(firstChoiceRow + i, keyColumn, s.textAttr, sort_text::choiceRows[i]);
  screen.putText(firstChoiceRow, keyColumn, s.accentAttr, sort_text::markOn);
  screen.putText(firstChoiceRow, orderColumn, s.accentAttr, sort_text::markOn);

  std::uint8_t keyRow = firstChoiceRow;
  std::uint8_t orderRow = firstChoiceRow;
  for (;;) {
    ChosenItem key = chooseItem(keyColumn, firstChoiceRow, 6, keyRow);
    if (!key.accepted) {
      screen.closeWindow(window);
      return SortDialogResult::Cancelled;
    }
    keyRow = key.row;
    if (keyRow != logOrderRow) {
      ChosenItem order = chooseItem(orderColumn, firstChoiceRow, 2, orderRow);
      if (!order.accepted) {
        screen.closeWindow(window);
        return SortDialogResult::Cancelled;
      }
      orderRow = order.row;
      if (!isReturnKey(order.key)) continue;  // LEFT or RIGHT: back to the keys
    }
    Confirm c = confirmStart(questionRow + shift);
    if (c == Confirm::Cancel) {
      screen.closeWindow(window);
      return SortDialogResult::Cancelled;
    }
    if (c == Confirm::Start) break;
  }

  const int choice = keyRow - firstChoiceRow;
  const bool descending = choice != logOrderChoice && orderRow != firstChoiceRow;
  screen.putText(noticeRow + shift, 33, static_cast<std::uint8_t>(s.accentAttr | AttrBlink), sort_text::textSorting);
  presentScreen();  // the notice stands while the sort runs
  sortOrder() = descending ? SortOrderDescending : SortOrderAscending;
  Status sorted = sortRecords(store, store.recordCount(),
                              titleSortKey(choice, descending ? SortDirection::Descending : SortDirection::Ascending));
  if (sorted) {
    // The log order of a narrowed list is not the whole log: the order
    // stays set, or the Normal key (offered only while it is) could no
    // longer give the other records back.
    if (choice == logOrderChoice && store.recordCount() >= store.fullCount()) sortOrder() = SortOrderLog;
    screen.closeWindow(window);
    deleteFile(sortWorkFilePath());
    return SortDialogResult::Sorted;
  }
  // The records are all still there, each block sorted by itself; the
  // order keeps the value set above.
  beepUnlessOff();
  screen.putText(noticeRow + shift, 25, s.accentAttr, sort_text::textNoWorkFile);
  readAnswerKey();
  screen.closeWindow(window);
  deleteFile(sortWorkFilePath());
  return SortDialogResult::Cancelled;
}

SortDialogResult sortDialog() { return sortDialog(titleStore()); }

}  // namespace kiro
