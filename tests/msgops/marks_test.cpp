/*
 * Checks the marked, deleted and cut flags of title records against the counters kept beside them.
 * The counters belong to no store and outlive each one, so fill() resets them before it builds the
 * records and sets their flags through give(). Once the operation under test has run,
 * expectCountersMatch() recounts the flags from the records, so a flag moved without its counter
 * shows up. The last test drives the delete question with scripted keys on a headless display and
 * checks the screen as well.
 */
#include "msgops/marks.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "logindex/title_store.h"
#include "platform/input/key_code.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"

namespace kiro {
namespace {

// Gives a record its flags through the operations that keep the counters.
void give(TitleRecord& r, std::uint8_t flags) {
  // The cut comes first because cutting a record takes its mark away; done after toggleMark(), it
  // would lose the mark of a record that should have both.
  if (flags & FlagCut) cutRecord(r);
  if (flags & FlagMarked) toggleMark(r);
  if (flags & FlagDeleted) toggleDelete(r);
  // The remaining bits have no counter, so they are set directly. The three counted flags are
  // masked out, since they must move only through their operations.
  r.flags |= flags & ~(FlagMarked | FlagCut | FlagDeleted);
}

// A fresh store of n records with the given flags (0 past the list), and
// the counters that go with them.
void fill(TitleStore& store, std::uint32_t n, std::initializer_list<std::uint8_t> flags = {}) {
  store.freeStore();
  resetCounters();
  auto f = flags.begin();
  for (std::uint32_t i = 0; i < n; ++i) {
    Result<TitleRecord*> slot = store.nextSlot();
    // A failed ASSERT leaves only this function, not the calling test, and it needs a function
    // that returns void.
    ASSERT_TRUE(slot);
    (*slot)->serial = i;
    store.commit();
    if (f != flags.end()) give(store.recordAt(i), *f++);
  }
}

std::uint32_t countFlag(const TitleStore& store, std::uint8_t flag) {
  std::uint32_t n = 0;
  // Runs to fullCount(), so records hidden by a narrowing are counted too, as the counters do.
  for (std::uint32_t i = 0; i < store.fullCount(); ++i) n += (store.recordAt(i).flags & flag) != 0;
  return n;
}

// The counters are only ever moved with the flags they count.
void expectCountersMatch(const TitleStore& store) {
  EXPECT_EQ(markedCount(), countFlag(store, FlagMarked));
  EXPECT_EQ(cutCount(), countFlag(store, FlagCut));
  EXPECT_EQ(deletedCount(), countFlag(store, FlagDeleted));
}

TEST(Marks, MarkerPriorityIsMarkedThenDeletedThenCut) {
  struct Case {
    std::uint8_t flags;
    char marker;
  } cases[] = {
      {0, ' '},
      {FlagMarked, '*'},
      {FlagDeleted, 'D'},
      {FlagCut, 'C'},
      {FlagMarked | FlagDeleted, '*'},
      {FlagMarked | FlagCut, '*'},
      {FlagDeleted | FlagCut, 'D'},
      {FlagMarked | FlagDeleted | FlagCut, '*'},
      {0x02 | 0xF0, ' '},  // bits of no meaning here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    TitleRecord r{};
    r.flags = c.flags;
    EXPECT_EQ(markerFor(r), c.marker);
  }
}

TEST(Marks, TogglesChangeOneFlagAndItsCounterAndReturnTheNewMarker) {
  struct Case {
    const char* name;
    std::uint8_t before;
    char (*toggle)(TitleRecord&);
    std::uint8_t after;
    char marker;
  } cases[] = {
      {"SPACE marks", 0, toggleMark, FlagMarked, '*'},
      {"SPACE on a marked deleted record shows D", FlagMarked | FlagDeleted, toggleMark, FlagDeleted, 'D'},
      {"SPACE on a marked cut record shows C", FlagMarked | FlagCut, toggleMark, FlagCut, 'C'},
      {"SPACE unmarks to a blank", FlagMarked, toggleMark, 0, ' '},
      {"DEL deletes", 0, toggleDelete, FlagDeleted, 'D'},
      {"DEL on a deleted cut record shows C", FlagDeleted | FlagCut, toggleDelete, FlagCut, 'C'},
      {"DEL on a marked record shows *", FlagMarked, toggleDelete, FlagMarked | FlagDeleted, '*'},
      {"DEL takes a deletion back, the mark stays", FlagMarked | FlagDeleted, toggleDelete, FlagMarked, '*'},
      {"unused bits stay", 0x02 | 0x10, toggleDelete, 0x02 | 0x10 | FlagDeleted, 'D'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleStore store;
    // The record under test sits between two without flags, so a counter moved for the wrong
    // reason differs from the recount.
    fill(store, 3, {0, c.before, 0});
    EXPECT_EQ(c.toggle(store.recordAt(1)), c.marker);
    EXPECT_EQ(store.recordAt(1).flags, c.after);
    expectCountersMatch(store);
  }
}

TEST(Marks, CopyAndCutKeepTheCountersInStep) {
  TitleStore store;
  fill(store, 2);
  TitleRecord& a = store.recordAt(0);
  TitleRecord& b = store.recordAt(1);
  toggleMark(a);
  toggleMark(b);
  // The marked count goes from 2 to 1 here because the cut drops the mark, and to 0 when b is
  // unmarked; the cut count ends at 1.
  cutRecord(a);
  cutRecord(a);  // cut again: counted once
  unmarkRecord(b);
  unmarkRecord(b);  // not marked any more: nothing to take back
  EXPECT_EQ(a.flags, FlagCut);
  EXPECT_EQ(b.flags, 0);
  expectCountersMatch(store);
}

// More titles than 16 bits can count: nothing wraps.
TEST(Marks, CountersHoldMoreThan65535Records) {
  TitleStore store;
  fill(store, 70000);
  for (std::uint32_t i = 0; i < store.fullCount(); ++i) toggleMark(store.recordAt(i));
  // A 16-bit counter would show 70000 - 65536 = 4464 here.
  EXPECT_EQ(markedCount(), 70000u);
  EXPECT_EQ(deleteMarkedRecords(store), 70000u);
  EXPECT_EQ(markedCount(), 0u);
  EXPECT_EQ(deletedCount(), 70000u);
}

TEST(Marks, DeleteTurnsEveryMarkedRecordIntoADeletedOneHiddenOnesIncluded) {
  TitleStore store;
  const std::uint8_t M = FlagMarked, D = FlagDeleted, C = FlagCut;
  fill(store, 6, {M, 0, M | D, D, M | C, M});
  store.setRecordCount(2);  // a narrowing shows two; the last four are hidden
  // Records 0, 2, 4 and 5 are marked, which gives 4. Record 3 was deleted before and is not part
  // of the result, though the deleted counter ends at 5 with it.
  EXPECT_EQ(deleteMarkedRecords(store), 4u);
  EXPECT_EQ(store.recordAt(0).flags, D);
  EXPECT_EQ(store.recordAt(1).flags, 0);
  EXPECT_EQ(store.recordAt(2).flags, D);  // already deleted: counted once
  EXPECT_EQ(store.recordAt(3).flags, D);
  EXPECT_EQ(store.recordAt(4).flags, D | C);
  EXPECT_EQ(store.recordAt(5).flags, D);
  expectCountersMatch(store);
}

TEST(Marks, DeleteAsksFirstAndChangesNothingOnNo) {
  struct Case {
    const char* name;
    KeyCode answer;
    bool yes;
  } cases[] = {
      {"RETURN", KeyReturn, true},
      {"Y", makeKey(ScanY, 'y'), true},
      {"N", makeKey(ScanN, 'n'), false},
      {"ESC", KeyEsc, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleStore store;
    fill(store, 3, {FlagMarked, 0, FlagMarked});
    textScreen().clearScreen();
    // Text on the row the question covers, to see that closing the window brings it back.
    textScreen().putText(11, 0, 0xE1, "under the window");
    HeadlessDisplay display;
    ScriptedKeySource keys;
    keys.key(makeKey(ScanSpace, ' ')).key(c.answer);  // a wrong key first: it beeps
    setKeySource(&keys);
    std::string question, fkeyLine;
    std::uint8_t questionAttr = 0;
    display.onPresent = [&](const HeadlessDisplay& d) {
      // Only the first frame that is presented is kept; later ones, such as the screen after the
      // answer, must not replace the question.
      if (!question.empty()) return;
      // The question is 51 columns wide: 17 full-width characters take 34, and the ASCII part
      // takes 17.
      question = d.text(11, 13, 51);
      questionAttr = d.attribute(11, 13);
      fkeyLine = d.row(screenRows() - 1);
    };
    EXPECT_EQ(deleteMarked(store), c.yes);
    // The key source lives only for this pass of the loop, so the pointer to it must be taken back
    // before it goes.
    setKeySource(nullptr);
    EXPECT_EQ(question, "マークされたメッセージを削除します( Y or N) --> [Y]");
    EXPECT_EQ(questionAttr, settings().accentAttr);
    EXPECT_EQ(fkeyLine, "");
    EXPECT_EQ(display.beepCount(), 2);  // the question's and the wrong key's
    display.capture();
    EXPECT_EQ(display.row(11), "under the window");
    std::uint8_t expected = c.yes ? FlagDeleted : FlagMarked;
    EXPECT_EQ(store.recordAt(0).flags, expected);
    EXPECT_EQ(store.recordAt(2).flags, expected);
    expectCountersMatch(store);
  }
}

}  // namespace
}  // namespace kiro
