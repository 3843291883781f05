/*
 * Puts up the critical error prompt once for each table row, with scripted keys and a headless
 * display. An error is recorded first, since the prompt gets only position and attribute as
 * arguments and takes its message from that record.
 */
#include "config/critical_prompt.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/dos/critical_error.h"
#include "platform/input/key_code.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"

namespace kiro {
namespace {

TEST(CriticalErrorPrompt, ShowsTheRecordAndAsksForARetry) {
  // EIO stands in two rows because the errno alone does not pick the message: `writing` true gives
  // the write text, false the read text.
  struct Case {
    const char* name;
    int err;
    bool writing;
    const char* answer;
    CriticalAnswer expected;
    const char* line;
  } cases[] = {
      {"write-protected, Y", EROFS, true, "y", CriticalAnswer::Retry, "ドライブ /mnt/fd/ は書き込み禁止です"},
      {"not ready, RETURN", ENXIO, false, "\r", CriticalAnswer::Retry, "ドライブ /mnt/fd/ の準備ができていません"},
      {"write fault, ESC", EIO, true, "\x1b", CriticalAnswer::Abort, "ドライブ /mnt/fd/ の書き込みに失敗しました"},
      {"read fault, N", EIO, false, "n", CriticalAnswer::Abort, "ドライブ /mnt/fd/ の読み込みに失敗しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    textScreen().clearScreen();
    HeadlessDisplay display;
    ScriptedKeySource keys;
    keys.text(c.answer);
    setKeySource(&keys);
    clearCriticalError();
    ASSERT_TRUE(recordCriticalError(c.err, c.writing, "/mnt/fd/KIRO.CFG"));
    std::string shownLine, shownQuestion;
    // Overwritten at each present, so the checks below see the last picture shown during the call.
    display.onPresent = [&](const HeadlessDisplay& d) {
      shownLine = d.text(11, 20, 47);
      shownQuestion = d.row(12);
    };
    EXPECT_EQ(criticalErrorPrompt(11, 20, 0x41), c.expected);
    EXPECT_EQ(shownLine.rfind(c.line, 0), 0u) << shownLine;  // from the given column on
    EXPECT_NE(shownQuestion.find("「Y」で再試行、「ESC」で強制終了します  [ Y ]"), std::string::npos);
    EXPECT_EQ(display.beepCount(), 1);  // always, whatever beepOff says
    display.capture();
    EXPECT_EQ(display.row(11), "");  // the window is closed again
    // `keys` ends with this round, so the source is unset before it goes.
    setKeySource(nullptr);
  }
}

}  // namespace
}  // namespace kiro
