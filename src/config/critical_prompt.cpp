/*
 * Asks the user whether to retry after the recorded critical error and hands the answer back,
 * leaving the retry itself to the caller. The recorded code picks the message, which is drawn
 * either with the file's directory before it or alone. The window is closed before the answer is
 * returned.
 */
#include "config/critical_prompt.h"

#include <string>

#include "base/sjis_text.h"
#include "config/critical_prompt_texts.h"
#include "platform/dos/critical_error.h"
#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/beep.h"

namespace kiro {

CriticalAnswer criticalErrorPrompt(int row, int column, std::uint8_t attr) {
  beep();
  TextScreen& ts = textScreen();
  WindowRect rect{};
  // With row 5 and column 10 the window covers rows 4 to 7 and columns 8 to 57. The row must be at
  // least 1 and the column at least 2, as a negative edge would wrap in the cast.
  rect.windowLeft = static_cast<std::uint8_t>(column - 2);
  rect.windowTop = static_cast<std::uint8_t>(row - 1);
  rect.windowRight = static_cast<std::uint8_t>(column + 47);
  rect.windowBottom = static_cast<std::uint8_t>(row + 2);
  rect.windowAttr = attr;
  WindowSave save = ts.openWindow(rect);

  const CriticalError& err = criticalError();
  // A code past the end of the table gets the general text, so the index stays in range.
  const critical_texts::CodeText& text =
      err.code < std::size(critical_texts::byCode) ? critical_texts::byCode[err.code] : critical_texts::generalFailure;
  if (text.driveForm) {
    // MS-DOS named a drive letter; the host names the directory of the
    // file, cut to what fits before the text.
    ts.putText(row, column, attr, critical_texts::drive);
    std::string where = err.directory.empty() ? std::string("?") : err.directory;
    std::string textStr = text.text;
    int room = 47 - 9 - static_cast<int>(textStr.size());
    // A negative room would become a huge size_t in the cut below, and substr would throw.
    if (room < 1) room = 1;
    // Keeps the tail: "/home/user/mail" with room for 9 becomes "user/mail".
    if (static_cast<int>(where.size()) > room) where = where.substr(where.size() - static_cast<std::size_t>(room));
    // A name with control bytes never reaches the screen as they are.
    maskControlBytes(where);
    where.resize(fitText(where, where.size()));
    ts.putText(row, column + 9, attr, where);
    // Placed by the directory's length after trimming: 9 bytes put the text at column + 19.
    ts.putText(row, column + 9 + static_cast<int>(where.size()) + 1, attr, textStr);
  } else {
    ts.putText(row, column, attr, text.text);
  }
  ts.putText(row + 1, column, attr, critical_texts::retryLine);
  bool retry = askYesNo(row + 1, column + 42, attr);
  ts.closeWindow(save);
  return retry ? CriticalAnswer::Retry : CriticalAnswer::Abort;
}

}  // namespace kiro
