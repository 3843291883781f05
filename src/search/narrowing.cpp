#include "search/narrowing.h"

#include <numeric>
#include <optional>
#include <string_view>
#include <vector>

#include "search/record_fields.h"
#include "sort/title_sort.h"

namespace kiro {

namespace {

bool isBoardMessage(const TitleRecord& r) { return r.lineKind() == LineKind::BoardMessage; }

std::string_view idOf(const TitleRecord& r) { return fieldToken(r.authorId, authorIdSize); }
std::string_view dateOf(const TitleRecord& r) { return fieldToken(r.postDate, postDateSize); }

// Marks every record of the list by `matches` and, when any matched, moves
// the matches to the front and shows only them.
template <class Matches>
Result<std::uint32_t> keepMatches(TitleStore& store, Matches matches) {
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < store.recordCount(); ++i) {
    TitleRecord& r = store.recordAt(i);
    bool m = matches(i, r);
    r.scopeMark = m ? ScopeMatch : ScopeNoMatch;
    kept += m;
  }
  if (kept == 0) return failWith(ErrorCode::NothingFound);
  KIRO_TRY(restoreOrder(store, 1));
  store.setRecordCount(kept);
  return kept;
}

// The threads of one board as sets of message numbers: each record links
// its number with the number it comments on.
class NumberSets {
 public:
  NumberSets() : up_(0x10000) { std::iota(up_.begin(), up_.end(), 0u); }

  std::uint32_t find(std::uint32_t n) {
    while (up_[n] != n) {
      up_[n] = up_[up_[n]];  // halves the path on every find
      n = up_[n];
    }
    return n;
  }
  void join(std::uint32_t a, std::uint32_t b) {
    a = find(a);
    b = find(b);
    if (a != b) up_[a < b ? b : a] = a < b ? a : b;
  }

 private:
  std::vector<std::uint32_t> up_;
};

Result<std::uint32_t> narrowThread(TitleStore& store, std::uint32_t cursor) {
  const TitleRecord& c = store.recordAt(cursor);
  if (!isBoardMessage(c)) return failWith(ErrorCode::Cancelled);
  const std::string_view board = boardName(c);
  auto onThreadBoard = [board](const TitleRecord& r) { return isBoardMessage(r) && onBoard(r, board); };

  // The thread is the set of numbers connected through number-commentTo
  // links on the board: found in one pass whatever the order of the list,
  // and ending on links that loop.
  NumberSets sets;
  for (std::uint32_t i = 0; i < store.recordCount(); ++i) {
    const TitleRecord& r = store.recordAt(i);
    if (!onThreadBoard(r) || r.commentTo == 0) continue;
    if (std::optional<std::uint16_t> n = messageNumber(r)) sets.join(*n, r.commentTo);
  }
  std::optional<std::uint16_t> own = messageNumber(c);
  std::optional<std::uint32_t> thread;
  if (own)
    thread = sets.find(*own);
  else if (c.commentTo != 0)
    thread = sets.find(c.commentTo);

  return keepMatches(store, [&](std::uint32_t i, const TitleRecord& r) {
    if (i == cursor) return true;
    if (!thread || !onThreadBoard(r)) return false;
    std::optional<std::uint16_t> n = messageNumber(r);
    return (n && sets.find(*n) == *thread) || (r.commentTo != 0 && sets.find(r.commentTo) == *thread);
  });
}

}  // namespace

Result<std::uint32_t> narrowList(TitleStore& store, NarrowKey key, std::uint32_t cursor) {
  const TitleRecord& c = store.recordAt(cursor);
  switch (key) {
    case NarrowKey::Board:
      if (isBoardMessage(c)) {
        const std::string_view board = boardName(c);
        return keepMatches(store, [board](std::uint32_t, const TitleRecord& r) { return onBoard(r, board); });
      } else {
        const std::uint8_t kind = c.kind;
        return keepMatches(store, [kind](std::uint32_t, const TitleRecord& r) { return r.kind == kind; });
      }
    case NarrowKey::Id: {
      // Whole IDs compared, an empty one only with empty ones: a shorter ID
      // is not a prefix of every ID that begins with it.
      const std::string_view id = idOf(c);
      return keepMatches(store, [id](std::uint32_t, const TitleRecord& r) { return idOf(r) == id; });
    }
    case NarrowKey::Date: {
      const std::string_view date = dateOf(c);
      return keepMatches(store, [date](std::uint32_t, const TitleRecord& r) { return dateOf(r) == date; });
    }
    case NarrowKey::Thread:
      return narrowThread(store, cursor);
  }
  return failWith(ErrorCode::BadInput);
}

Result<std::uint32_t> narrowByKeyword(TitleStore& store, MessageSearch& search, MessageLineSource& lines) {
  if (search.empty()) return failWith(ErrorCode::NothingFound);
  // Nothing is marked before the first match is known: a keyword found
  // nowhere leaves every record as it was.
  std::optional<std::uint32_t> first = findFirst(store, search, lines);
  if (!first) return failWith(ErrorCode::NothingFound);
  const std::uint32_t from = *first;
  return keepMatches(store, [&](std::uint32_t i, const TitleRecord& r) {
    return i == from || (i > from && search.contains(lines, r));
  });
}

Status releaseNarrowing(TitleStore& store) {
  store.setRecordCount(store.fullCount());
  KIRO_TRY(restoreOrder(store, 0));
  sortOrder() = SortOrderLog;
  return ok();
}

bool normalOffered(bool scopeActive) { return scopeActive || sortOrder() != SortOrderLog; }

}  // namespace kiro
