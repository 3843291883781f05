#pragma once

#include <cstdint>

#include "logindex/title_store.h"
#include "search/comment_chains.h"

// The screens of the viewer's chain keys.
namespace kiro {

// The chain state of the open log (reset when the title list starts on it).
ChainState& chainState();

// Jump: from a board message, the window asking for a message number until
// one of the board is typed (Move) or ESC (Stay); 0 beeps, a number not
// there shows "指定された発言番号はありません" and asks again. From any
// other message: Reopen, without asking.
ChainResult jumpDialog(const TitleStore& store, ChainState& state, std::uint32_t shown);

// Shows the notice of NoComment ("コメントはありません") and NoRoot
// ("コメントのルートはありません"); nothing for the other outcomes.
void showChainNotice(ChainOutcome outcome);

}  // namespace kiro
