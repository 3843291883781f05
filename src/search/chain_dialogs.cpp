#include "search/chain_dialogs.h"

#include "config/settings.h"
#include "platform/input/number_editor.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"
#include "search/search_texts.h"
#include "ui/message_box.h"

namespace kiro {

namespace {

// The bar on the graphics plane behind the number field (row 11, around
// columns 55 to 61).
void paintNumberBar(std::uint8_t colour) { graphics().fillBox(440, 176, 496, 192, colour, colour); }

}  // namespace

ChainState& chainState() {
  static ChainState state;
  return state;
}

ChainResult jumpDialog(const TitleStore& store, ChainState& state, std::uint32_t shown) {
  if (store.recordAt(shown).lineKind() != LineKind::BoardMessage) return chainJump(store, state, shown, 0);
  TextScreen& s = textScreen();
  WindowSave window = s.openWindow(WindowRect{15, 10, 64, 13, settings().titleAttr});
  if (!window) return ChainResult{ChainOutcome::Stay};
  s.putText(11, 17, settings().accentAttr, search_text::textJumpPrompt);
  paintNumberBar(1);
  const ExitKeyTable saved = exitEnabled();
  exitEnabled().setOnly({ExitKey::Esc});
  // Five digits in 32 bits: a number above the four places a title shows
  // is refused as not there rather than wrapped onto a smaller one.
  const EditField field{11, 60, 0xE1, 5, Number32};
  ChainResult result{ChainOutcome::Stay};
  for (;;) {
    NumberValue typed;
    if (editNumber(field, typed) != EditResult::Accepted) break;
    ChainResult r = chainJump(store, state, shown, typed.value);
    if (r.outcome == ChainOutcome::Refused) {
      beepUnlessOff();
      continue;
    }
    if (r.outcome == ChainOutcome::NoSuchNumber) {
      beepUnlessOff();
      s.putText(12, 17, settings().accentAttr, search_text::textNoSuchNumber);
      continue;
    }
    result = r;
    break;
  }
  exitEnabled() = saved;
  s.closeWindow(window);
  paintNumberBar(0);
  return result;
}

void showChainNotice(ChainOutcome outcome) {
  if (outcome == ChainOutcome::NoComment) showNotice(widgetStyle(), NoticeBox{28, 51, 30}, search_text::textNoComment);
  if (outcome == ChainOutcome::NoRoot) showNotice(widgetStyle(), NoticeBox{24, 55, 26}, search_text::textNoRoot);
}

}  // namespace kiro
