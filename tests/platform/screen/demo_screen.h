#pragma once

#include <string>
#include <string_view>

#include "platform/screen/graphics_plane.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/text_screen.h"

// The screen the tmux check draws: Japanese titles on panels, a framed
// window cutting characters, ambiguous symbols, a reverse bar and text
// holding escape sequences.
namespace kiro::test {

inline std::string demoSjis(std::string_view utf8) {
  auto r = utf8ToSjis(utf8);
  return r ? *r : std::string("?");
}

// Returns the open window's save; the caller keeps it while the screen shows.
inline WindowSave drawDemoScreen(TextScreen& s, GraphicsPlane& p) {
  s.clearScreen();
  p.initGraphics();
  p.setPalette(programPalette);
  p.fillBox(0, 0, 639, 16 * 25 - 1, 0, 7);
  p.drawButtonRow(0, 8, 7);
  s.putText(0, 1, 0x21, demoSjis("ＫＩＲＯ　画面の確認　★◇◆↑↓←→※"));
  s.putText(1, 1, 0x01, "\x1b]0;title\x07\x1b[2Jplain" + demoSjis("テキスト") + "\x1b[31m");
  for (int r = 3; r < 20; ++r) {
    s.putText(r, r % 2, r % 3 ? 0x01 : 0x41, demoSjis("日本語の題名が並ぶ行です。ﾊﾝｶｸもあります。漢字かな交じり"));
  }
  s.setAttributes(6, 0, 80, 0x05);
  WindowSave w = s.openWindow({21, 8, 51, 12, 0x41});
  s.putText(10, 24, 0x01, demoSjis("窓の中の文字と") + "\x86\x40\x86\x41");
  s.drawWindowRule({21, 11, 51, 12, 0x41});
  s.putText(22, 1, 0x01, demoSjis("終わり") + " END-MARK");
  s.putText(24, 4, 0x01, "Help   Mark   Del    Copy   Cut    Grep   Jump   Sort   Conf   Quit");
  return w;
}

}  // namespace kiro::test
