#include "session/opening_screen.h"

#include "base/sjis_text.h"
#include "browser/list_state.h"
#include "config/settings.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"
#include "session/session_texts.h"

namespace kiro {
namespace {

// Colours of the program palette: 0 light grey (the panels), 7 black
// (borders), 8 white (the button faces), 1 blue (the banner).
constexpr std::uint8_t panelColour = 0;
constexpr std::uint8_t borderColour = 7;
constexpr std::uint8_t buttonColour = 8;
constexpr std::uint8_t bannerColour = 1;

int textWidthPixels(std::string_view sjis) {
  int x = 0;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    if (isLeadByte(sjis[i]) && i + 1 < sjis.size()) {
      x += 16;
      ++i;
    } else {
      x += 8;
    }
  }
  return x;
}

}  // namespace

const char* makersNotice() { return "(C) 1995 The KIRO developers"; }

void drawOpeningScreen() {
  int rows = screenRows();
  setListGeometry(rows);
  applyScreenAttributes();

  GraphicsPlane& g = graphics();
  const bool monochrome = optionOn(option::monochrome);
  g.setPalette(monochrome ? monochromePalette : programPalette);
  g.clearGraphics(panelColour);
  int bottom = 16 * (rows - 1) - 3;  // above the function-key row
  g.drawBox(2, 2, graphicsWidth - 3, bottom, borderColour);
  g.drawBox(5, 5, graphicsWidth - 6, bottom - 3, borderColour);
  // The monochrome palette shows colour 8 white, as it shows every text:
  // there the button faces stay black so that the white labels on them can
  // be read, and the banner is drawn in white instead of blue (black).
  g.drawButtonRow(0, monochrome ? panelColour : buttonColour, borderColour);

  // The banner panel in the middle of the screen, the title in bold and the
  // makers' notice under it.
  int midRow = (rows - 1) / 2;
  int panelTop = 16 * (midRow - 2) - 8;
  int panelBottom = 16 * (midRow + 2) + 8;
  g.fillBox(120, panelTop, 519, panelBottom, panelColour, borderColour);
  g.drawBox(123, panelTop + 3, 516, panelBottom - 3, borderColour);
  std::string_view title = session_texts::bannerTitle;
  int titleX = (graphicsWidth - textWidthPixels(title)) / 2 / 8 * 8;
  g.drawGraphicText(titleX, 16 * (midRow - 1), title, monochrome ? borderColour : bannerColour, true);
  std::string_view notice = makersNotice();
  int noticeX = (graphicsWidth - textWidthPixels(notice)) / 2 / 8 * 8;
  g.drawGraphicText(noticeX, 16 * (midRow + 1), notice, borderColour, false);
  g.graphicsOn();
}

}  // namespace kiro
