#include "browser/viewer_print.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "browser/title_browser.h"
#include "browser_fixture.h"
#include "print/print_settings.h"

namespace kiro::test {
namespace {

class ViewerPrintTest : public ScreenTest {
 protected:
  ViewerPrintTest() {
    settings().session.optionFlags = option::noQuitQuery;
    display.onPresent = [this](const HeadlessDisplay& d) {
      std::vector<std::string> rows;
      for (int r = 0; r < d.rows(); ++r) rows.push_back(d.row(r) + "|" + d.attrSpans(r));
      frames.push_back(std::move(rows));
    };
  }
  ~ViewerPrintTest() override { ::unsetenv("KIRO_PRINTER"); }

  std::vector<std::vector<std::string>> frames;
};

// f9 in the viewer: the print window over the message shown, its job the
// message's header line and display lines; afterwards, printed or not, the
// viewer shows what it showed before and takes its keys.
TEST_F(ViewerPrintTest, F9PrintsTheMessageShownAndTheViewerGoesOn) {
  LogFixture log;
  log.board(1, "first", {"one"});
  log.board(2, "ＥＭＳの設定", {"本文です", "second line"});
  log.open();
  const std::string header = sjis("#2/99　BOARD");
  const std::vector<std::string> texts = {sjis("★タイトル  PCS10002   96/01/15"), sjis("ＥＭＳの設定"),
                                          sjis("本文です"), "second line", "----- [ End Of Message ] -----"};
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  const PrintedMessage expected{LineKind::BoardMessage, header, {}, views};

  struct Case {
    const char* name;
    std::string printer;
    std::vector<KeyCode> atNotice;
    bool printed;
  } cases[] = {
      {"to a file", log.dir.file("out.prn"), {}, true},
      {"no printer: the notice, then ESC", log.dir.file("none/out.prn"), {KeyEsc}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::setenv("KIRO_PRINTER", c.printer.c_str(), 1);
    frames.clear();
    ScriptedKeySource k;
    setKeySource(&k);
    k.keys({KeyDown, KeyReturn, KeyF9}).text("y");
    for (KeyCode key : c.atNotice) k.key(key);
    k.keys({KeyEsc, KeyF10});
    runTitleBrowser(BrowserInput{log.store, log.reader, log.dir.file("test.log"), "[ test.log ]", "2", {}});
    EXPECT_EQ(k.remaining(), 0u);

    // Frames: list, list, viewer (waiting for f9), the question, the
    // printing notice or the not-ready one, viewer again (waiting for ESC),
    // list.
    ASSERT_EQ(frames.size(), 7u);
    EXPECT_EQ(frames[2][7].substr(0, 12), " second line");
    EXPECT_EQ(frames[5], frames[2]) << "the viewer as it was";
    if (c.printed) {
      EXPECT_EQ(TempDir::read(c.printer), buildPrintJob(printSettingsOf(settings().config), expected));
    } else {
      struct stat st;
      EXPECT_NE(::stat(c.printer.c_str(), &st), 0);
    }
  }
}

}  // namespace
}  // namespace kiro::test
