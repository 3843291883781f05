#include "config/user_command_screen.h"

#include <cstring>

#include "form_fixture.h"

namespace kiro::test {
namespace {

class UserCommandScreen : public FormTest {};

TEST_F(UserCommandScreen, TheLettersWrapAroundAndYesTakesTheCommandsWithoutWritingTheFile) {
  const std::string before = cfgFile();
  // UP from A goes to Z, DOWN from Z to A, DOWN from M to N.
  keys.key(KeyUp).text("z cmd").key(KeyDown).text("a cmd");
  for (int i = 0; i < 12; ++i) keys.key(KeyDown);
  keys.text("m cmd\r").text("n cmd").key(KeyUp).text("!").key(KeyF10).text("y");
  userCommandScreen();
  const ConfigRecord& c = settings().config;
  EXPECT_STREQ(c.userCommands[0], "a cmd");
  EXPECT_STREQ(c.userCommands[12], "m cmd!");
  EXPECT_STREQ(c.userCommands[13], "n cmd");
  EXPECT_STREQ(c.userCommands[25], "z cmd");
  EXPECT_EQ(cfgFile(), before);
  // They reach KIRO.CFG with the end of the log session.
  ASSERT_TRUE(finishLogSession(dir.file("x.log")));
  EXPECT_EQ(cfgFile().substr(cfg::userCommands + 12 * cfg::userCommandWidth, 7), std::string("m cmd!\0", 7));

  ASSERT_FALSE(frames.empty());
  const Frame& first = frames.front();
  EXPECT_EQ(first.rows[2], " ユーザ・コマンド定義");
  EXPECT_EQ(first.rows[4], "     A                                    N");
  EXPECT_EQ(first.rows[16], "     M                                    Z");
  EXPECT_EQ(first.rows[19], "               │ GRPH + 英字で起動するコマンドを設定して下さい  │");
  EXPECT_EQ(first.rows[20], "               │ ↑↓ = 項目移動 / F10 = 登録 / ESC = 中止      │");
  EXPECT_EQ(first.rows[24], std::string(64, ' ') + "End    End");
  EXPECT_NE(frameWith(19, "               │ この設定内容で登録します( Y or N ) --> [Y]     │"), nullptr);
}

TEST_F(UserCommandScreen, F9ConfirmsAndNoOrEscKeepsTheRecord) {
  struct Case {
    const char* name;
    std::vector<KeyCode> afterTyping;
    const char* answer;
    const char* commandA;
  } cases[] = {
      {"f9, yes", {KeyF9}, "y", "ls"},
      {"f10, no, ESC", {KeyF10}, "n", ""},
      {"ESC", {KeyEsc}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(settings().config.userCommands, 0, sizeof settings().config.userCommands);
    keys.text("ls");
    for (KeyCode k : c.afterTyping) keys.key(k);
    keys.text(c.answer).whenExhausted(KeyEsc);
    userCommandScreen();
    EXPECT_STREQ(settings().config.userCommands[0], c.commandA);
  }
}

TEST_F(UserCommandScreen, OnShortScreensTheHintNeverHidesACommand) {
  // Moved up on 22 rows the window ends above the key row and below M and
  // Z; on 20 rows its lines stand unframed on the two rows below them, and
  // the commands of the last rows are edited in sight.
  struct Case {
    int rows;
    int hintRow;
    const char* hint;
  } cases[] = {
      {22, 18, "               │ GRPH + 英字で起動するコマンドを設定して下さい  │"},
      {20, 17, "                 GRPH + 英字で起動するコマンドを設定して下さい"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    setScreenRows(c.rows);
    textScreen().clearScreen();
    frames.clear();
    std::memset(settings().config.userCommands, 0, sizeof settings().config.userCommands);
    keys.key(KeyUp).text("zz").key(KeyDown);
    for (int i = 0; i < 11; ++i) keys.key(KeyDown);
    keys.text("l").key(KeyF10).text("n").key(KeyEsc);
    userCommandScreen();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].rows[c.hintRow], c.hint);
    const Frame* asked = frameHolding(c.hintRow, "この設定内容で登録します( Y or N ) --> [Y]");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->rows[15], "     L  l" + std::string(33, ' ') + "Y");
    EXPECT_EQ(asked->rows[16], "     M" + std::string(36, ' ') + "Z  zz");
    EXPECT_EQ(frames.back().rows[c.hintRow], c.hint);
  }
}

}  // namespace
}  // namespace kiro::test
