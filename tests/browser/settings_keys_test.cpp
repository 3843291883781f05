/*
 * Runs the title browser with scripted keys that open the settings screens and the ID book, and
 * looks for their text in the rows collected at each present. The fixture points programDir() at
 * the log's own directory before SetUp loads the settings and opens the ID book, and its
 * destructor undoes all three.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/title_browser.h"
#include "browser_fixture.h"
#include "config/id_book.h"
#include "platform/dos/system_paths.h"

// The keys of the title list and the viewer that open the configuration
// screens and the ID book.
namespace kiro::test {
namespace {

class SettingsKeys : public ScreenTest {
 protected:
  SettingsKeys() {
    programDir() = log.dir.path() + "/";
    settings().session.optionFlags = option::noQuitQuery;
    display.onPresent = [this](const HeadlessDisplay& d) {
      std::vector<std::string> rows;
      for (int r = 0; r < d.rows(); ++r) rows.push_back(d.row(r));
      frames.push_back(std::move(rows));
    };
  }
  // This body runs before the members are destroyed, so the log's directory object still exists
  // while the book and then the settings close, the reverse of the opening order.
  ~SettingsKeys() override {
    closeIdBook();
    closeSettings();
    programDir().clear();
  }
  void SetUp() override {
    // Fatal assertions cannot be used in a constructor, so the loading sits in SetUp, where a
    // failure skips the test body.
    ASSERT_TRUE(loadSettings());
    ASSERT_TRUE(openIdBook());
    log.board(1, "first title", {"body"});
    log.open();
  }
  void run() {
    (void)runTitleBrowser(
        BrowserInput{log.store, log.reader, log.dir.file("test.log"), "[ test.log ]", "1", ResumePlacement{}});
  }
  bool shown(int row, const std::string& text) const {
    for (const auto& f : frames)
      if (f[row] == text) return true;
    return false;
  }

  LogFixture log;
  std::vector<std::vector<std::string>> frames;
};

TEST_F(SettingsKeys, ShiftF1ToF3OpenTheirScreensAndTheListComesBack) {
  struct Case {
    KeyCode key;
    const char* title;
  } cases[] = {
      {KeyShiftF1, " 起動オプション設定"},
      {KeyShiftF2, " KIRO.CFG 設定"},
      {KeyShiftF3, " ユーザ・コマンド定義"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Frames of the case before would otherwise supply front() and could satisfy shown().
    frames.clear();
    keys.key(c.key).key(KeyEsc).key(KeyF10);
    run();
    EXPECT_TRUE(shown(2, c.title));
    // The last frame, before f10 quits: the list as it was first shown.
    EXPECT_EQ(frames.back()[4], "  BOARD      1 first title");
    EXPECT_EQ(frames.back(), frames.front());
  }
}

TEST_F(SettingsKeys, F7InTheViewerOpensTheIdBookOnTheWriter) {
  keys.key(KeyReturn).key(KeyF7).key(KeyEsc).text("n").key(KeyF10);
  run();
  bool onWriter = false;
  // The message from board(1) is written by PCS10001, so the book has to open on that ID.
  for (const auto& f : frames) onWriter = onWriter || f[8].find("PC-VAN ID : PCS10001") != std::string::npos;
  EXPECT_TRUE(onWriter);
  // Back in the viewer with its own labels.
  EXPECT_NE(frames.back()[24].find("ID    Ish   Print   Quit"), std::string::npos);
}

}  // namespace
}  // namespace kiro::test
