#include "config/option_screen.h"

#include "form_fixture.h"

namespace kiro::test {
namespace {

// Row 5 (BEEP) with OFF marked and being set: OFF (columns 26 to 30)
// reversed in accentAttr, the rest of the text and ON in textAttr; the rows
// below with OFF marked only.
constexpr char beepRowSetting[] = "E1*4 01*22 45*5 01*7 E1*42";
constexpr char sortRowMarked[] = "E1*4 01*22 41*5 01*7 E1*42";

class OptionScreen : public FormTest {};

TEST_F(OptionScreen, EveryOptionIsSetOnTheCopyAndSavedAtOnceAfterYes) {
  const std::string before = cfgFile();
  textScreen().putText(3, 0, 0xE1, "the title list");
  probePoints = {{100, 16 * 5 + 8}, {250, 16 * 5 + 8}};
  // RIGHT on each row; the title row goes up by one at a time and stops at
  // the date; RETURN there confirms.
  keys.keys({KeyRight, KeyDown, KeyRight, KeyDown, KeyRight, KeyDown, KeyRight, KeyReturn, KeyRight, KeyDown,
             KeyRight, KeyDown, KeyRight, KeyRight, KeyRight, KeyReturn})
      .text("y");
  startupOptionsScreen();

  std::string expected = before;
  for (std::size_t off = cfg::optBeepOff; off < cfg::optTitleColumn; ++off) expected[off] = 1;
  expected[cfg::optTitleColumn] = 2;
  EXPECT_EQ(cfgFile(), expected);
  EXPECT_EQ(modeOf(cfgPath()), 0600u);
  // The running program keeps its options until the next start.
  EXPECT_EQ(settings().session.optionFlags, 0);
  EXPECT_EQ(settings().textAttr, 0x01);

  // The form as first shown: the title, the rows, the hint, both End labels,
  // the first row's value being set, and its panels on the plane.
  ASSERT_FALSE(frames.empty());
  const Frame& first = frames.front();
  EXPECT_EQ(first.rows[2], " 起動オプション設定");
  EXPECT_EQ(first.rows[5], "    BEEP 音を鳴らさない    OFF    O N");
  EXPECT_EQ(first.rows[17], "    タイトル表示    ﾎﾞｰﾄﾞ  ＩＤ  日付");
  EXPECT_EQ(first.rows[20], "                │ ←→キーでオプションを設定して下さい         │");
  EXPECT_EQ(first.rows[21], "                │ ↑↓ = 項目移動 / F10 = 登録 / ESC = 中止    │");
  EXPECT_EQ(first.rows[24], std::string(64, ' ') + "End    End");
  EXPECT_EQ(first.spans[5], beepRowSetting);
  EXPECT_EQ(first.spans[7], sortRowMarked);
  EXPECT_EQ(first.probes, (std::vector<int>{4, 0}));
  // The question replaces the hint.
  EXPECT_NE(frameWith(20, "                │ この設定内容で登録します( Y or N ) --> [Y]   │"), nullptr);
  EXPECT_NE(frameWith(21, "                │ 設定は再起動後に有効となります               │"), nullptr);
  // The title list comes back, its plane too.
  EXPECT_EQ(rowNow(3), "the title list");
  EXPECT_EQ(graphics().pixel(100, 16 * 5 + 8), 0);
}

TEST_F(OptionScreen, NoAtTheQuestionGoesBackToTheFirstRowWithTheValuesKept) {
  const std::string before = cfgFile();
  // f10 on the first row asks at once; after "N" the first row is set again.
  keys.keys({KeyRight, KeyF10}).text("n").keys({KeyEsc});
  startupOptionsScreen();
  EXPECT_EQ(cfgFile(), before);
  EXPECT_EQ(settings().config, defaultConfig());
  ASSERT_GE(frames.size(), 2u);
  // The last frame before ESC: ON reversed on row 5, the hint back.
  const Frame& last = frames.back();
  EXPECT_EQ(last.spans[5], "E1*4 01*29 45*5 E1*42");
  EXPECT_EQ(last.rows[20], "                │ ←→キーでオプションを設定して下さい         │");
}

TEST_F(OptionScreen, F9ConfirmsAsF10DoesAndUpStopsAtTheFirstRow) {
  keys.keys({KeyUp, KeyRight, KeyDown, KeyDown, KeyRight, KeyUp, KeyUp, KeyUp, KeyLeft, KeyF9}).text("y");
  startupOptionsScreen();
  ConfigRecord expected = defaultConfig();
  expected.optMonochrome = 1;
  EXPECT_EQ(settings().config, expected);
  EXPECT_EQ(cfgFile()[cfg::optMonochrome], 1);
  EXPECT_EQ(cfgFile()[cfg::optBeepOff], 0);
}

TEST_F(OptionScreen, AFailedOrRefusedSaveSaysSoAndKeepsTheOldFile) {
  struct Case {
    const char* name;
    unsigned mode;
    FaultPlan plan;
    const char* notice;
    bool toldAgainAtTheEnd;  // finishLogSession fails to show the notice once more
  } cases[] = {
      {"disk full", 0600, FaultPlan{}.failNth(FaultOp::Write, 1, ENOSPC), "KIRO.CFG を保存できませんでした", true},
      {"read-only", 0400, FaultPlan{}, "KIRO.CFG は書込禁止のため保存しません", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetSettings();
    ASSERT_TRUE(loadSettings());
    ::chmod(cfgPath().c_str(), c.mode);
    const std::string before = cfgFile();
    frames.clear();
    keys.keys({KeyRight, KeyF10}).text("y").key(KeyReturn);
    {
      ScopedFaultPlan guard(c.plan);
      startupOptionsScreen();
    }
    EXPECT_EQ(cfgFile(), before);
    EXPECT_EQ(settings().config.optBeepOff, 1);  // the record keeps the new value
    EXPECT_NE(frameHolding(11, std::string("│ ") + c.notice), nullptr);
    {
      ScopedFaultPlan guard(c.plan);
      EXPECT_EQ(!finishLogSession(cfgPath()), c.toldAgainAtTheEnd);
    }
    ::chmod(cfgPath().c_str(), 0600);
  }
}

TEST_F(OptionScreen, OnShortScreensTheHintNeverHidesAnOption) {
  // Moved up on 23 rows the window still ends above the key row and below
  // the last option; on 20 rows there is no such room, and its lines stand
  // unframed between the title and the first option.
  struct Case {
    int rows;
    int hintRow;
    const char* hint;
    const char* question;
  } cases[] = {
      {23, 19, "                │ ←→キーでオプションを設定して下さい         │",
       "                │ この設定内容で登録します( Y or N ) --> [Y]   │"},
      {20, 3, "                  ←→キーでオプションを設定して下さい",
       "                  この設定内容で登録します( Y or N ) --> [Y]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    setScreenRows(c.rows);
    textScreen().clearScreen();
    frames.clear();
    keys.keys({KeyF10}).text("n").key(KeyEsc);
    startupOptionsScreen();
    ASSERT_GE(frames.size(), 3u);
    for (const Frame* f : {&frames[0], &frames[1], &frames.back()}) {
      EXPECT_EQ(f->rows[15], "    PIRKET ライク          OFF    O N");
      EXPECT_EQ(f->rows[17], "    タイトル表示    ﾎﾞｰﾄﾞ  ＩＤ  日付");
      EXPECT_EQ(f->rows[c.rows - 1], std::string(64, ' ') + "End    End");
    }
    EXPECT_EQ(frames[0].rows[c.hintRow], c.hint);
    EXPECT_EQ(frames[1].rows[c.hintRow], c.question);
    // After "N" the hint is back in the same place.
    EXPECT_EQ(frames.back().rows[c.hintRow], c.hint);
  }
}

}  // namespace
}  // namespace kiro::test
