#include "browser/list_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/message_viewer.h"
#include "browser/title_browser.h"
#include "browser_fixture.h"
#include "platform/screen/graphics_plane.h"
#include "search/chain_dialogs.h"
#include "search/message_search.h"
#include "sort/title_sort.h"

namespace kiro::test {
namespace {

// The title list and the viewer with Grep, the step keys, the narrowing
// keys and the chain keys, on a log of six board messages: 2 answers 1,
// 3 answers 2; "ＥＭＳ" stands in messages 2 and 5.
class SearchKeysTest : public ScreenTest {
 protected:
  SearchKeysTest() {
    settings().session.optionFlags = option::noQuitQuery;
    searchMemory() = SearchMemory{};
    setSortWorkDirectory(log->dir.path());
    for (int i = 1; i <= 6; ++i)
      log->board(i, "title " + std::to_string(i), {i == 2 || i == 5 ? "ＥＭＳの話" : "body " + std::to_string(i)});
    log->store.recordAt(1).commentTo = 1;
    log->store.recordAt(2).commentTo = 2;
    log->open();
    display.onPresent = [this](const HeadlessDisplay& d) {
      for (const char* t : {"該当するメッセージはありません", "コメントはありません", "[ Scope  ]"})
        if (d.contains(t)) seen += t;
    };
  }
  ~SearchKeysTest() override { setSortWorkDirectory(""); }

  void run() {
    runTitleBrowser(BrowserInput{log->store,
                                 log->reader,
                                 log->dir.file("test.log"),
                                 "[ test.log ]",
                                 std::to_string(log->store.recordCount()),
                                 {}});
  }

  std::unique_ptr<LogFixture> log = std::make_unique<LogFixture>();
  std::string seen;
};

TEST_F(SearchKeysTest, GrepThenStepKeysFromTheList) {
  // Grep "ems" lands on message 2; SHIFT+DOWN on 5, then nothing further
  // (the notice, dismissed by the next key); SHIFT+UP back on 2.
  keys.key(KeyF6).text("ems").key(KeyReturn);
  keys.keys({KeyShiftDown, KeyShiftDown, KeySpace});
  keys.keys({KeyShiftUp, KeyF10});
  run();
  EXPECT_EQ(cursorTitle(), 1u);
  EXPECT_NE(seen.find("該当するメッセージはありません"), std::string::npos);
  EXPECT_EQ(searchMemory().searchText, "ems");
}

TEST_F(SearchKeysTest, GrepWithNoHitKeepsTheDialogOpen) {
  keys.key(KeyDown).key(KeyF6).text("absent").key(KeyReturn).key(KeySpace).key(KeyEsc).key(KeyF10);
  run();
  EXPECT_EQ(cursorTitle(), 1u);
  EXPECT_NE(seen.find("該当するメッセージはありません"), std::string::npos);
  EXPECT_EQ(searchMemory().searchText, "absent");
}

TEST_F(SearchKeysTest, OnTwentyRowsTheKeyButtonsMakeWayForTheTextAndComeBackAsTheyWere) {
  setScreenRows(20);
  setListGeometry(20);
  graphics().clearGraphics(0);
  graphics().drawButtonRow(0, 8, 7);  // white faces, as the opening screen paints them
  const int faceX = 55, faceY = graphics().height() - 10;
  std::vector<int> facesWhileTyping;
  display.onPresent = [&](const HeadlessDisplay& d) {
    if (d.contains("検索する文字列を入力して下さい") || d.contains("キーワードを入力して下さい"))
      facesWhileTyping.push_back(graphics().pixel(faceX, faceY));
  };
  keys.key(KeyF6).key(KeyEsc).key(KeyShiftF7).key(KeyEsc).key(KeyF10);
  run();
  EXPECT_EQ(facesWhileTyping, (std::vector<int>{3, 3}));  // the plain strip of the key row
  EXPECT_EQ(graphics().pixel(faceX, faceY), 8);
}

// The thread of message 3 is messages 1 to 3: "[ Scope  ]", the count 3,
// the cursor still on message 3; Normal brings the six back.
TEST_F(SearchKeysTest, ThreadNarrowingAndNormal) {
  keys.keys({KeyDown, KeyDown, KeyShiftF10});
  keys.keys({KeyF9, KeyF10});
  display.onPresent = [this](const HeadlessDisplay& d) {
    if (d.text(2, 29, 10) == "[ Scope  ]") seen += "[" + d.text(2, 49, 4) + "]";
  };
  run();
  EXPECT_TRUE(seen.starts_with("[   3]")) << seen;
  EXPECT_EQ(log->store.recordCount(), 6u);
  EXPECT_EQ(cursorTitle(), 2u);
  display.capture();
  EXPECT_EQ(display.text(2, 29, 10), "[ Normal ]");
  EXPECT_EQ(display.text(2, 49, 4), "   6");
}

// A narrowing that keeps every title, then a sort by log order inside it:
// the list is in log order, yet Normal is still offered and ends the scope.
TEST_F(SearchKeysTest, NormalAfterSortingANarrowedListByLogOrder) {
  keys.keys({KeyShiftF6});
  keys.keys({KeyF7, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyReturn, KeyReturn});
  keys.keys({KeyF9, KeyF10});
  run();
  EXPECT_NE(seen.find("[ Scope  ]"), std::string::npos);
  EXPECT_FALSE(listState().scopeActive);
  display.capture();
  EXPECT_EQ(display.text(2, 29, 10), "[ Normal ]");
}

TEST_F(SearchKeysTest, ChainKeysOfTheViewer) {
  // On message 3: Root (1), Back (3), Jump 2, Coment (3), Next: none.
  keys.keys({KeyDown, KeyDown, KeyReturn, KeyShiftF10, KeyShiftF7, KeyShiftF6});
  keys.text("2").key(KeyReturn);
  keys.keys({KeyShiftF8, KeyShiftF9, KeySpace});
  keys.keys({KeyEsc, KeyF10});
  run();
  EXPECT_EQ(currentTitle(), 2u);
  EXPECT_EQ(chainState().parent, 2u);
  EXPECT_NE(seen.find("コメントはありません"), std::string::npos);
}

TEST_F(SearchKeysTest, StepKeysOfTheViewer) {
  // "ems" from the list lands on 2; in the viewer SHIFT+DOWN shows 5.
  keys.key(KeyF6).text("ems").key(KeyReturn).key(KeyReturn).key(KeyShiftDown);
  keys.keys({KeyEsc, KeyF10});
  run();
  EXPECT_EQ(currentTitle(), 4u);
}

}  // namespace
}  // namespace kiro::test
