#include "search/message_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/log_message_lines.h"
#include "search/narrowing.h"
#include "search/search_fixture.h"
#include "sort/title_sort.h"

namespace kiro {
namespace {

using test::BoardPost;
using test::GivenLines;
using test::sjis;

// The walker's lines, counting the messages started.
class CountedLines final : public MessageLineSource {
 public:
  explicit CountedLines(LogReader& reader) : lines_(reader) {}
  void start(const TitleRecord& record) override {
    ++started_;
    lines_.start(record);
  }
  bool nextLine(std::string_view& line) override { return lines_.nextLine(line); }
  int started() const { return started_; }

 private:
  LogMessageLines lines_;
  int started_ = 0;
};

// One record whose message is `lines`.
struct OneMessage {
  TitleStore store;
  GivenLines lines;
  explicit OneMessage(std::vector<std::string> text) {
    test::addRecord(store, test::Made{});
    lines.messages[0] = std::move(text);
  }
  bool holds(std::string_view key) {
    MessageSearch search(key);
    return search.contains(lines, store.recordAt(0));
  }
};

TEST(MessageContains, FoldedTextOfTheWholeMessage) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // Shift JIS, with their CR LF
    std::string key;                 // Shift JIS
    bool want;
  };
  const Case cases[] = {
      {"a key in the header line only", {sjis("#1225/1230　ＰＣ９８ 90/05/12\r\n"), sjis("本文\r\n")}, "pc98", true},
      {"a key across a line break", {sjis("通信はＰＣ\r\n"), sjis("－ＶＡＮで\r\n")}, sjis("ｐｃ－ｖａｎ"), true},
      {"hiragana finds half-width katakana", {sjis("ｶﾞｲﾄﾞを読む\r\n")}, sjis("がいど"), true},
      {"a spaced key finds the full-width space", {sjis("PC　VAN\r\n")}, "PC VAN", true},
      {"a key in no line", {sjis("ガイド\r\n")}, sjis("ガイドブック"), false},
      {"the A of 陰 is no match", {sjis("陰陽\r\n")}, "a", false},
      // A lead byte that ends a line stands alone: its neighbour on the
      // next line is no trail byte of it.
      {"a lone lead byte ending a line", {"X\x89", "Ay"}, "XAY", true},
      {"an empty message", {}, "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneMessage m(c.lines);
    EXPECT_EQ(m.holds(c.key), c.want);
  }
}

TEST(MessageContains, EmptyKeyMatchesNothingAndReadsNothing) {
  OneMessage m({"   \r\n"});
  MessageSearch search(sjis(" \t　"));
  EXPECT_TRUE(search.empty());
  EXPECT_FALSE(search.contains(m.lines, m.store.recordAt(0)));
}

// Longer than the fold buffer (128 KB): a key on either side of the place
// where the buffer is searched and emptied, and a key cut in two there.
// Each line folds to 98 bytes; lines 1200 to 1400 span 117 to 137 KB.
TEST(MessageContains, MessagesLongerThanTheBuffer) {
  const std::string filler = std::string(98, 'x') + "\r\n";
  OneMessage m(std::vector<std::string>(1410, filler));
  std::vector<std::string>& text = m.lines.messages[0];
  for (std::size_t keyLine = 1200; keyLine < 1400; ++keyLine) {
    SCOPED_TRACE(keyLine);
    text[keyLine] = filler.substr(0, 96) + "KE\r\n";
    text[keyLine + 1] = "Y" + filler.substr(1);
    EXPECT_TRUE(m.holds("key"));
    EXPECT_FALSE(m.holds("kez"));
    text[keyLine] = text[keyLine + 1] = filler;
  }
  // One line of 400 KB, the key at its end.
  OneMessage longLine({std::string(400'000, 'x') + "KEY\r\n"});
  EXPECT_TRUE(longLine.holds("key"));
}

// A line of double-byte characters folded in pieces: a character cut by a
// piece stays whole.
TEST(MessageContains, LongLineOfDoubleByteCharacters) {
  const std::string kanji = sjis("亜");
  std::string line;
  for (int i = 0; i < 150'000; ++i) line += kanji;
  line += sjis("ア");
  OneMessage m({line});
  EXPECT_TRUE(m.holds(sjis("亜ア")));
  EXPECT_FALSE(m.holds("a"));  // 83h 41h: an A only as a trail byte
}

// A board of five messages, read through the message walker.
struct Board {
  test::ScannedLog log{test::boardLog({
      BoardPost{"ＰＣ９８", 1, "ＥＭＳの設定", {"ドライバを組み込みます。"}},
      BoardPost{"ＰＣ９８", 2, "RE:1 ページフレーム", {"ページフレームを変えました。"}},
      BoardPost{"ゲーム", 3, "三国志", {"ＥＭＳがあると速い。"}},
      BoardPost{"ＰＣ９８", 4, "RE:1 ぺーじふれーむ", {"同じく。"}},
      BoardPost{"ゲーム", 5, "RE:3 大戦略", {"ぺーじふれーむの件、", "ＥＭＳで解決。"}},
  })};
  TitleStore& store = log.store;
  CountedLines lines{log.reader};
};

TEST(Grep, FirstNextAndPreviousInListOrder) {
  Board b;
  ASSERT_EQ(b.store.recordCount(), 5u);
  MessageSearch search(sjis("ﾍﾟｰｼﾞﾌﾚｰﾑ"));
  EXPECT_EQ(findFirst(b.store, search, b.lines), std::optional<std::uint32_t>(1));
  EXPECT_EQ(findFrom(b.store, search, b.lines, 1, SearchDirection::Forward), std::optional<std::uint32_t>(3));
  EXPECT_EQ(findFrom(b.store, search, b.lines, 3, SearchDirection::Forward), std::optional<std::uint32_t>(4));
  EXPECT_EQ(findFrom(b.store, search, b.lines, 4, SearchDirection::Forward), std::nullopt);
  EXPECT_EQ(findFrom(b.store, search, b.lines, 4, SearchDirection::Backward), std::optional<std::uint32_t>(3));
  EXPECT_EQ(findFrom(b.store, search, b.lines, 1, SearchDirection::Backward), std::nullopt);
  // From the last and the first record there is nothing to read.
  const int started = b.lines.started();
  EXPECT_EQ(findFrom(b.store, search, b.lines, 0, SearchDirection::Backward), std::nullopt);
  EXPECT_EQ(b.lines.started(), started);

  MessageSearch nothing("");
  EXPECT_EQ(findFirst(b.store, nothing, b.lines), std::nullopt);
  EXPECT_EQ(findFrom(b.store, nothing, b.lines, 0, SearchDirection::Forward), std::nullopt);
}

// Sorted by board in descending order and narrowed to one board, the hits
// follow the order on the screen, and only the narrowed records are read.
TEST(Grep, AfterSortingAndNarrowing) {
  test::TempDir work;
  setSortWorkDirectory(work.path());
  Board b;
  ASSERT_TRUE(sortRecords(b.store, b.store.recordCount(), titleSortKey(4, SortDirection::Descending)).has_value());
  // Titles by their bytes, descending: 三国志, ＥＭＳ.., RE:3 .., RE:1 ペ.., RE:1 ぺ..
  ASSERT_EQ(test::listSerials(b.store), (std::vector<std::uint32_t>{2, 0, 4, 1, 3}));
  MessageSearch search(sjis("ページ"));  // in serials 1, 3 and 4
  EXPECT_EQ(findFirst(b.store, search, b.lines), std::optional<std::uint32_t>(2));
  EXPECT_EQ(findFrom(b.store, search, b.lines, 2, SearchDirection::Forward), std::optional<std::uint32_t>(3));
  EXPECT_EQ(findFrom(b.store, search, b.lines, 3, SearchDirection::Forward), std::optional<std::uint32_t>(4));
  EXPECT_EQ(findFrom(b.store, search, b.lines, 2, SearchDirection::Backward), std::nullopt);

  ASSERT_TRUE(narrowList(b.store, NarrowKey::Board, 0).has_value());  // ゲーム: serials 2 and 4, in log order
  ASSERT_EQ(test::listSerials(b.store), (std::vector<std::uint32_t>{2, 4}));
  EXPECT_EQ(findFirst(b.store, search, b.lines), std::optional<std::uint32_t>(1));
  EXPECT_EQ(findFrom(b.store, search, b.lines, 1, SearchDirection::Backward), std::nullopt);
  EXPECT_EQ(findFrom(b.store, search, b.lines, 1, SearchDirection::Forward), std::nullopt);
  setSortWorkDirectory("");
}

// What the viewer shows of a message is searched, the service's paging
// lines are not: a word cut by a page break is found, the page prompt is
// not; the prompt that ends a message belongs to none.
TEST(Grep, TheTextAsTheViewerShowsIt) {
  test::ScannedLog log(test::boardLog({
      BoardPost{"ＰＣ９８", 1, "長文", {"ページフ", "<page>", "レームの設定", "最後の行"}},
      BoardPost{"ＰＣ９８", 2, "短文", {"一行"}},
  }));
  ASSERT_EQ(log.store.recordCount(), 2u);
  LogMessageLines lines(log.reader);
  struct Case {
    const char* key;
    bool inFirst, inSecond;
  };
  const Case cases[] = {
      {"ページフレーム", true, false},  // across the page break
      {"最後の行", true, false},        // on the second screen
      {"KTA20311", true, true},         // the title line under the header
      {"次頁", false, false},           // the page prompt
      {"(1/2)", false, false},          // the page counter
      {"番号またはコマンド", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    MessageSearch search(sjis(c.key));
    EXPECT_EQ(search.contains(lines, log.store.recordAt(0)), c.inFirst);
    EXPECT_EQ(search.contains(lines, log.store.recordAt(1)), c.inSecond);
  }
}

}  // namespace
}  // namespace kiro
