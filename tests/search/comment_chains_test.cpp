#include "search/comment_chains.h"

#include <gtest/gtest.h>

#include <cstring>

#include "search/narrowing.h"
#include "search/search_fixture.h"
#include "sort/title_sort.h"

namespace kiro {

void PrintTo(const ChainResult& r, std::ostream* os) {
  *os << "{outcome " << static_cast<int>(r.outcome) << ", index " << r.index << "}";
}

namespace {

using test::BoardPost;

// Serials of the chain log's records.
enum : std::uint32_t {
  Root10,     // #10
  Re10a,      // #11, RE:10
  OtherPc12,  // #12 on the board ＰＣ, whose name begins the name ＰＣ９８
  Re11,       // #12, RE:11
  Re10b,      // #13, RE:10
  Loop20,     // #20, RE:21
  Loop21,     // #21, RE:20
  Self30,     // #30, RE:30
  Orphan40,   // #40, RE:99 (not in the log)
  Into22,     // #22, RE:20: above it, a loop it is not part of
  Again10,    // #10 captured twice
  Mail,       // made a mail below
};

struct ChainLog {
  TitleStore store = test::scanText(test::boardLog({
      BoardPost{"ＰＣ９８", 10, "ルート", {"本文"}},
      BoardPost{"ＰＣ９８", 11, "RE:10 一段目", {"本文"}},
      BoardPost{"ＰＣ", 12, "別のボード", {"本文"}},
      BoardPost{"ＰＣ９８", 12, "RE:11 二段目", {"本文"}},
      BoardPost{"ＰＣ９８", 13, "RE:10 もう一つ", {"本文"}},
      BoardPost{"ＰＣ９８", 20, "RE:21 輪", {"本文"}},
      BoardPost{"ＰＣ９８", 21, "RE:20 輪", {"本文"}},
      BoardPost{"ＰＣ９８", 30, "RE:30 自分に", {"本文"}},
      BoardPost{"ＰＣ９８", 40, "RE:99 親なし", {"本文"}},
      BoardPost{"ＰＣ９８", 22, "RE:20 輪の外", {"本文"}},
      BoardPost{"ＰＣ９８", 10, "ルート", {"本文"}},
      BoardPost{"ＰＣ９８", 50, "メールのつもり", {"本文"}},
  }));
  ChainState state;
  ChainLog() {
    EXPECT_EQ(store.recordCount(), 12u);
    store.recordAt(Mail).kind = static_cast<std::uint8_t>(LineKind::Mail);
  }
};

ChainResult moveTo(std::uint32_t index) { return ChainResult{ChainOutcome::Move, index}; }

TEST(ChainJump, ANumberOfTheSameBoard) {
  ChainLog c;
  ASSERT_EQ(c.store.recordAt(Re11).commentTo, 11);                   // the scanner's reading of "RE:11"
  EXPECT_EQ(chainJump(c.store, c.state, Root10, 12), moveTo(Re11));  // not ＰＣ's #12
  EXPECT_EQ(chainJump(c.store, c.state, Re11, 10), moveTo(Root10));  // the first of two #10
  EXPECT_EQ(chainJump(c.store, c.state, OtherPc12, 11).outcome, ChainOutcome::NoSuchNumber);
  EXPECT_EQ(chainJump(c.store, c.state, Root10, 0).outcome, ChainOutcome::Refused);
  EXPECT_EQ(chainJump(c.store, c.state, Root10, 99).outcome, ChainOutcome::NoSuchNumber);
  // Above four places: refused, not wrapped onto #12 (65536 + 12).
  EXPECT_EQ(chainJump(c.store, c.state, Root10, 10'000).outcome, ChainOutcome::NoSuchNumber);
  EXPECT_EQ(chainJump(c.store, c.state, Root10, 65'548).outcome, ChainOutcome::NoSuchNumber);
  EXPECT_EQ(chainJump(c.store, c.state, Mail, 12), (ChainResult{ChainOutcome::Reopen, Mail}));
}

TEST(ChainBack, OnceAndOnlyToARecordInTheList) {
  test::TempDir work;
  setSortWorkDirectory(work.path());
  ChainLog c;
  EXPECT_EQ(chainBack(c.store, c.state, Root10).outcome, ChainOutcome::Stay);  // right after opening
  ASSERT_EQ(chainJump(c.store, c.state, Loop20, 12), moveTo(Re11));
  EXPECT_EQ(chainBack(c.store, c.state, Re11), moveTo(Loop20));
  EXPECT_EQ(chainBack(c.store, c.state, Loop20).outcome, ChainOutcome::Stay);

  // Back follows the record: after a narrowing that leaves it out,
  // nothing; once it is back in the list, to wherever it stands then.
  ASSERT_EQ(chainJump(c.store, c.state, Root10, 12), moveTo(Re11));
  ASSERT_TRUE(narrowList(c.store, NarrowKey::Board, OtherPc12).has_value());
  ASSERT_EQ(test::listSerials(c.store), std::vector<std::uint32_t>{OtherPc12});
  EXPECT_EQ(chainBack(c.store, c.state, 0).outcome, ChainOutcome::Stay);
  ASSERT_TRUE(releaseNarrowing(c.store).has_value());
  EXPECT_EQ(chainBack(c.store, c.state, Re11), moveTo(Root10));
  setSortWorkDirectory("");
}

TEST(ChainComment, FirstAndNextCommentsOnTheBoard) {
  ChainLog c;
  EXPECT_EQ(chainComment(c.store, c.state, Root10), moveTo(Re10a));
  EXPECT_EQ(chainNext(c.store, c.state, Re10a), moveTo(Re10b));
  EXPECT_EQ(chainNext(c.store, c.state, Re10b).outcome, ChainOutcome::NoComment);
  EXPECT_EQ(chainComment(c.store, c.state, Orphan40).outcome, ChainOutcome::NoComment);
  EXPECT_EQ(chainComment(c.store, c.state, Mail).outcome, ChainOutcome::NoComment);
  EXPECT_EQ(chainNext(c.store, c.state, Mail).outcome, ChainOutcome::NoComment);
}

TEST(ChainComment, UnreadableNumberHasNoComment) {
  ChainLog c;
  ASSERT_EQ(chainComment(c.store, c.state, Root10), moveTo(Re10a));
  // A number field that does not read as a number: no comment, and Next
  // finds none either (it does not go on with the earlier parent).
  std::memcpy(c.store.recordAt(Self30).titleLine + 11, "  ?A", 4);
  EXPECT_EQ(chainComment(c.store, c.state, Self30).outcome, ChainOutcome::NoComment);
  EXPECT_EQ(chainNext(c.store, c.state, Re10a).outcome, ChainOutcome::NoComment);
}

TEST(ChainRoot, TopOfTheChainAndLoops) {
  struct Case {
    const char* name;
    std::uint32_t from;
    ChainResult want;
  };
  const Case cases[] = {
      {"two steps below the root", Re11, moveTo(Root10)},
      {"one step below", Re10b, moveTo(Root10)},
      {"a message answering nothing", Root10, {ChainOutcome::NoRoot}},
      {"the answered message is not in the log", Orphan40, {ChainOutcome::NoRoot}},
      {"a two-message loop: the other one", Loop20, moveTo(Loop21)},
      {"a message answering itself", Self30, {ChainOutcome::NoRoot}},
      {"below a loop it is not part of", Into22, moveTo(Loop21)},
      {"a mail", Mail, {ChainOutcome::NoRoot}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ChainLog c;
    ChainResult r = chainRoot(c.store, c.state, k.from);
    EXPECT_EQ(r, k.want);
    // A move starts the way Back returns.
    if (r.outcome == ChainOutcome::Move) {
      EXPECT_EQ(c.state.backSerial, k.from);
    }
  }
}

}  // namespace
}  // namespace kiro
