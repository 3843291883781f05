#include "config/id_book_window.h"

#include <cstring>

#include "form_fixture.h"
#include "logindex/title_record.h"

namespace kiro::test {
namespace {

constexpr std::size_t R = idrec::recordSize;

// The 226 stored bytes of an entry, laid out by hand: the ID at 0, the
// handles at 9 and 40, the memos at 71, 102, 133, 164 and 195.
std::string entry(const std::string& id, const std::string& handle1, const std::string& memo1 = "") {
  std::string b(R, '\0');
  b.replace(0, id.size(), id);
  b.replace(9, handle1.size(), handle1);
  b.replace(71, memo1.size(), memo1);
  return b;
}

TitleRecord messageBy(const char* authorId, LineKind kind = LineKind::BoardMessage) {
  TitleRecord r{};
  r.kind = static_cast<std::uint8_t>(kind);
  std::strncpy(r.authorId, authorId, sizeof r.authorId - 1);
  return r;
}

// A row of the window (columns 17 to 62) holding `text` (ASCII and
// double-width characters) from column 19.
std::string inWindow(const std::string& text) {
  int cells = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    cells += b < 0x80 ? 1 : 2;
    i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  }
  return std::string(17, ' ') + "│ " + text + std::string(43 - cells, ' ') + "│";
}

const std::string question = inWindow("この設定で登録します( Y or N ) --> [Y]");
const std::string hint = inWindow("↑↓ = 項目移動 / F10 = 登録 / ESC = 中止");

class IdBookWindow : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    bookPath = dir.file("KIRO.ID");
  }
  // A book holding record 0 and `entries`, opened.
  void openBook(const std::string& entries = "") {
    dir.write("KIRO.ID", std::string(R, '\0') + entries);
    ASSERT_TRUE(openIdBook());
  }
  std::string book() const { return TempDir::read(bookPath); }
  // Frames that showed the confirm question on the hint row.
  int questionsAsked() const { return framesWith(18, question); }

  std::string bookPath;
  const TitleRecord taro = messageBy("PCS00001  ");
};

TEST_F(IdBookWindow, ANewWriterIsAppendedAndShownTheNextTime) {
  openBook();
  probePoints = {{300, 16 * 24 + 8}};
  // Handle 1, RETURN down to the last memo, which confirms; after "Y" the
  // form is empty on the ID row and ESC closes it without a question.
  keys.text("タロウ");
  for (int i = 0; i < 7; ++i) keys.key(KeyReturn);
  keys.text("y").key(KeyEsc);
  idBookWindow(taro);
  EXPECT_EQ(book(), std::string(R, '\0') + entry("PCS00001", sjis("タロウ")));
  EXPECT_EQ(questionsAsked(), 1);

  ASSERT_FALSE(frames.empty());
  const Frame& first = frames.front();
  EXPECT_EQ(first.rows[6], "                 ╭────────────<< Ｉ  Ｄ  管  理 >>────────────╮");
  EXPECT_EQ(first.rows[8], inWindow("PC-VAN ID : PCS00001"));
  EXPECT_EQ(first.rows[9], inWindow("Handle  1 :"));
  EXPECT_EQ(first.rows[16], inWindow("Memo    5 :"));
  EXPECT_EQ(first.rows[18], hint);
  // The handles and memos are typed with the input method: the key row is
  // blank over a grey strip; on the ID row it shows the End labels.
  EXPECT_EQ(first.rows[24], "");
  EXPECT_EQ(first.probes, std::vector<int>{3});
  const Frame& onIdRow = frames.back();
  EXPECT_EQ(onIdRow.rows[8], inWindow("PC-VAN ID :"));
  EXPECT_EQ(onIdRow.rows[24], std::string(64, ' ') + "End    End");
  // The viewer's screen and its buttons come back.
  EXPECT_EQ(rowNow(8), "");
  EXPECT_EQ(graphics().pixel(300, 16 * 24 + 8), 0);

  frames.clear();
  keys.key(KeyEsc);
  idBookWindow(taro);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().rows[9], inWindow("Handle  1 : タロウ"));
  EXPECT_EQ(questionsAsked(), 0);
}

TEST_F(IdBookWindow, AChangeLeftWithEscIsAskedAboutAndStoredInPlaceOnYes) {
  const std::string stored = entry("PCS00001", "taro") + entry("PCS00002", "jiro");
  openBook(stored);
  // Typed and taken back (CTRL+K leaves bytes behind the NUL): no change,
  // no question.
  keys.text("xy").keys({KeyLeft, KeyLeft}).ctrl('k').key(KeyEsc);
  idBookWindow(taro);
  EXPECT_EQ(questionsAsked(), 0);
  // Memo 1 typed, ESC, "N": nothing written.
  keys.keys({KeyDown, KeyDown}).text("memo").key(KeyEsc).text("n");
  idBookWindow(taro);
  EXPECT_EQ(book(), std::string(R, '\0') + stored);
  EXPECT_EQ(questionsAsked(), 1);
  // The same with "Y": record 1 is overwritten, nothing appended.
  keys.keys({KeyDown, KeyDown}).text("memo").key(KeyEsc).text("y");
  idBookWindow(taro);
  EXPECT_EQ(book(), std::string(R, '\0') + entry("PCS00001", "taro", "memo") + entry("PCS00002", "jiro"));
}

TEST_F(IdBookWindow, AnotherIdTypedOnTheIdRowGoesToItsOwnRecord) {
  openBook(entry("PCS00001", "taro") + entry("PCS00002", "jiro"));
  struct Case {
    const char* name;
    KeyCode leaveIdRow;  // RETURN looks the ID up, DOWN does not
    std::string record2;
    std::string appended;
  } cases[] = {
      // Looked up: jiro's entry is shown and edited.
      {"RETURN", KeyReturn, entry("PCS00002", "jiro!"), ""},
      // Not looked up: the form still holds taro's handle; a new ID is
      // appended and neither member's record is overwritten.
      {"DOWN", KeyDown, entry("PCS00002", "jiro!"), entry("PCS00003", "taro!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* id = c.leaveIdRow == KeyReturn ? "pcs00002" : "pcs00003";
    keys.key(KeyUp).ctrl('y').text(id).key(c.leaveIdRow).text("!").key(KeyF10).text("y").key(KeyEsc);
    idBookWindow(taro);
    EXPECT_EQ(book(), std::string(R, '\0') + entry("PCS00001", "taro") + c.record2 + c.appended);
  }
}

TEST_F(IdBookWindow, AnEmptyIdOrAFailedWriteIsToldAndTheFormKept) {
  const std::string stored = entry("PCS00001", "taro");
  openBook(stored);
  struct Case {
    const char* name;
    FaultPlan plan;
    bool clearId;
    const char* notice;
  } cases[] = {
      {"empty ID", FaultPlan{}, true, "ＩＤが空のため保存しません"},
      {"disk full", FaultPlan{}.failNth(FaultOp::Write, 1, ENOSPC), false, "KIRO.ID に保存できませんでした"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    if (c.clearId) keys.key(KeyUp).ctrl('y').key(KeyDown);
    // After the notice the form is on the ID row as it was: ESC asks again
    // and "N" drops it.
    keys.text("2").key(KeyF10).text("y").key(KeyReturn).key(KeyEsc).text("n");
    {
      ScopedFaultPlan guard(c.plan);
      idBookWindow(taro);
    }
    EXPECT_EQ(book(), std::string(R, '\0') + stored);
    EXPECT_NE(frameHolding(11, c.notice), nullptr);
    EXPECT_NE(frameHolding(9, "Handle  1 : taro2"), nullptr);
    EXPECT_EQ(questionsAsked(), 2);
  }
}

TEST_F(IdBookWindow, OnTwentyRowsTheWindowEndsAboveTheKeyRow) {
  openBook();
  setScreenRows(20);
  keys.key(KeyEsc).text("n");
  idBookWindow(taro);
  ASSERT_FALSE(frames.empty());
  const Frame& f = frames.front();
  EXPECT_NE(f.rows[5].find("<< Ｉ  Ｄ  管  理 >>"), std::string::npos);
  EXPECT_EQ(f.rows[7], inWindow("PC-VAN ID : PCS00001"));
  EXPECT_EQ(f.rows[17], hint);
  EXPECT_EQ(f.rows[18].substr(0, 20), std::string(17, ' ') + "╰");
  EXPECT_NE(frameWith(17, question), nullptr);
}

TEST_F(IdBookWindow, OnlyMessagesWithAWriterOpenIt) {
  openBook();
  textScreen().putText(8, 0, 0xE1, "viewer");
  for (LineKind kind : {LineKind::Notice, LineKind::OslList, LineKind::LibraryEntry, LineKind::ProductNews}) {
    idBookWindow(messageBy("PCS00001  ", kind));
    EXPECT_EQ(keys.consumed(), 0u);
  }
  EXPECT_EQ(rowNow(8), "viewer");
  // A mail's writer, up to the first blank.
  keys.key(KeyEsc).text("n");
  idBookWindow(messageBy("PCS77 x", LineKind::Mail));
  EXPECT_EQ(frames.front().rows[8], "viewer" + inWindow("PC-VAN ID : PCS77").substr(6));
}

}  // namespace
}  // namespace kiro::test
