#include "selector/file_selector.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/input/keyboard.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

// A file of `size` bytes with a modification time of 1994-03-(day) 12:00.
void makeFile(const std::string& path, std::size_t size, int day = 5) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  if (size > 0) {
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  }
  ::close(fd);
  struct tm t = {};
  t.tm_year = 94;
  t.tm_mon = 2;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = mktime(&t);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

class FileSelectorTest : public ::testing::Test {
 protected:
  FileSelectorTest() {
    resetSettings();
    setScreenRows(25);
    clearKeyLatches();
    textScreen().clearScreen();
    setKeySource(&keys);
    display.onPresent = [this](const HeadlessDisplay& d) {
      frames.push_back(d.dump());
      if (onFrame) onFrame(d);
    };
  }
  ~FileSelectorTest() override { setKeySource(nullptr); }

  Result<std::string> run(const std::string& start, const std::string& last = "", bool sortByName = false) {
    return runFileSelector(start, last, sortByName, 0x01, 0x41);
  }
  // The frame shown at the n-th key wait (0-based), negative from the end.
  const std::string& frame(int n) const { return frames.at(n >= 0 ? n : frames.size() + n); }
  // The list row r (0..13) of a frame: the 46 characters at column 17.
  static std::string listRow(const std::string& frameDump, int r) {
    std::size_t at = 0;
    for (int i = 0; i < 6 + r; ++i) at = frameDump.find('\n', at) + 1;
    std::string line = frameDump.substr(at, frameDump.find('\n', at) - at);
    return line;
  }
  bool shownAnywhere(const std::string& utf8) const {
    for (const std::string& f : frames)
      if (f.find(utf8) != std::string::npos) return true;
    return false;
  }

  HeadlessDisplay display;
  ScriptedKeySource keys;
  test::TempDir dir;
  std::vector<std::string> frames;
  std::function<void(const HeadlessDisplay&)> onFrame;
};

TEST_F(FileSelectorTest, ListsTheDirectoryAndReturnsTheChosenFile) {
  makeFile(dir.file("b.log"), 1234);
  makeFile(dir.file("a.log"), 10);
  std::filesystem::create_directory(dir.file("old"));
  keys.keys({KeyDown, KeyDown, KeyReturn});
  std::vector<int> barRows;
  onFrame = [&](const HeadlessDisplay& d) {
    for (int r = 6; r < 20; ++r)
      if (d.attribute(r, 17) == (0x41 | AttrUnderline)) barRows.push_back(r);
  };
  auto r = run(dir.path() + "/");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, dir.file("b.log"));
  const std::string& first = frame(0);
  EXPECT_NE(first.find("<< File Selecter >>"), std::string::npos);
  EXPECT_NE(first.find("[ HELP = ヘルプ画面 ]"), std::string::npos);
  EXPECT_NE(first.find(dir.path() + "/*"), std::string::npos) << first;
  // The parent first, then the names in byte order.
  EXPECT_NE(listRow(first, 0).find("..           "), std::string::npos) << first;
  EXPECT_NE(listRow(first, 1).find("a.log                       10  94-03-05 12:00 "), std::string::npos) << first;
  EXPECT_NE(listRow(first, 2).find("b.log                     1234  94-03-05 12:00 "), std::string::npos);
  EXPECT_NE(listRow(first, 3).find("old                      <DIR>"), std::string::npos);
  EXPECT_EQ(barRows, (std::vector<int>{6, 7, 8}));
}

TEST_F(FileSelectorTest, SubdirectoryParentAndRoot) {
  std::filesystem::create_directories(dir.file("log/old"));
  makeFile(dir.file("log/old/x.log"), 1);
  makeFile(dir.file("log/keep.log"), 1);
  // Into old (after .., keep.log), up again with BS: the bar on old. Then
  // RETURN on .. goes up once more, '\' lists the root; ESC ends.
  keys.keys({KeyDown, KeyDown, KeyReturn, KeyBs, KeyUp, KeyUp, KeyReturn, keyForChar('\\'), KeyEsc});
  std::vector<std::string> barTexts;
  onFrame = [&](const HeadlessDisplay& d) {
    for (int r = 6; r < 20; ++r)
      if (d.attribute(r, 17) == (0x41 | AttrUnderline)) barTexts.push_back(d.text(r, 17, 12));
  };
  auto r = run(dir.file("log"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(selectorFailure(r.error()), SelectorFailure::Escaped);
  ASSERT_GE(frames.size(), 6u);
  EXPECT_NE(frame(3).find(dir.file("log/old/*")), std::string::npos);
  EXPECT_NE(frame(4).find(dir.file("log/*")), std::string::npos);
  EXPECT_EQ(barTexts.at(4), "old         ");
  EXPECT_NE(frame(7).find(dir.path() + "/*"), std::string::npos) << frame(7);
  EXPECT_NE(frame(8).find("/*  "), std::string::npos);
  EXPECT_EQ(listRow(frame(8), 0).find(".."), std::string::npos) << "the root has no parent entry";
}

TEST_F(FileSelectorTest, PagesOfFourteen) {
  for (int i = 0; i < 15; ++i) makeFile(dir.file("f" + std::to_string(100 + i)), 1);
  // 16 entries with the parent: two pages. ROLL UP to the second, ROLL UP
  // beeps there, DOWN on its last entry wraps to its first row, ROLL DOWN
  // back, ROLL DOWN beeps on the first page.
  keys.keys({KeyRollUp, KeyRollUp, KeyDown, KeyDown, KeyRollDown, KeyLeft, KeyEsc});
  auto r = run(dir.path());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(display.beepCount(), 2);
  EXPECT_NE(listRow(frame(1), 0).find("f113"), std::string::npos) << frame(1);
  EXPECT_NE(listRow(frame(1), 1).find("f114"), std::string::npos);
  EXPECT_EQ(listRow(frame(1), 2).find("f"), std::string::npos);
  EXPECT_NE(listRow(frame(5), 0).find(".."), std::string::npos);
}

TEST_F(FileSelectorTest, StartsOnThePageOfThePreviousFile) {
  for (int i = 0; i < 40; ++i) makeFile(dir.file("m" + std::to_string(100 + i) + ".log"), 1);
  keys.key(KeyReturn);
  auto r = run(dir.path(), "m130.log");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, dir.file("m130.log"));
}

TEST_F(FileSelectorTest, ManyFilesAreAllListed) {
  // More entries than the MS-DOS list held (1285): every one is listed.
  for (int i = 0; i < 1400; ++i) makeFile(dir.file("n" + std::to_string(10000 + i)), 0);
  keys.keys({KeyDown, KeyRollUp, KeyReturn});
  auto r = run(dir.path(), "n11398");
  ASSERT_TRUE(r.has_value());
  // The parent and 1400 files: the previous file is entry 1399, in the last
  // row of page 100; DOWN wraps to that page's first row, and the last
  // entry stands alone on page 101.
  EXPECT_NE(listRow(frame(0), 13).find("n11398"), std::string::npos) << frame(0);
  EXPECT_EQ(*r, dir.file("n11399"));
}

TEST_F(FileSelectorTest, EmptyDirectoryAndNoMatch) {
  std::filesystem::create_directory(dir.file("empty"));
  keys.keys({KeyDown, KeyReturn, KeyRollUp, KeyEsc});
  auto r = run(dir.file("empty") + "/nothing*");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(shownAnywhere("<< ファイルがありません >>"));
  EXPECT_EQ(display.beepCount(), 2);  // the notice, and ROLL UP with no entries
}

TEST_F(FileSelectorTest, BadDirectoryAsksForAPathUntilOneWorks) {
  makeFile(dir.file("here.log"), 3);
  keys.text("/no/such/place").key(KeyReturn).text(dir.path()).key(KeyReturn).keys({KeyDown, KeyReturn});
  auto r = run("/no/such/dir/*");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, dir.file("here.log"));
  EXPECT_TRUE(shownAnywhere("<< ディレクトリの指定に誤りがあります >>"));
}

// ESC or an empty line at the prompt after a bad directory goes back to the
// last directory that could be read (the current one when none was), instead
// of asking again until a valid path is typed.
TEST_F(FileSelectorTest, AfterABadDirectoryEscGoesBackToTheLastReadableOne) {
  makeFile(dir.file("here.log"), 3);
  const KeyCode L = keyForChar('l');
  struct Case {
    const char* name;
    std::string start;
    std::function<void(ScriptedKeySource&)> script;
  };
  const Case cases[] = {
      {"ESC", dir.path(), [&](ScriptedKeySource& k) { k.key(L).text("/no/such").key(KeyReturn).key(KeyEsc); }},
      {"an empty line", dir.path(),
       [&](ScriptedKeySource& k) { k.key(L).text("/no/such").key(KeyReturn).key(KeyReturn); }},
      {"twice in a row", dir.path(),
       [&](ScriptedKeySource& k) {
         k.key(L).text("/no/such").key(KeyReturn).key(KeyEsc).key(L).text("/no/more").key(KeyReturn).key(KeyEsc);
       }},
      {"a bad start: the current directory", "/no/such/dir/*", [&](ScriptedKeySource& k) { k.key(KeyEsc); }},
  };
  test::ScopedCurrentDir inDir(dir.path());
  ASSERT_TRUE(inDir.entered());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeySource k;
    c.script(k);
    k.keys({KeyDown, KeyReturn});
    setKeySource(&k);
    frames.clear();
    auto r = run(c.start);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, dir.file("here.log"));
    EXPECT_EQ(k.remaining(), 0u);
    EXPECT_TRUE(shownAnywhere("<< ディレクトリの指定に誤りがあります >>"));
  }
}

// On 20 rows the window moves up to end above the function-key row, with
// all 14 list rows.
TEST_F(FileSelectorTest, OnTwentyRowsTheWindowEndsAboveTheKeyRow) {
  setScreenRows(20);
  for (int i = 0; i < 20; ++i) makeFile(dir.file("f" + std::to_string(100 + i)), 1);
  std::vector<std::string> rows;
  onFrame = [&](const HeadlessDisplay& d) {
    if (!rows.empty()) return;
    for (int r = 0; r < 20; ++r) rows.push_back(d.row(r));
  };
  keys.keys({KeyUp, KeyReturn});
  auto r = run(dir.path());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, dir.file("f112"));  // UP from "..": the last row of the page
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_NE(rows[1].find("<< File Selecter >>"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find(dir.path() + "/*"), std::string::npos);
  EXPECT_NE(rows[4].find(".."), std::string::npos);
  EXPECT_NE(rows[17].find("f112"), std::string::npos);
  EXPECT_NE(rows[18].find("[ HELP = ヘルプ画面 ]"), std::string::npos) << rows[18];
  EXPECT_EQ(rows[19], "");
}

TEST_F(FileSelectorTest, PathPromptAndLongNames) {
  std::filesystem::create_directory(dir.file("other"));
  makeFile(dir.file("other/pcvan-capture-1994-03.log"), 5);
  makeFile(dir.file("other/pcvan-capture-1994-04.log"), 5);
  keys.key(keyForChar('l')).text(dir.file("other")).key(KeyReturn).keys({KeyDown, KeyDown, KeyReturn});
  auto r = run(dir.path());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, dir.file("other/pcvan-capture-1994-04.log"));
  EXPECT_NE(frame(-1).find("pcvan-~re-1994-03.log "), std::string::npos) << frame(-1);
  EXPECT_NE(frame(-1).find("pcvan-~re-1994-04.log "), std::string::npos);
}

TEST_F(FileSelectorTest, SortDialogBySizeDescendingKeepsTheParentFirst) {
  makeFile(dir.file("small"), 99999);
  makeFile(dir.file("large"), 123456);
  std::filesystem::create_directory(dir.file("sub"));
  keys.keys({keyForChar('s'), keyForChar('s'), keyForChar('d'), keyForChar('y'), KeyEsc});
  auto r = run(dir.path());
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(shownAnywhere("ソートします [Y]es or [N]o ===> [Y]"));
  const std::string& last = frame(-1);
  EXPECT_NE(listRow(last, 0).find(".."), std::string::npos) << last;
  EXPECT_NE(listRow(last, 1).find("large"), std::string::npos) << last;
  EXPECT_NE(listRow(last, 2).find("sub"), std::string::npos);
  EXPECT_NE(listRow(last, 3).find("small"), std::string::npos);

  // The key chosen stays for the next run: a sorted read uses it ascending.
  ScriptedKeySource again;
  again.key(KeyEsc);
  setKeySource(&again);
  frames.clear();
  auto r2 = run(dir.path(), "", true);
  ASSERT_FALSE(r2.has_value());
  EXPECT_NE(listRow(frame(0), 1).find("small"), std::string::npos) << frame(0);
  EXPECT_NE(listRow(frame(0), 2).find("sub"), std::string::npos);
  EXPECT_NE(listRow(frame(0), 3).find("large"), std::string::npos);
}

TEST_F(FileSelectorTest, SortDialogKeysAndOrderSteps) {
  // Names, extensions, sizes and dates each give a different order.
  makeFile(dir.file("a.mm"), 3, 7);
  makeFile(dir.file("b.zz"), 1, 5);
  makeFile(dir.file("c.aa"), 2, 6);
  const KeyCode S = keyForChar('s');
  struct Case {
    const char* name;
    std::vector<KeyCode> script;
    const char* order;  // first letters of the three files, top down
  };
  const Case cases[] = {
      {"DOWN to the date, UP turns the order", {S, KeyDown, KeyDown, KeyDown, KeyReturn, KeyUp, KeyReturn, keyForChar('y')},
       "acb"},
      {"LEFT wraps from the name to the date", {S, KeyLeft, KeyReturn, KeyReturn, keyForChar('y')}, "bca"},
      {"ESC in the order step keeps the order under the cursor",
       {S, keyForChar('e'), KeyDown, KeyEsc, KeyReturn, KeyReturn, keyForChar('y')}, "bac"},
      {"N at the question goes back, ESC sorts nothing", {S, S, keyForChar('u'), keyForChar('n'), KeyEsc}, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeySource k;
    for (KeyCode key : c.script) k.key(key);
    k.key(KeyEsc);
    setKeySource(&k);
    frames.clear();
    ASSERT_FALSE(run(dir.path()).has_value());
    EXPECT_EQ(k.remaining(), 0u);
    const std::string& last = frame(-1);
    std::string got;
    for (int r = 1; r <= 3; ++r) {
      const std::string row = listRow(last, r);
      for (const char* name : {"a.mm ", "b.zz ", "c.aa "})
        if (row.find(name) != std::string::npos) got += name[0];
    }
    EXPECT_EQ(got, c.order) << last;
  }
  EXPECT_TRUE(shownAnywhere("ソートします [Y]es or [N]o ===> [Y]"));
}

TEST_F(FileSelectorTest, HelpWindowAndNoMemory) {
  makeFile(dir.file("a"), 1);
  keys.keys({KeyHelp, KeySpace, KeyEsc});
  auto r = run(dir.path());
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(shownAnywhere("任意のキーを押して下さい"));
  EXPECT_TRUE(shownAnywhere("ESC       : 中止"));

  textScreen().failNextAllocation();
  auto r2 = run(dir.path());
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(selectorFailure(r2.error()), SelectorFailure::NoMemory);
}

}  // namespace
}  // namespace kiro
