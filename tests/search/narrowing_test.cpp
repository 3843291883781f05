/*
 * Checks that narrowing a title list leaves just the records sharing the cursor record's board,
 * ID, date or thread, or holding a keyword, and that releasing it brings the full list back in log
 * order. Records go into the store and, in parallel, into a plain vector; the expected serials are
 * worked out from the vector by simple loops and compared with the list. Cursors are list
 * positions, not serials, so they have to be looked up again after a sort or a narrowing. The sort
 * work directory and the sort order live outside the store and are set anew for each test.
 */
#include "search/narrowing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "search/search_fixture.h"
#include "sort/title_sort.h"

namespace kiro {
namespace {

using test::addRecord;
using test::listSerials;
using test::Made;

// Holds an empty store, a work directory for the re-sorts and the plain copy of what was added.
class Narrowing : public ::testing::Test {
 protected:
  void SetUp() override {
    setSortWorkDirectory(work_.path());
    // The order outlives the store, so a value left by an earlier test would otherwise change what
    // normalOffered answers.
    sortOrder() = SortOrderLog;
  }
  // Runs before the members are destroyed, so the setting stops naming work_ while that directory
  // still exists.
  void TearDown() override { setSortWorkDirectory(""); }

  // Both containers grow together, so a record's serial is its index in made_. The expected lists
  // depend on this; add records only through here.
  void add(const Made& m) {
    made_.push_back(m);
    addRecord(store_, m);
  }

  test::TempDir work_;
  TitleStore store_;
  std::vector<Made> made_;
};

// Three blocks of records, so that every re-sort merges through the work
// file: boards, IDs and dates from small pools, a few mails and notices.
class NarrowingMixed : public Narrowing {
 protected:
  void SetUp() override {
    // The override replaces the base SetUp, so it must be called for the work directory to be set
    // before any sort.
    Narrowing::SetUp();
    static const char* boards[] = {"PC98", "PC", "GAME", "PC98X"};
    static const char* ids[] = {"KTA20311", "MDR00456", "KTA2031", ""};
    static const char* dates[] = {"90/05/12", "90/05/13", "", "90/05/11"};
    for (std::uint32_t i = 0; i < 1500; ++i) {
      Made m;
      m.board = boards[i % 4];
      m.number = 1 + i;
      m.id = ids[(i / 3) % 4];
      m.date = dates[(i / 5) % 4];
      // Mail is tested first: record 0 is a mail, 13 the first notice, and 143, divisible by both
      // 11 and 13, a mail.
      m.kind = i % 11 == 0 ? LineKind::Mail : i % 13 == 0 ? LineKind::Notice : LineKind::BoardMessage;
      add(m);
    }
  }
};

TEST_F(NarrowingMixed, ByEachKeyAfterADescendingSort) {
  struct Case {
    const char* name;
    NarrowKey key;
    std::uint32_t cursorSerial;
    // Takes no captures, so each lambda below converts to a plain function pointer.
    bool (*matches)(const Made& cursor, const Made& m);
  };
  const Case cases[] = {
      {"board, not the board whose name begins the same", NarrowKey::Board, 1,
       [](const Made& c, const Made& m) { return m.board == c.board; }},
      {"board from a mail: every mail", NarrowKey::Board, 11,
       [](const Made& c, const Made& m) { return m.kind == c.kind; }},
      {"ID: whole IDs, a shorter one is no prefix", NarrowKey::Id, 6,
       [](const Made& c, const Made& m) { return m.id == c.id; }},
      {"ID empty: only the records without one", NarrowKey::Id, 9,
       [](const Made& c, const Made& m) { return m.id == c.id; }},
      {"date", NarrowKey::Date, 0, [](const Made& c, const Made& m) { return m.date == c.date; }},
      {"date empty: only the records without one", NarrowKey::Date, 10,
       [](const Made& c, const Made& m) { return m.date == c.date; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has to start from the whole list: recordCount, passed to the sort below, covers
    // only the visible records while narrowed.
    ASSERT_TRUE(releaseNarrowing(store_).has_value());
    ASSERT_TRUE(sortRecords(store_, store_.recordCount(), titleSortKey(2, SortDirection::Descending)).has_value());
    sortOrder() = SortOrderDescending;
    // The descending sort has moved the records, so the serial is turned into its present
    // position.
    const std::uint32_t cursor = test::indexOfSerial(store_, c.cursorSerial);
    Result<std::uint32_t> r = narrowList(store_, c.key, cursor);
    ASSERT_TRUE(r.has_value());

    std::vector<std::uint32_t> want;
    // Walks the serials upwards, so want is in log order although the list was sorted descending
    // just before.
    for (std::uint32_t i = 0; i < made_.size(); ++i)
      if (c.matches(made_[c.cursorSerial], made_[i])) want.push_back(i);
    EXPECT_EQ(*r, want.size());
    EXPECT_EQ(store_.recordCount(), want.size());
    // The matches first, in log order; every other record behind them.
    EXPECT_EQ(listSerials(store_), want);
    // recordAt also reaches the hidden records, up to fullCount. Collecting serials in a set shows
    // that none was lost or doubled by the reordering.
    std::set<std::uint32_t> all;
    for (std::uint32_t i = 0; i < store_.fullCount(); ++i) all.insert(store_.recordAt(i).serial);
    EXPECT_EQ(all.size(), made_.size());
    EXPECT_TRUE(normalOffered(true));
  }
  ASSERT_TRUE(releaseNarrowing(store_).has_value());
  EXPECT_EQ(store_.recordCount(), made_.size());
  EXPECT_EQ(sortOrder(), SortOrderLog);
  for (std::uint32_t i = 0; i < store_.recordCount(); ++i) ASSERT_EQ(store_.recordAt(i).serial, i);
  // Back in log order with nothing hidden, there is nothing left for Normal to undo.
  EXPECT_FALSE(normalOffered(false));
}

TEST_F(NarrowingMixed, NarrowsTheNarrowedListFurther) {
  ASSERT_TRUE(narrowList(store_, NarrowKey::Board, 1).has_value());  // PC
  // Serial 5 no longer stands at position 5: the narrowed list begins 1, 5, 9, so its position is
  // 1.
  const std::uint32_t cursor = test::indexOfSerial(store_, 5);       // PC, MDR00456
  ASSERT_TRUE(narrowList(store_, NarrowKey::Id, cursor).has_value());
  std::vector<std::uint32_t> want;
  // Boards repeat every 4 records and IDs every 12, so both conditions hold for serials 5, 17, 29
  // and so on: 125 of the 1,500.
  for (std::uint32_t i = 0; i < made_.size(); ++i)
    if (made_[i].board == "PC" && made_[i].id == "MDR00456") want.push_back(i);
  EXPECT_EQ(listSerials(store_), want);
}

// A sort by log order inside a narrowed list puts sortOrder back to log
// order, yet the hidden titles are still to be brought back.
TEST_F(NarrowingMixed, NormalOfferedWhileNarrowedWhateverTheOrder) {
  ASSERT_TRUE(narrowList(store_, NarrowKey::Date, 0).has_value());
  ASSERT_TRUE(sortRecords(store_, store_.recordCount(), titleSortKey(5, SortDirection::Ascending)).has_value());
  sortOrder() = SortOrderLog;
  EXPECT_TRUE(normalOffered(true));
}

TEST_F(NarrowingMixed, ResortFailureHidesNothing) {
  // Names a directory that was not created, so a re-sort that needs its work file fails.
  setSortWorkDirectory(work_.file("missing"));
  Result<std::uint32_t> r = narrowList(store_, NarrowKey::Board, 1);
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(store_.recordCount(), made_.size());
  std::set<std::uint32_t> all;
  for (std::uint32_t i = 0; i < store_.recordCount(); ++i) all.insert(store_.recordAt(i).serial);
  EXPECT_EQ(all.size(), made_.size());
  // Normal fails the same way, shows the whole list, and stays offered.
  EXPECT_FALSE(releaseNarrowing(store_).has_value());
  EXPECT_EQ(store_.recordCount(), made_.size());
  // Offered even with false passed, so that the user can try again after the failed release.
  EXPECT_TRUE(normalOffered(false));
}

// The thread as a plain closure: numbers linked by records of the board
// until nothing is added.
std::vector<std::uint32_t> closure(const std::vector<Made>& made, std::uint32_t cursor) {
  // Starts from the cursor's number and the number it answers. A commentTo of 0 means no answer
  // and must stay out of the set, or unrelated messages would be joined through it.
  std::set<unsigned> numbers{made[cursor].number};
  if (made[cursor].commentTo) numbers.insert(made[cursor].commentTo);
  // Repeats because a link can stand before the record that leads to it. From 100 in the test
  // below, the first pass adds 101 and 103, the second 102, the third 104, and a fourth finds
  // nothing new.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Made& m : made) {
      if (m.board != made[cursor].board || m.kind != LineKind::BoardMessage) continue;
      // A record joins by its own number or by the one it answers, so two answers to the same
      // absent message belong together.
      if (!numbers.count(m.number) && !(m.commentTo && numbers.count(m.commentTo))) continue;
      grew |= numbers.insert(m.number).second;
      if (m.commentTo) grew |= numbers.insert(m.commentTo).second;
    }
  }
  std::vector<std::uint32_t> v;
  for (std::uint32_t i = 0; i < made.size(); ++i) {
    const Made& m = made[i];
    bool in = m.board == made[cursor].board && m.kind == LineKind::BoardMessage &&
              (numbers.count(m.number) || (m.commentTo && numbers.count(m.commentTo)));
    if (in || i == cursor) v.push_back(i);
  }
  return v;
}

TEST_F(Narrowing, ThreadIsTheConnectedSetOfLinks) {
  // Board PC98: 100 <- 101 <- 102, 103 -> 100, 104 -> 102; 200 and 201
  // answer 150, which is no board message; 300 <-> 301 loop, 302 -> 301;
  // 400 answers itself; 500 stands alone. Board PC has a 101 answering 100.
  struct Post {
    const char* board;
    unsigned number, commentTo;
  };
  // Serials follow this order, not the numbers. For 100, at index 2, the thread is serials 0, 1,
  // 2, 4 and 5; PC's 101 at index 3 stays out.
  const Post posts[] = {
      {"PC98", 104, 102}, {"PC98", 102, 101}, {"PC98", 100, 0},   {"PC", 101, 100},   {"PC98", 101, 100},
      {"PC98", 103, 100}, {"PC98", 200, 150}, {"PC98", 201, 150}, {"PC98", 300, 301}, {"PC98", 301, 300},
      {"PC98", 302, 301}, {"PC98", 400, 400}, {"PC98", 500, 0},   {"PC98", 150, 0},
  };
  for (const Post& p : posts) {
    Made m;
    m.board = p.board;
    m.number = p.number;
    m.commentTo = static_cast<std::uint16_t>(p.commentTo);
    // The "150" that the answers name is no board message.
    if (p.number == 150) m.kind = LineKind::Mail;
    add(m);
  }
  // Releasing restores log order before each round, so the loop index serves both as list position
  // and as index into made_.
  for (std::uint32_t cursor = 0; cursor < made_.size(); ++cursor) {
    SCOPED_TRACE(cursor);
    ASSERT_TRUE(releaseNarrowing(store_).has_value());
    Result<std::uint32_t> r = narrowList(store_, NarrowKey::Thread, cursor);
    // A thread cannot be built from a mail: the call is refused with Cancelled.
    if (made_[cursor].kind != LineKind::BoardMessage) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().code, ErrorCode::Cancelled);
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(listSerials(store_), closure(made_, cursor));
  }
}

// A chain 3,000 deep, listed with every answer before what it answers: one
// thread, found whole.
TEST_F(Narrowing, DeepChainListedUpsideDown) {
  const unsigned depth = 3000;
  // Number 3000 is added first and becomes the cursor at index 0; number 1 comes last and answers
  // 0, that is, nothing.
  for (unsigned k = depth; k >= 1; --k) {
    Made m;
    m.number = k;
    m.commentTo = static_cast<std::uint16_t>(k - 1);
    add(m);
  }
  Made stray;
  // 3005 is a number that nothing in the chain has or answers, so 3,001 records must narrow to
  // 3,000.
  stray.number = depth + 5;
  add(stray);
  ASSERT_TRUE(narrowList(store_, NarrowKey::Thread, 0).has_value());
  EXPECT_EQ(store_.recordCount(), depth);
}

TEST_F(Narrowing, KeywordKeepsOnlyMessagesHoldingIt) {
  test::GivenLines lines;
  for (std::uint32_t i = 0; i < 8; ++i) {
    add(Made{});
    // Remainder 1 after division by 3 picks messages 1, 4 and 7. The word is in the second line
    // and in mixed case, so the search for WORD must read past the first line and ignore case.
    lines.messages[i] = {"text " + std::to_string(i) + "\r\n", i % 3 == 1 ? "with the Word\r\n" : "without\r\n"};
  }
  // Marked by hand beforehand, so that a search finding nothing can be seen to leave earlier marks
  // alone.
  store_.recordAt(2).scopeMark = ScopeNoMatch;

  MessageSearch none("absent");
  Result<std::uint32_t> r = narrowByKeyword(store_, none, lines);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, ErrorCode::NothingFound);
  EXPECT_EQ(store_.recordCount(), 8u);
  EXPECT_EQ(store_.recordAt(2).scopeMark, ScopeNoMatch);  // nothing marked anew
  EXPECT_EQ(store_.recordAt(3).scopeMark, ScopeMatch);

  // A key of one space is refused and does not match everything, though the message texts contain
  // spaces.
  MessageSearch empty(" ");
  EXPECT_FALSE(narrowByKeyword(store_, empty, lines).has_value());

  MessageSearch word("WORD");
  r = narrowByKeyword(store_, word, lines);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(listSerials(store_), (std::vector<std::uint32_t>{1, 4, 7}));
}

}  // namespace
}  // namespace kiro
