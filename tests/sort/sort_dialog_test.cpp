/*
 * Plays scripted keys into sortDialog on a headless display, then checks its result, sortOrder()
 * and the order of the records in the store. Keys and faults have to be set up before the call,
 * since the dialog runs to its end inside it. The key source, work directory, sort order, settings
 * and screen are shared by the whole program, so the fixture sets them anew for each test. What
 * the dialog drew is judged from frames saved at each present, as its window may be gone by the
 * time it returns.
 */
#include "sort/sort_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/dos/fault_plan.h"
#include "platform/input/keyboard.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"
#include "sort/title_sort.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

// Records numbered in log order with a date each: dates[i % size].
void fill(TitleStore& store, std::uint32_t n, const std::vector<std::string>& dates) {
  // The dates must not be empty, because the index is taken modulo their number. With two dates,
  // even serials get the first and odd serials the second.
  for (std::uint32_t i = 0; i < n; ++i) {
    TitleRecord* r = *store.nextSlot();
    r->serial = i;
    r->logOffset = 100 * i;
    const std::string& d = dates[i % dates.size()];
    std::memcpy(r->postDate, d.data(), d.size());
    std::string line = "BOARD" + std::to_string(i % 3) + "      " + std::to_string(1000 + i) + " title";
    std::memcpy(r->titleLine, line.data(), line.size());
    store.commit();
  }
}

// Runs to fullCount(), so records beyond a narrowed list are seen as well.
std::vector<std::uint32_t> serials(const TitleStore& store) {
  std::vector<std::uint32_t> s;
  for (std::uint32_t i = 0; i < store.fullCount(); ++i) s.push_back(store.recordAt(i).serial);
  return s;
}

class SortDialogTest : public ::testing::Test {
 protected:
  SortDialogTest() {
    resetSettings();
    setScreenRows(25);
    clearKeyLatches();
    textScreen().clearScreen();
    setKeySource(&keys);
    setSortWorkDirectory(dir.path());
    sortOrder() = SortOrderLog;
    // What the screen showed at each key wait.
    display.onPresent = [this](const HeadlessDisplay& d) { frames.push_back(d.dump()); };
  }
  ~SortDialogTest() override {
    // The program-wide source points at a member of this fixture, so it is detached before that
    // member is destroyed.
    setKeySource(nullptr);
    setSortWorkDirectory("");
    sortOrder() = SortOrderLog;
  }
  // Searches every saved frame, so a notice that was shown and then closed still counts.
  bool shown(const std::string& utf8) const {
    for (const std::string& f : frames)
      if (f.find(utf8) != std::string::npos) return true;
    return false;
  }

  HeadlessDisplay display;
  ScriptedKeySource keys;
  test::TempDir dir;
  TitleStore store;
  std::vector<std::string> frames;
};

TEST_F(SortDialogTest, OpensWithBothColumnsOnTheirFirstChoiceAndEscLeavesAllAsItWas) {
  fill(store, 5, {"94/03/05  ", "93/01/01  "});
  display.capture();
  const std::string before = display.dump();
  keys.key(KeyEsc);
  std::uint8_t keyMark = 0, orderMark = 0;
  // This replaces the fixture's callback, so it has to save the frames itself. The two marks keep
  // the values of the last present.
  display.onPresent = [&](const HeadlessDisplay& d) {
    frames.push_back(d.dump());
    keyMark = d.attribute(9, 20);
    orderMark = d.attribute(9, 40);
  };
  EXPECT_EQ(sortDialog(store), SortDialogResult::Cancelled);
  // The key column's mark blinks, the order column's stands.
  EXPECT_EQ(keyMark, settings().accentAttr | AttrBlink);
  EXPECT_EQ(orderMark, settings().accentAttr);
  ASSERT_FALSE(frames.empty());
  const std::string& first = frames.front();
  EXPECT_NE(first.find("↑↓キーでソートする条件を選択して下さい"), std::string::npos);
  EXPECT_NE(first.find("◆ ボード名         ◆ 昇順"), std::string::npos) << first;
  EXPECT_NE(first.find("◇ ＩＤ             ◇ 降順"), std::string::npos) << first;
  EXPECT_NE(first.find("◇ 解除"), std::string::npos);
  // The display is captured afresh after the dialog returns; an equal dump shows that the window
  // gave back what it covered.
  display.capture();
  EXPECT_EQ(display.dump(), before);
  EXPECT_EQ(serials(store), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(sortOrder(), SortOrderLog);
}

TEST_F(SortDialogTest, OnTwentyRowsTheWholeWindowMovesUpAboveTheKeyRow) {
  // Every row of the window moves up by one: the question and the notice
  // of a failed sort stay inside the frame, which ends above the key row.
  setScreenRows(20);
  // Two full blocks and three records more make three blocks, so the sort has to merge through a
  // work file, and the Open fault below can strike.
  fill(store, 2 * TitleStore::recordsPerBlock + 3, {"94/03/05  ", "95/01/01  "});
  textScreen().putText(19, 4, 0x01, "Filer");
  // Two DOWNs reach the date, RETURN takes it, DOWN and RETURN choose descending, RETURN accepts
  // the offered Y, and SPACE answers the failure notice.
  keys.keys({KeyDown, KeyDown, KeyReturn, KeyDown, KeyReturn, KeyReturn, KeySpace});
  std::vector<std::vector<std::string>> shownRows;
  display.onPresent = [&](const HeadlessDisplay& d) {
    std::vector<std::string> rows;
    for (int r = 0; r < 20; ++r) rows.push_back(d.row(r));
    shownRows.push_back(rows);
  };
  FaultPlan plan;
  plan.failNth(FaultOp::Open, 1, ENOSPC);
  ScopedFaultPlan guard(plan);
  EXPECT_EQ(sortDialog(store), SortDialogResult::Cancelled);
  ASSERT_FALSE(shownRows.empty());
  const std::vector<std::string>& first = shownRows.front();
  // find counts UTF-8 bytes, so 18 equals the column only while single-byte characters stand to
  // the left of the frame.
  EXPECT_EQ(first[5].find("╭"), 18u) << first[5];
  EXPECT_NE(first[6].find("↑↓キーでソートする条件を選択して下さい"), std::string::npos) << first[6];
  EXPECT_NE(first[8].find("◆ ボード名"), std::string::npos) << first[8];
  const std::vector<std::string>& last = shownRows.back();
  EXPECT_NE(last[15].find("ソートを開始します( Y or N ) --> [Y]"), std::string::npos) << last[15];
  EXPECT_NE(last[17].find("│      作業用ファイルを作成できません"), std::string::npos) << last[17];
  EXPECT_EQ(last[18].find("╰"), 18u) << last[18];
  EXPECT_EQ(last[19], "    Filer");
}

TEST_F(SortDialogTest, KeysAndOrderChosenThenConfirmed) {
  struct Case {
    const char* name;
    std::vector<KeyCode> script;
    SortDialogResult result;
    std::uint8_t order;
    std::vector<std::uint32_t> serials;
  };
  const KeyCode Y = keyForChar('y');
  const KeyCode N = keyForChar('n');
  const std::vector<std::uint32_t> logOrder{0, 1, 2, 3, 4, 5};
  // Serials 0 and 3 carry 94/03/05, 1 and 4 carry 95/01/01, 2 and 5 carry 93/12/31. Descending
  // therefore gives 1, 4, 0, 3, 2, 5 and ascending 2, 5, 0, 3, 1, 4, equal dates staying in serial
  // order both ways.
  const Case cases[] = {
      {"date descending", {KeyDown, KeyDown, KeyReturn, KeyDown, KeyReturn, Y}, SortDialogResult::Sorted,
       SortOrderDescending, {1, 4, 0, 3, 2, 5}},
      {"date ascending with RETURN at the question", {KeyDown, KeyDown, KeyReturn, KeyReturn, KeyReturn},
       SortDialogResult::Sorted, SortOrderAscending, {2, 5, 0, 3, 1, 4}},
      {"UP wraps to the log order, which asks no order", {KeyUp, KeyReturn, Y}, SortDialogResult::Sorted,
       SortOrderLog, logOrder},
      {"RIGHT in the order column goes back, both choices kept",
       {KeyDown, KeyDown, KeyReturn, KeyDown, KeyRight, KeyReturn, KeyReturn, Y}, SortDialogResult::Sorted,
       SortOrderDescending, {1, 4, 0, 3, 2, 5}},
      {"N goes back to the keys", {KeyReturn, KeyReturn, N, KeyEsc}, SortDialogResult::Cancelled, SortOrderLog,
       logOrder},
      {"ESC in the order column", {KeyReturn, KeyEsc}, SortDialogResult::Cancelled, SortOrderLog, logOrder},
      {"ESC at the question", {KeyReturn, KeyReturn, KeyEsc}, SortDialogResult::Cancelled, SortOrderLog,
       logOrder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleStore s;
    fill(s, 6, {"94/03/05  ", "95/01/01  ", "93/12/31  "});
    ScriptedKeySource k;
    for (KeyCode key : c.script) k.key(key);
    setKeySource(&k);
    EXPECT_EQ(sortDialog(s), c.result);
    EXPECT_EQ(sortOrder(), c.order);
    EXPECT_EQ(serials(s), c.serials);
    // No key may be left over: a dialog that ended too early would otherwise pass unnoticed in the
    // cancelled cases.
    EXPECT_EQ(k.remaining(), 0u);
    // The order outlives the dialog, so it is put back lest one case's choice reach the next.
    sortOrder() = SortOrderLog;
  }
}

TEST_F(SortDialogTest, LogOrderOnANarrowedListLeavesTheOrderSetSoThatNormalStillActs) {
  // Only the listed records take part; the list is still narrowed, so the
  // order stays set and the Normal key can give back the whole list.
  fill(store, 6, {"94/03/05  ", "95/01/01  ", "93/12/31  "});
  store.setRecordCount(4);
  ASSERT_TRUE(sortRecords(store, 4, titleSortKey(2, SortDirection::Ascending)));
  // Among the first four, serial 2 has the earliest date, 0 and 3 share the next and 1 has the
  // latest; 4 and 5 lie outside the count and keep their places.
  ASSERT_EQ(serials(store), (std::vector<std::uint32_t>{2, 0, 3, 1, 4, 5}));
  keys.keys({KeyUp, KeyReturn, keyForChar('y')});
  EXPECT_EQ(sortDialog(store), SortDialogResult::Sorted);
  EXPECT_EQ(serials(store), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(sortOrder(), SortOrderAscending);
}

TEST_F(SortDialogTest, AFailedMergeShowsTheNoticeAndKeepsEveryRecord) {
  fill(store, 2 * TitleStore::recordsPerBlock + 3, {"94/03/05  ", "95/01/01  "});
  keys.keys({KeyDown, KeyDown, KeyReturn, KeyDown, KeyReturn, KeyReturn, KeySpace});
  FaultPlan plan;
  // Failing the first Open stops the merge after the blocks have been sorted one by one, so the
  // records are no longer in log order although the dialog reports Cancelled.
  plan.failNth(FaultOp::Open, 1, ENOSPC);
  ScopedFaultPlan guard(plan);
  EXPECT_EQ(sortDialog(store), SortDialogResult::Cancelled);
  EXPECT_TRUE(shown("作業用ファイルを作成できません"));
  EXPECT_EQ(sortOrder(), SortOrderDescending);  // set before the sort, kept
  std::vector<std::uint32_t> got = serials(store);
  std::vector<std::uint32_t> sortedCopy = got;
  std::sort(sortedCopy.begin(), sortedCopy.end());
  // The sorted serials must be exactly 0, 1, 2 and so on; a lost or doubled record would break the
  // run.
  for (std::uint32_t i = 0; i < sortedCopy.size(); ++i) ASSERT_EQ(sortedCopy[i], i);
  // The first block by itself: the later date first.
  EXPECT_EQ(std::string(store.recordAt(0).postDate), "95/01/01  ");
}

TEST_F(SortDialogTest, NoWindowGivesTheMemoryNotice) {
  fill(store, 3, {"94/03/05  "});
  // The only key is for the notice, since without a window there are no columns to answer.
  keys.key(KeySpace);
  // Only the next allocation fails, so this stands directly before the call, after the store has
  // been filled.
  textScreen().failNextAllocation();
  EXPECT_EQ(sortDialog(store), SortDialogResult::Cancelled);
  EXPECT_TRUE(shown("<< メモリの確保に失敗しました >>"));
  EXPECT_EQ(display.beepCount(), 1);
}

}  // namespace
}  // namespace kiro
