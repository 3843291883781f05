/*
 * Shows a one-line notice and blocks until a key is read, with showMessageBox as a fixed layout of
 * showNotice.
 */
#include "ui/message_box.h"

#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"

namespace kiro {

void showNotice(const WidgetStyle& style, const NoticeBox& box, std::string_view text) {
  TextScreen& s = textScreen();
  messageBeep(style);
  const std::uint8_t frame = box.frame == NoticeFrame::Accent ? style.accentAttr : style.titleAttr;
  // The result is not tested: without a window the text is still written and the key still
  // awaited.
  WindowSave w = s.openWindow(WindowRect{box.left, 10, box.right, 12, frame});
  const std::uint8_t attr = box.text == NoticeText::Blinking ? style.accentAttr | AttrBlink : style.accentAttr;
  s.putText(11, box.textColumn, attr, text);
  readAnswerKey();
  s.closeWindow(w);
}

void showMessageBox(const WidgetStyle& style, std::string_view text) {
  // The frame member is left out, so it defaults to Title.
  showNotice(style, NoticeBox{19, 60, 21, NoticeText::Blinking}, text);
}

}  // namespace kiro
