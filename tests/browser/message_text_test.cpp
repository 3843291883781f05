/*
 * Checks how the text of one log record is laid out as display lines: screens joined, prompts and
 * answers dropped, long lines wrapped and an end line added. Each test writes its log through a
 * LogFixture, opens it, then calls readMessage, which leaves its result in the shared
 * messageText() and headerLine(). A second readMessage replaces that result, so expectations
 * belong between the calls. The later tests also walk a record with MessageLines and count the
 * reader's fills.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/message_text.h"
#include "logindex/message_lines.h"
#include "browser_fixture.h"

namespace kiro::test {
namespace {

std::vector<std::string> shownLines() {
  std::vector<std::string> out;
  const MessageText& t = messageText();
  for (std::uint32_t i = 0; i < t.lineCount; ++i) out.push_back(utf8(t.line(i)));
  return out;
}

TEST(MessageText, JoinsTheScreensOfALongMessageWithoutCountersPromptsOrAnswers) {
  LogFixture log;
  const std::uint32_t i = threeScreenMessage(log);
  log.board(8, "next", {"not shown"});
  log.open();

  readMessage(log.reader, log.store.recordAt(i));
  EXPECT_EQ(utf8(headerLine()), "#7/99　BOARD");
  EXPECT_EQ(shownLines(), (std::vector<std::string>{"★タイトル  PCS10007   96/01/15", "long one", "page one text",
                                                    "page two text", "page three text", endOfMessageLine}));
}

TEST(MessageText, ALineThatOnlyLooksLikeACounterEndsTheText) {
  LogFixture log;
  // The slash in abc/def does not make the line a counter: it stays in the text, and so does the
  // line after it. The text ends at the next message.
  const std::uint32_t i = log.board(1, "t", {"abc/def", "last"});
  log.board(2, "u", {"after"});
  log.open();
  readMessage(log.reader, log.store.recordAt(i));
  EXPECT_EQ(shownLines(),
            (std::vector<std::string>{"★タイトル  PCS10001   96/01/15", "t", "abc/def", "last", endOfMessageLine}));
}

TEST(MessageText, WrapsLongLinesAt77BytesKeepingADoubleByteCharacterWhole) {
  struct Case {
    const char* name;
    std::string line;  // UTF-8
    std::vector<std::size_t> pieceBytes;
  };
  // Lengths count Shift-JIS bytes, where あ takes two. A line of 79 bytes is left alone, but one of
  // 80 is cut at 77, giving 77 + 3. After 76 letters あ fills bytes 77 and 78, so the piece grows
  // to 78 bytes rather than split it; after 75 letters it fills 76 and 77, and the piece ends at
  // 77.
  const std::vector<Case> cases = {
      {"79 bytes stay one line", std::string(79, 'a'), {79}},
      {"80 bytes wrap", std::string(80, 'a'), {77, 3}},
      {"200 half-width characters", std::string(200, 'a'), {77, 77, 46}},
      {"a double-byte character at byte 77", std::string(76, 'a') + "あ" + std::string(10, 'b'), {78, 10}},
      {"a double-byte character at byte 76", std::string(75, 'a') + "あ" + std::string(10, 'b'), {77, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogFixture log;
    const std::uint32_t i = log.board(1, "t", {c.line});
    log.open();
    readMessage(log.reader, log.store.recordAt(i));
    const MessageText& t = messageText();
    // Two title lines, the pieces and the end line. A wrong count has to stop the test here,
    // because the loop below reads a line for each expected piece.
    ASSERT_EQ(t.lineCount, 2 + c.pieceBytes.size() + 1);
    std::string joined;
    for (std::size_t p = 0; p < c.pieceBytes.size(); ++p) {
      EXPECT_EQ(std::strlen(t.line(2 + static_cast<std::uint32_t>(p))), c.pieceBytes[p]);
      joined += t.line(2 + static_cast<std::uint32_t>(p));
    }
    EXPECT_EQ(joined, sjis(c.line));
  }
}

TEST(MessageText, ANoticeSplitByPagePromptsReadsAsOneNotice) {
  LogFixture log;
  log.line("＊プロファイルを修正しますか");
  const std::uint32_t i = log.record(LineKind::Notice, "お知らせ");
  log.line("first notice line");
  log.line("part one ");
  // The prompt and the blank line after it vanish, and the text on both sides becomes one line:
  // "part one " keeps its trailing blank and yields "part one continued".
  log.line("リターンキーを押して下さい");
  log.line("");
  log.line("continued");
  log.line("second line");
  log.line("お知らせを表示しますか (Y/N)");
  log.line("not shown");
  log.open();

  readMessage(log.reader, log.store.recordAt(i));
  EXPECT_STREQ(headerLine(), "");
  EXPECT_EQ(shownLines(),
            (std::vector<std::string>{"first notice line", "part one continued", "second line", endOfMessageLine}));
}

TEST(MessageText, AnOslListGoesOnAcrossItsPagePromptsAndStopsAtOtherText) {
  LogFixture log;
  log.line("ＯＳＬ");
  const std::uint32_t i = log.record(LineKind::OslList, "ＯＳＬ一覧      new");
  log.line("0001. first");
  log.line("");
  // The 106 bytes of this entry come back as one line; the wrapping applied to board messages does
  // not apply here.
  log.line("0002. " + std::string(100, 'w'));
  log.line("番号またはコマンド (N,Q)");
  log.line("N");
  log.line("0003. third");
  log.line("番号またはコマンド (N,Q)");
  log.line("Q");
  log.line("ordinary text");
  log.open();

  readMessage(log.reader, log.store.recordAt(i));
  EXPECT_EQ(shownLines(), (std::vector<std::string>{"0001. first", "", "0002. " + std::string(100, 'w'), "0003. third",
                                                    endOfMessageLine}));
}

TEST(MessageText, AHeaderEndsAnOslList) {
  LogFixture log;
  log.line("ＯＳＬ");
  const std::uint32_t i = log.record(LineKind::OslList, "ＯＳＬ一覧");
  log.line("0001. first");
  log.board(3, "t", {"x"});
  log.open();
  readMessage(log.reader, log.store.recordAt(i));
  EXPECT_EQ(shownLines(), (std::vector<std::string>{"0001. first", endOfMessageLine}));
}

TEST(MessageText, ANoticeWithoutItsClosingQuestionEndsAtTheNextPrompt) {
  LogFixture log;
  log.line("＊プロファイルを修正しますか（Y/N）=N");
  const std::uint32_t i = log.record(LineKind::Notice, "お知らせ");
  log.line("notice");
  // The closing question never comes; the command prompt ends the notice instead, before the board
  // message is reached.
  log.line("コマンド=B PC98");
  log.board(1, "t", {"x"});
  log.open();
  readMessage(log.reader, log.store.recordAt(i));
  EXPECT_EQ(shownLines(), (std::vector<std::string>{"notice", endOfMessageLine}));
}

TEST(MessageText, AnOslListEndsAtAServicePrompt) {
  LogFixture log;
  log.line("ＯＳＬ");
  const std::uint32_t i = log.record(LineKind::OslList, "ＯＳＬ一覧");
  log.line("0001. first");
  // Unlike the list's own page prompt, a service prompt ends the list, so "after" is not taken as
  // an entry.
  log.line("コマンド=OFF");
  log.line("after");
  log.open();
  readMessage(log.reader, log.store.recordAt(i));
  EXPECT_EQ(shownLines(), (std::vector<std::string>{"0001. first", endOfMessageLine}));
}

// The entries of a library list are headers only while the classifier's
// library-list state is on; a message must end where the scan ended it,
// whatever was read before it.
TEST(MessageText, LibraryEntriesEndWhereTheScanEndedThemWhateverWasReadBefore) {
  LogFixture log;
  log.line("ライブラリィ");
  const std::uint32_t first = log.record(LineKind::LibraryEntry, "ライブラリ    1 first");
  log.line("#1 first");
  log.line("#2 second");
  // Shaped like a library entry but inside a board message, where it has to stay text.
  const std::uint32_t board = log.board(3, "t", {"#5 text that looks like an entry"});
  log.open();

  readMessage(log.reader, log.store.recordAt(board));  // before any library entry was read
  readMessage(log.reader, log.store.recordAt(first));
  // The entry has no body: its header is #1, and #2 right after it already starts the next entry,
  // so the end line stands alone.
  EXPECT_EQ(shownLines(), (std::vector<std::string>{endOfMessageLine}));

  readMessage(log.reader, log.store.recordAt(first));  // right after a library entry was read
  readMessage(log.reader, log.store.recordAt(board));
  EXPECT_EQ(shownLines(), (std::vector<std::string>{"★タイトル  PCS10003   96/01/15", "t",
                                                    "#5 text that looks like an entry", endOfMessageLine}));
}

// On the host the text has no fixed limit: a message of 1,500 lines shows
// every one of them before its end line.
TEST(MessageText, AMessageOfAnyLengthIsHeldWhole) {
  LogFixture log;
  std::vector<std::string> body;
  // The longest line has 69 bytes, under the wrapping limit, so each body line gives exactly one
  // display line.
  for (int i = 0; i < 1500; ++i) body.push_back("line " + std::to_string(i) + std::string(60, 'x'));
  const std::uint32_t i = log.board(1, "big", body);
  log.open();
  readMessage(log.reader, log.store.recordAt(i));

  const MessageText& t = messageText();
  ASSERT_EQ(t.lineCount, 2 + 1500 + 1u);
  EXPECT_EQ(utf8(t.line(2 + 1499)), body.back());
  EXPECT_STREQ(t.line(t.lineCount - 1), endOfMessageLine);
  EXPECT_EQ(t.bytes[t.usedBytes - 1], 0x1A);
  EXPECT_EQ(t.usedBytes, t.bytes.size());
}

TEST(MessageText, TheEndOfTheFileEndsTheText) {
  LogFixture log;
  const std::uint32_t i = log.board(1, "t", {"only"}, false);
  // Appended raw, so the log's last line has no line end; the end of the file must close it, and
  // the end line must still follow.
  log.bytes += "no line end";
  log.open();
  readMessage(log.reader, log.store.recordAt(i));
  EXPECT_EQ(shownLines(),
            (std::vector<std::string>{"★タイトル  PCS10001   96/01/15", "t", "only", "no line end", endOfMessageLine}));
}

}  // namespace
}  // namespace kiro::test

namespace kiro::test {
namespace {

// The lines as a list: the same lines as the viewer shows, a long message
// whole.
TEST(MessageText, DisplayLinesWithoutALimit) {
  LogFixture log;
  std::vector<std::string> body;
  // These lines have 86 to 88 bytes, so each wraps once, into 77 bytes and a rest of 9 to 11.
  for (int k = 0; k < 600; ++k) body.push_back("line " + std::to_string(k) + std::string(80, 'x'));
  const std::uint32_t big = log.board(1, "big", body);
  const std::uint32_t notice = twoPartNotice(log);
  log.open();

  readMessage(log.reader, log.store.recordAt(big));
  const std::uint32_t shown = messageText().lineCount;
  MessageLines walk(log.reader, log.store.recordAt(big));
  const std::vector<std::string> all = displayLinesOf(walk);
  ASSERT_EQ(all.size(), 2 + 2 * body.size() + 1);  // each body line wraps into two pieces
  ASSERT_EQ(shown, all.size());  // the viewer holds the whole message too
  for (std::uint32_t k = 0; k < shown; ++k) EXPECT_EQ(all[k], messageText().line(k));
  EXPECT_EQ(all[all.size() - 3], sjis("line 599" + std::string(69, 'x')));
  EXPECT_EQ(all.back(), endOfMessageLine);

  MessageLines noticeWalk(log.reader, log.store.recordAt(notice));
  EXPECT_EQ(displayLinesOf(noticeWalk), (std::vector<std::string>{"part one continued", endOfMessageLine}));
}

TEST(MessageText, OpeningAMessageReadsItsPartOfTheLogOnce) {
  LogFixture log;
  log.board(1, "first", {"x"});
  while (log.bytes.size() < 3 * 64512) log.line(std::string(60, 'f'));
  const std::uint32_t i = log.board(2, "far", {"y"});
  log.open();
  // Opening the log may fill the reader too, so only the difference made by readMessage is
  // counted.
  const std::uint64_t before = log.reader.fillCount();
  readMessage(log.reader, log.store.recordAt(i));
  EXPECT_EQ(log.reader.fillCount() - before, 1u);
  EXPECT_EQ(utf8(messageText().line(2)), "y");
}

}  // namespace
}  // namespace kiro::test
