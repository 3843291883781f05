/*
 * Carries out the viewer's chain and find keys. A chain key runs its step from the shown message's
 * index with the state from chainState(), and shown() turns the result into an outcome: open
 * another record, or stay after a notice. The find keys differ only in direction and share
 * findFromViewer.
 */
#include "browser/viewer_search.h"

#include <optional>

#include "config/settings.h"
#include "search/chain_dialogs.h"
#include "search/comment_chains.h"
#include "search/log_message_lines.h"
#include "search/search_dialogs.h"

namespace kiro {

namespace {

// Only Move and Reopen carry an index that is used; every other outcome goes to the notice and
// leaves the viewer on its message.
CommandOutcome shown(const ChainResult& r) {
  switch (r.outcome) {
    case ChainOutcome::Move:
    case ChainOutcome::Reopen:
      return CommandOutcome::open(r.index);
    default:
      showChainNotice(r.outcome);
      return CommandOutcome::stay();
  }
}

CommandOutcome findFromViewer(MessageViewer& viewer, SearchDirection direction) {
  LogMessageLines lines(viewer.reader());
  std::optional<std::uint32_t> hit = findWithNotice(viewer.store(), lines, viewer.index(), direction);
  // The notice was already given inside findWithNotice, so a miss returns without a beep or a
  // second message.
  if (!hit) return CommandOutcome::stay();
  beepUnlessOff();
  return CommandOutcome::open(*hit);
}

}  // namespace

CommandOutcome jumpFromViewer(MessageViewer& viewer) {
  return shown(jumpDialog(viewer.store(), chainState(), viewer.index()));
}
CommandOutcome backFromViewer(MessageViewer& viewer) {
  return shown(chainBack(viewer.store(), chainState(), viewer.index()));
}
CommandOutcome commentFromViewer(MessageViewer& viewer) {
  return shown(chainComment(viewer.store(), chainState(), viewer.index()));
}
CommandOutcome nextCommentFromViewer(MessageViewer& viewer) {
  return shown(chainNext(viewer.store(), chainState(), viewer.index()));
}
CommandOutcome rootFromViewer(MessageViewer& viewer) {
  return shown(chainRoot(viewer.store(), chainState(), viewer.index()));
}

CommandOutcome findNextFromViewer(MessageViewer& viewer) { return findFromViewer(viewer, SearchDirection::Forward); }
CommandOutcome findPreviousFromViewer(MessageViewer& viewer) {
  return findFromViewer(viewer, SearchDirection::Backward);
}

}  // namespace kiro
