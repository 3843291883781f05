/*
 * Asks one-line questions and turns a key into an answer. Both window forms open through
 * openQuestion, but askInWindow leaves the reading to askYesNo, where ESC means no, while
 * askWithCancel uses readYesNoCancel, which keeps ESC apart as Cancel.
 */
#include "ui/question.h"

#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"

namespace kiro {

namespace {

WindowSave openQuestion(const WidgetStyle& style, const QuestionBox& box, std::string_view text) {
  TextScreen& s = textScreen();
  WindowSave w = s.openWindow(WindowRect{box.left, 10, box.right, 12, style.titleAttr});
  s.putText(11, box.textColumn, style.accentAttr, text);
  return w;
}

}  // namespace

bool askInWindow(const WidgetStyle& style, const QuestionBox& box, std::string_view text) {
  WindowSave w = openQuestion(style, box, text);
  messageBeep(style);
  const bool yes = askYesNo(11, box.answerColumn, style.accentAttr);
  textScreen().closeWindow(w);
  return yes;
}

Reply askWithCancel(const WidgetStyle& style, const QuestionBox& box, std::string_view text) {
  TextScreen& s = textScreen();
  WindowSave w = openQuestion(style, box, text);
  s.setCursorPos(11, box.answerColumn);
  s.setCursorShape(CursorBlink::Normal, CursorForm::Block);
  messageBeep(style);
  const Reply reply = readYesNoCancel(style);
  s.closeWindow(w);
  s.cursorOff();
  return reply;
}

// Leaves the cursor alone: askWithCancel sets it before the call and turns it off after.
Reply readYesNoCancel(const WidgetStyle& style) {
  flushKeys();
  for (;;) {
    const KeyCode k = readKey();
    // Letters are matched by scan code, not character, so the test does not depend on their case.
    if (scanCode(k) == ScanY || isReturnKey(k)) return Reply::Yes;
    if (scanCode(k) == ScanN) return Reply::No;
    if (charCode(k) == 0x1B) return Reply::Cancel;
    messageBeep(style);
  }
}

}  // namespace kiro
