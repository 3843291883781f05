#pragma once

#include <cstdint>
#include <string>

#include "logindex/title_store.h"

// Jump and the comment chains of a board: moving from the message shown to
// another message of the same board by its number, to its comments, and up
// to the first message of its chain. Each operation is given the index of
// the message shown (in the list: the first recordCount() records, in
// store order, sorted or narrowed as they are) and says what the viewer is
// to do; none changes a record. Candidates are the list's records "on the
// chain board" (titleLine beginning with the board name and white space),
// of any kind and with any flags; the first in list order wins.
namespace kiro {

// Kept while one log is open; reset when the title list starts on a log.
struct ChainState {
  static constexpr std::uint32_t noParent = 0xFFFFFFFFu;
  static constexpr std::uint32_t noBack = 0xFFFFFFFFu;

  std::string board;                  // chainBoard: set by Jump, Coment and Root
  std::uint32_t parent = 0xFFFF;      // chainParent: the number whose comments Coment and Next walk
  std::uint32_t backSerial = noBack;  // the serial of the message the last move started from

  void reset() { *this = ChainState{}; }
};

enum class ChainOutcome : std::uint8_t {
  Move,          // show `index`; Back now leads to the message shown
  Reopen,        // show the message shown again from its first line
  Stay,          // nothing happens
  Refused,       // Jump: the number 0; beep and keep the field open
  NoSuchNumber,  // Jump: "指定された発言番号はありません", the field stays open
  NoComment,     // "コメントはありません"
  NoRoot,        // "コメントのルートはありません"
};

struct ChainResult {
  ChainOutcome outcome = ChainOutcome::Stay;
  std::uint32_t index = 0;  // for Move and Reopen; 0 otherwise

  bool operator==(const ChainResult&) const = default;
};

// The largest message number a title shows (four places); a larger typed
// number is refused as not there, not taken modulo 65536.
inline constexpr std::uint32_t largestJumpNumber = 9999;

// Jump to message `number` of the shown message's board. From a message
// that is not a board message: Reopen.
ChainResult chainJump(const TitleStore& store, ChainState& state, std::uint32_t shown, std::uint32_t number);

// Back to the message the last move started from, once. Stay when there is
// none, or when that message is not in the list now (a narrowing left it
// out): Back follows the record, not the place it stood at.
ChainResult chainBack(const TitleStore& store, ChainState& state, std::uint32_t shown);

// The first comment on the message shown; it becomes the parent that Next
// walks. NoComment for a message that is not a board message or whose
// number cannot be read (Next then finds nothing either).
ChainResult chainComment(const TitleStore& store, ChainState& state, std::uint32_t shown);

// The next comment on the parent of the last Coment, after the message
// shown.
ChainResult chainNext(const TitleStore& store, ChainState& state, std::uint32_t shown);

// The topmost message of the shown message's chain that is in the list.
// A chain that loops (a message answering itself, or answering one that
// answers it) ends at the first message met twice: Root goes to the last
// other message reached, or reports NoRoot when there is none.
ChainResult chainRoot(const TitleStore& store, ChainState& state, std::uint32_t shown);

}  // namespace kiro
