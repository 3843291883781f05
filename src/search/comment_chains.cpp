#include "search/comment_chains.h"

#include <optional>
#include <vector>

#include "search/record_fields.h"

namespace kiro {

namespace {

constexpr std::uint32_t noIndex = 0xFFFFFFFFu;

bool isBoardMessage(const TitleRecord& r) { return r.lineKind() == LineKind::BoardMessage; }

ChainResult goToRecord(const TitleStore& store, ChainState& state, std::uint32_t shown, std::uint32_t target) {
  state.backSerial = store.recordAt(shown).serial;
  return ChainResult{ChainOutcome::Move, target};
}

// The first record of the list from `from` on that is on the chain board and
// passes `fits`.
template <class Fits>
std::uint32_t firstOnBoard(const TitleStore& store, const ChainState& state, std::uint32_t from, Fits fits) {
  for (std::uint32_t i = from; i < store.recordCount(); ++i) {
    const TitleRecord& r = store.recordAt(i);
    if (onBoard(r, state.board) && fits(r)) return i;
  }
  return noIndex;
}

// A record answers `parent` when its commentTo names it; 0 names nothing.
bool answers(const TitleRecord& r, std::uint32_t parent) { return r.commentTo != 0 && r.commentTo == parent; }

}  // namespace

ChainResult chainJump(const TitleStore& store, ChainState& state, std::uint32_t shown, std::uint32_t number) {
  const TitleRecord& s = store.recordAt(shown);
  if (!isBoardMessage(s)) return ChainResult{ChainOutcome::Reopen, shown};
  state.board = boardName(s);
  if (number == 0) return ChainResult{ChainOutcome::Refused};
  if (number > largestJumpNumber) return ChainResult{ChainOutcome::NoSuchNumber};
  std::uint32_t i = firstOnBoard(store, state, 0, [number](const TitleRecord& r) {
    std::optional<std::uint16_t> n = messageNumber(r);
    return n && *n == number;
  });
  if (i == noIndex) return ChainResult{ChainOutcome::NoSuchNumber};
  return goToRecord(store, state, shown, i);
}

ChainResult chainBack(const TitleStore& store, ChainState& state, [[maybe_unused]] std::uint32_t shown) {
  if (state.backSerial == ChainState::noBack) return ChainResult{ChainOutcome::Stay};
  for (std::uint32_t i = 0; i < store.recordCount(); ++i) {
    if (store.recordAt(i).serial != state.backSerial) continue;
    // Back goes back one step only: a second Back does nothing.
    state.backSerial = ChainState::noBack;
    return ChainResult{ChainOutcome::Move, i};
  }
  return ChainResult{ChainOutcome::Stay};
}

ChainResult chainComment(const TitleStore& store, ChainState& state, std::uint32_t shown) {
  const TitleRecord& s = store.recordAt(shown);
  state.board = boardName(s);
  if (!isBoardMessage(s)) return ChainResult{ChainOutcome::NoComment};
  std::optional<std::uint16_t> n = messageNumber(s);
  state.parent = n ? *n : ChainState::noParent;
  if (!n) return ChainResult{ChainOutcome::NoComment};
  const std::uint32_t parent = state.parent;
  std::uint32_t i = firstOnBoard(store, state, 0, [parent](const TitleRecord& r) { return answers(r, parent); });
  if (i == noIndex) return ChainResult{ChainOutcome::NoComment};
  return goToRecord(store, state, shown, i);
}

ChainResult chainNext(const TitleStore& store, ChainState& state, std::uint32_t shown) {
  if (!isBoardMessage(store.recordAt(shown))) return ChainResult{ChainOutcome::NoComment};
  const std::uint32_t parent = state.parent;
  std::uint32_t i =
      firstOnBoard(store, state, shown + 1, [parent](const TitleRecord& r) { return answers(r, parent); });
  if (i == noIndex) return ChainResult{ChainOutcome::NoComment};
  return goToRecord(store, state, shown, i);
}

ChainResult chainRoot(const TitleStore& store, ChainState& state, std::uint32_t shown) {
  const TitleRecord& s = store.recordAt(shown);
  state.board = boardName(s);
  if (!isBoardMessage(s)) return ChainResult{ChainOutcome::NoRoot};
  // The first record of each number on the board, in one pass, so that a
  // deep chain costs one walk of the list and not one per step.
  std::vector<std::uint32_t> first(0x10000, noIndex);
  for (std::uint32_t i = 0; i < store.recordCount(); ++i) {
    const TitleRecord& r = store.recordAt(i);
    if (!onBoard(r, state.board)) continue;
    std::optional<std::uint16_t> n = messageNumber(r);
    if (n && first[*n] == noIndex) first[*n] = i;
  }
  // Each step reaches the first record of a number not reached before, so
  // the walk ends after at most 65535 steps, on a loop too.
  std::vector<bool> reached(0x10000, false);
  std::uint32_t last = noIndex;
  const TitleRecord* at = &s;
  while (at->commentTo != 0) {
    std::uint32_t i = first[at->commentTo];
    if (i == noIndex || i == shown || reached[at->commentTo]) break;
    reached[at->commentTo] = true;
    last = i;
    at = &store.recordAt(i);
  }
  if (last == noIndex) return ChainResult{ChainOutcome::NoRoot};
  return goToRecord(store, state, shown, last);
}

}  // namespace kiro
