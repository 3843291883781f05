#include "config/config_file_screen.h"

#include <cstring>

#include "form_fixture.h"

namespace kiro::test {
namespace {

// `text` at `offset` in a copy of `bytes`, zeros after it to the end of its
// field of `width` bytes.
std::string withField(std::string bytes, std::size_t offset, std::size_t width, const std::string& text) {
  bytes.replace(offset, width, std::string(width, '\0'));
  bytes.replace(offset, text.size(), text);
  return bytes;
}

class ConfigFileScreen : public FormTest {};

TEST_F(ConfigFileScreen, EveryFieldIsStoredAtItsOffsetAfterYes) {
  const std::string before = cfgFile();
  // Handle, ID, the four directories (the write directory left empty), the
  // editor path and the quote mark (CLR, then one byte); RETURN on the last
  // row confirms.
  keys.text("ハンドル\r").text("pcs123ab\r").text("/home/u/Log\r\r").text("ish\r").text("/r/\r");
  keys.text("/usr/bin/Vim\r").key(KeyClr).text(">\r").text("y");
  configFileScreen();

  std::string expected = before;
  expected = withField(expected, cfg::userHandle, cfg::userHandleWidth, sjis("ハンドル"));
  expected = withField(expected, cfg::pcvanId, cfg::pcvanIdWidth, "PCS123AB");
  expected = withField(expected, cfg::readDir, cfg::dirWidth, "/home/u/Log/");
  expected = withField(expected, cfg::ishDir, cfg::dirWidth, "ish/");
  expected = withField(expected, cfg::responseDir, cfg::dirWidth, "/r/");
  expected = withField(expected, cfg::editorPath, cfg::dirWidth, "/usr/bin/Vim");
  expected = withField(expected, cfg::quoteMark, cfg::quoteMarkWidth, ">");
  EXPECT_EQ(cfgFile(), expected);
  EXPECT_EQ(modeOf(cfgPath()), 0600u);
  // The record in use holds what was stored.
  EXPECT_STREQ(settings().config.readDir, "/home/u/Log/");
  EXPECT_STREQ(settings().config.quoteMark, ">");
}

TEST_F(ConfigFileScreen, DirectoriesStopOneByteShortSoTheSlashNeverReachesTheNextField) {
  std::strcpy(settings().config.writeDir, "/w/");
  // A directory that fills its whole field (only a file can hold one) is
  // neither cut nor given a slash it has no room for.
  const std::string full(cfg::dirWidth - 1, 'i');
  std::strcpy(settings().config.ishDir, full.c_str());
  keys.text("\r\r").text(std::string(35, 'd')).text("\r\r\r").key(KeyF10).text("y");
  configFileScreen();
  EXPECT_EQ(std::string(settings().config.readDir), std::string(cfg::dirEditLength, 'd') + "/");
  EXPECT_STREQ(settings().config.writeDir, "/w/");
  EXPECT_EQ(std::string(settings().config.ishDir), full);
  const std::string file = cfgFile();
  EXPECT_EQ(file.substr(cfg::readDir, cfg::dirWidth), std::string(29, 'd') + "/" + std::string(1, '\0'));
  EXPECT_EQ(file.substr(cfg::writeDir, 4), std::string("/w/\0", 4));
  EXPECT_EQ(file.substr(cfg::ishDir, cfg::dirWidth), full + std::string(1, '\0'));
}

TEST_F(ConfigFileScreen, EscAfterChangesLeavesTheFileAndTheRecordAsTheyWere) {
  const std::string before = cfgFile();
  const ConfigRecord record = settings().config;
  probePoints = {{300, 16 * 24 + 8}};
  // UP on the handle row does nothing; HELP shows the help window and the
  // same row comes back.
  keys.text("x").key(KeyUp).key(KeyHelp).key(KeyReturn).text("y\r").text("abc").key(KeyEsc);
  configFileScreen();
  EXPECT_EQ(cfgFile(), before);
  EXPECT_EQ(settings().config, record);

  EXPECT_NE(frameHolding(4, "│ ↑↓        項目移動 │"), nullptr);
  EXPECT_NE(frameHolding(6, "│ F10         保存終了 │"), nullptr);
  // After the help the handle row is typed on: "xy", then the ID row.
  const Frame* second = frameHolding(6, "ＰＣ－ＶＡＮ  Ｉ  Ｄ  abc");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->rows[4], "          ＰＣ－ＶＡＮハンドル  xy");
  // The key row: blank over the grey strip on the handle row, the End
  // labels over their buttons from the second row on.
  const Frame* first = frameHolding(4, "ハンドル  x");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rows[24], "");
  EXPECT_EQ(first->probes, std::vector<int>{3});
  EXPECT_EQ(second->rows[24], std::string(64, ' ') + "End    End");
  EXPECT_EQ(second->probes, std::vector<int>{8});
}

TEST_F(ConfigFileScreen, NoAtTheQuestionGoesBackToTheFirstRowAndF9Confirms) {
  keys.text("a").key(KeyDown).key(KeyF10).text("n").text("b").key(KeyF9).text("y");
  configFileScreen();
  EXPECT_STREQ(settings().config.userHandle, "ab");
  EXPECT_EQ(cfgFile().substr(0, 3), std::string("ab\0", 3));
  EXPECT_NE(frameWith(21, "                 │ この設定内容で登録します( Y or N ) --> [Y] │"), nullptr);
}

TEST_F(ConfigFileScreen, OnShortScreensTheQuestionNeverHidesAField) {
  // On 23 rows the window moves up and still ends below the quote row; on
  // 20 rows the question stands unframed on the free row under the title,
  // and goes again with the answer.
  struct Case {
    int rows;
    int questionRow;
    const char* question;
  } cases[] = {
      {23, 20, "                 │ この設定内容で登録します( Y or N ) --> [Y] │"},
      {20, 3, "                   この設定内容で登録します( Y or N ) --> [Y]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    setScreenRows(c.rows);
    textScreen().clearScreen();
    frames.clear();
    keys.key(KeyF10).text("n").key(KeyEsc);
    configFileScreen();
    const Frame* asked = frameWith(c.questionRow, c.question);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->rows[16], "          エディタパス(ｵﾌﾟｼｮﾝ)");
    EXPECT_EQ(asked->rows[18], "          引用符 ( 2ﾊﾞｲﾄまで )  ＞");
    EXPECT_EQ(frames.back().rows[3], "");
  }
}

}  // namespace
}  // namespace kiro::test
