#include "print/print_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "support/sjis_convert.h"
#include "support/temp_dir.h"
#include "ui/ui_fixture.h"

namespace kiro::test {
namespace {

constexpr PrinterWaits quick{200, 2000};

PrinterTarget fileAt(const std::string& p) { return {PrinterTarget::Kind::Path, p}; }
PrinterTarget command(const std::string& line) { return {PrinterTarget::Kind::Command, line}; }

// The first cell of each choice of the window's choice rows.
struct ChoiceCells {
  int row;
  std::vector<int> columns;
};
const ChoiceCells printerCells{7, {32, 42}};
const ChoiceCells paperCells{8, {32, 36, 40, 44, 51}};
const ChoiceCells orientationCells{9, {32, 40}};
const ChoiceCells charSizeCells{10, {32, 40}};
const ChoiceCells twoColumnCells{12, {32, 40}};

class PrintWindowTest : public UiTest {
 protected:
  PrintWindowTest() {
    display.onPresent = [this](const HeadlessDisplay& d) {
      snapshots.push_back(snapshot(d));
      if (atPresent) atPresent(d);
    };
  }

  // What the screen showed at one key wait (or before the send).
  struct Snapshot {
    std::vector<std::string> inside;  // each row from column 22 to the frame, UTF-8, trailing blanks cut
    std::vector<std::vector<std::uint8_t>> attrs;
    std::uint8_t attr(int r, int c) const { return attrs[r][c]; }
    // The attribute of the first cell of each choice of a row.
    std::vector<std::uint8_t> marks(const ChoiceCells& cells) const {
      std::vector<std::uint8_t> out;
      for (int c : cells.columns) out.push_back(attrs[cells.row][c]);
      return out;
    }
  };

  static Snapshot snapshot(const HeadlessDisplay& d) {
    Snapshot s;
    for (int r = 0; r < d.rows(); ++r) {
      std::string t = d.text(r, 22, 37);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      s.inside.push_back(std::move(t));
      std::vector<std::uint8_t> a;
      for (int c = 0; c < 80; ++c) a.push_back(d.attribute(r, c));
      s.attrs.push_back(std::move(a));
    }
    return s;
  }

  PrintEnd print(const PrinterTarget& target) { return printMessage(style, config, message, target, quick); }

  // The bytes a job of the record's settings gives for the message.
  std::string expectedJob() const { return buildPrintJob(printSettingsOf(config), message); }

  const std::vector<std::string_view> lines = {"line 0", "line 1", "----- [ End Of Message ] -----"};
  PrintedMessage message{LineKind::BoardMessage, "#1/9 BOARD", "title", lines};
  ConfigRecord config = defaultConfig();
  TempDir dir;
  std::vector<Snapshot> snapshots;
  std::function<void(const HeadlessDisplay&)> atPresent;
};

TEST_F(PrintWindowTest, ShowsTheStoredSettingsAndAsksWhetherToStart) {
  struct Case {
    const char* name;
    bool monochrome;
    std::uint8_t plain, chosen, editing, accent;
  } cases[] = {
      {"colour", false, 0x01, 0x41, 0x45, 0x41},
      {"monochrome: the choice made is underlined", true, 0xE1, 0xE9, 0xE5, 0xE1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style = c.monochrome ? WidgetStyle{0xE1, 0xE1, 0xE1, true, MessageBeeps::Sound} : WidgetStyle{};
    config = defaultConfig();
    config.paperSize = 2;
    config.paperOrientation = 1;
    config.charSize = 1;
    config.twoColumn = 1;
    config.linesPerPage = 50;
    config.leftMarginMm = 5;
    textScreen().putText(7, 0, 0x01, std::string(80, 'x'));  // what the window covers
    snapshots.clear();
    const int beeps = display.beepCount();
    keys.text("n").key(KeyRight).key(KeyEsc);  // No, then ESC/P and leave
    EXPECT_EQ(print(fileAt(dir.file("out.prn"))), PrintEnd::Left);
    ASSERT_EQ(snapshots.size(), 3u);  // the question, the printer row before and after RIGHT

    const Snapshot& asked = snapshots[0];
    const std::vector<std::string> expectedRows = {
        "機    種  PC-PR 系  ESC/P 系",
        "用    紙  A4  B5  B4  10ｲﾝﾁ  15ｲﾝﾁ",
        "用紙方向  縦置き  横置き",
        "文字ｻｲｽﾞ  通  常  縮  小",
        "",
        "段組印刷  しない  す  る",
        "",
        "１Ｐ行数   50 行",
        "左ﾏｰｼﾞﾝ     5 mm   [ MAX = 20 mm ]",
        "",
        "印刷を開始します( Y or N ) --> [Y]",
    };
    for (std::size_t i = 0; i < expectedRows.size(); ++i)
      EXPECT_EQ(asked.inside[7 + i], expectedRows[i]) << "row " << 7 + i;
    EXPECT_EQ(asked.marks(printerCells), (std::vector<std::uint8_t>{c.chosen, c.plain}));
    EXPECT_EQ(asked.marks(paperCells), (std::vector<std::uint8_t>{c.plain, c.plain, c.chosen, c.plain, c.plain}));
    EXPECT_EQ(asked.marks(orientationCells), (std::vector<std::uint8_t>{c.plain, c.chosen}));
    EXPECT_EQ(asked.marks(charSizeCells), (std::vector<std::uint8_t>{c.plain, c.chosen}));
    EXPECT_EQ(asked.marks(twoColumnCells), (std::vector<std::uint8_t>{c.plain, c.chosen}));
    EXPECT_EQ(asked.attr(14, 33), c.accent);
    EXPECT_EQ(asked.attr(15, 34), c.accent);
    EXPECT_EQ(asked.attr(6, 20), style.titleAttr);  // the frame

    // The printer row being edited shows its choice in reverse.
    EXPECT_EQ(snapshots[1].marks(printerCells), (std::vector<std::uint8_t>{c.editing, c.plain}));
    EXPECT_EQ(snapshots[2].marks(printerCells), (std::vector<std::uint8_t>{c.plain, c.editing}));

    EXPECT_EQ(display.beepCount() - beeps, 1);  // the question's
    EXPECT_EQ(config.printerType, 1);           // ESC keeps what was changed
    EXPECT_EQ(rowNow(7), std::string(80, 'x')) << "the window put back what it covered";
    struct stat st;
    EXPECT_NE(::stat(dir.file("out.prn").c_str(), &st), 0) << "nothing was sent";
  }
}

// One walk through every row: 15-inch paper sets landscape and skips the
// orientation row, two columns are offered, UP leaves the lines-per-page
// field for the row above, a margin of 25 is refused and its field opens
// again; the second Yes prints the job of the settings chosen.
TEST_F(PrintWindowTest, EditingFollowsThePapersRulesAndPrintsWhatWasChosen) {
  const std::string out = dir.file("out.prn");
  keys.text("n")
      .keys({KeyRight, KeyDown})                                 // ESC/P
      .keys({KeyRight, KeyRight, KeyRight, KeyRight, KeyRight})  // to 15-inch, and one past it
      .key(KeyReturn)                                            // on to the character size
      .keys({KeyRight, KeyDown})                                 // condensed; two columns fit
      .keys({KeyRight, KeyDown})                                 // two columns
      .text("40")
      .key(KeyUp)      // back to the two-column row, 40 stored
      .key(KeyDown)    // the field again
      .key(KeyReturn)  // 40 as shown
      .text("25\r")    // refused
      .text("7\r")     // accepted: the question again
      .text("y");
  const int beeps = display.beepCount();
  EXPECT_EQ(print(fileAt(out)), PrintEnd::Printed);

  EXPECT_EQ(config.printerType, 1);
  EXPECT_EQ(config.paperSize, 4);
  EXPECT_EQ(config.paperOrientation, 1);
  EXPECT_EQ(config.charSize, 1);
  EXPECT_EQ(config.twoColumn, 1);
  EXPECT_EQ(config.linesPerPage, 40);
  EXPECT_EQ(config.leftMarginMm, 7);
  EXPECT_EQ(TempDir::read(out), expectedJob());
  EXPECT_EQ(display.beepCount() - beeps, 2);  // the two questions

  // Frame i is the wait for key i (the question's first), the last one is
  // shown before the send.
  // After RETURN on 15-inch paper: landscape shown, the size row edited.
  const Snapshot& onSize = snapshots.at(9);
  EXPECT_EQ(onSize.marks(paperCells), (std::vector<std::uint8_t>{0x01, 0x01, 0x01, 0x01, 0x41}));
  EXPECT_EQ(onSize.marks(orientationCells), (std::vector<std::uint8_t>{0x01, 0x41}));
  EXPECT_EQ(onSize.marks(charSizeCells), (std::vector<std::uint8_t>{0x45, 0x01}));
  // On the two-column row after UP from the field: 40 stands.
  const Snapshot& afterUp = snapshots.at(16);
  EXPECT_EQ(afterUp.marks(twoColumnCells), (std::vector<std::uint8_t>{0x01, 0x45}));
  EXPECT_EQ(afterUp.inside[14], "１Ｐ行数   40 行");
  // The refused margin: the field waits for the 7 with 25 still in it.
  EXPECT_EQ(snapshots.at(21).inside[15], "左ﾏｰｼﾞﾝ    25 mm   [ MAX = 20 mm ]");
  // Shown while the job goes out.
  const Snapshot& sending = snapshots.back();
  EXPECT_EQ(sending.inside[19], "          只今、プリント中");
  EXPECT_EQ(sending.attrs[19][32], 0x41 | AttrBlink);
  EXPECT_EQ(sending.inside[15], "左ﾏｰｼﾞﾝ     7 mm   [ MAX = 20 mm ]");
}

TEST_F(PrintWindowTest, EscLeavesFromAnyRowKeepingTheChangesAndPrintsNothing) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;  // after No at the question
    std::string typed;          // then typed
    std::uint8_t printerType, paperSize, linesPerPage;
  } cases[] = {
      {"a choice row", {KeyRight, KeyDown, KeyRight}, "", 1, 1, 96},
      {"the lines-per-page field: what is typed there is not stored",
       {KeyRight, KeyDown, KeyDown, KeyDown, KeyDown},
       "30\x1b",
       1,
       0,
       96},
      {"the margin field after lines per page", {KeyDown, KeyDown, KeyDown, KeyDown}, "5\r12\x1b", 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config = defaultConfig();
    keys.text("n");
    for (KeyCode k : c.keys) keys.key(k);
    if (!c.typed.empty())
      keys.text(c.typed);
    else
      keys.key(KeyEsc);
    EXPECT_EQ(print(fileAt(dir.file("out.prn"))), PrintEnd::Left);
    EXPECT_EQ(config.printerType, c.printerType);
    EXPECT_EQ(config.paperSize, c.paperSize);
    EXPECT_EQ(config.linesPerPage, c.linesPerPage);
    EXPECT_EQ(config.leftMarginMm, 20);
    EXPECT_EQ(keys.remaining(), 0u);
    struct stat st;
    EXPECT_NE(::stat(dir.file("out.prn").c_str(), &st), 0);
  }
}

// A printer that is not ready, or a send that fails, shows the notice and
// keeps the program working: ESC leaves, another key checks again and sends
// the whole job anew.
TEST_F(PrintWindowTest, NotReadyNoticeUntilThePrinterIsThereOrEsc) {
  const std::string counted = dir.file("sent");
  struct Case {
    const char* name;
    PrinterTarget target;
    std::vector<KeyCode> answers;    // at the notices
    std::function<void()> atNotice;  // what changes while the notice stands
    PrintEnd end;
    int notices;
  } cases[] = {
      {"missing, ESC", fileAt(dir.file("none/out.prn")), {KeyEsc}, nullptr, PrintEnd::Left, 1},
      {"missing, then there: a key prints",
       fileAt(dir.file("later/out.prn")),
       {KeySpace},
       [&] { ::mkdir(dir.file("later").c_str(), 0700); },
       PrintEnd::Printed,
       1},
      {"a print command that fails, twice, then ESC",
       command("cat >> '" + counted + "'; exit 1"),
       {KeySpace, KeyEsc},
       nullptr,
       PrintEnd::Left,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshots.clear();
    int notices = 0;
    atPresent = [&](const HeadlessDisplay& d) {
      if (d.text(19, 22, 30) != "プリンタの準備ができていません") return;
      ++notices;
      EXPECT_EQ(d.attribute(19, 22), 0x41);
      if (c.atNotice) c.atNotice();
    };
    keys.text("y");
    for (KeyCode k : c.answers) keys.key(k);
    const int beeps = display.beepCount();
    EXPECT_EQ(print(c.target), c.end);
    atPresent = nullptr;
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(display.beepCount() - beeps, 1 + c.notices);
    EXPECT_EQ(keys.remaining(), 0u);
    EXPECT_EQ(rowNow(19), "") << "the window is closed";
  }
  EXPECT_EQ(TempDir::read(dir.file("later/out.prn")), expectedJob());
  EXPECT_EQ(TempDir::read(counted), expectedJob() + expectedJob());
}

TEST_F(PrintWindowTest, NoWindowNoKeysNothingSent) {
  keys.text("y");
  textScreen().failNextAllocation();
  EXPECT_EQ(print(fileAt(dir.file("out.prn"))), PrintEnd::NoWindow);
  EXPECT_EQ(keys.remaining(), 1u);
  EXPECT_EQ(display.beepCount(), 0);
  struct stat st;
  EXPECT_NE(::stat(dir.file("out.prn").c_str(), &st), 0);
}

// On 20 rows the window moves up two rows so that its notice row and
// bottom frame stay above the function-key row.
TEST_F(PrintWindowTest, MovesUpOnAShortScreen) {
  setScreenRows(20);
  textScreen().putText(19, 0, 0x01, "labels");
  keys.text("y").key(KeyEsc);
  EXPECT_EQ(print(fileAt(dir.file("none/out.prn"))), PrintEnd::Left);
  ASSERT_EQ(snapshots.size(), 2u);  // the question, the notice
  EXPECT_EQ(snapshots[0].inside[5], "機    種  PC-PR 系  ESC/P 系");
  EXPECT_EQ(snapshots[0].inside[15], "印刷を開始します( Y or N ) --> [Y]");
  EXPECT_EQ(snapshots[1].inside[17], "プリンタの準備ができていません");
  EXPECT_EQ(snapshots[1].attr(18, 20), style.titleAttr);  // the bottom frame
  EXPECT_EQ(snapshots[1].inside.size(), 20u);
  EXPECT_EQ(rowNow(19), "labels");
}

}  // namespace
}  // namespace kiro::test
