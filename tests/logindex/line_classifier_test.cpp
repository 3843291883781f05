/*
 * Tests how one log line is classified by its bytes and how the end of a message is recognised.
 * The tables hold UTF-8 text that is converted to Shift JIS before the call, so lengths and marks
 * count Shift JIS bytes. Library mode lives in a state object passed in by the caller: it decides
 * whether some lines are headers, and a line can change it.
 */
#include "logindex/line_classifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sjis_convert.h"

namespace kiro {
namespace {

using test::sjis;

// kind and mark are compared only for headers; in the other rows they are fillers. For "#12/34"
// followed by a full-width space, mark is 6, the byte offset of that space.
struct Case {
  const char* name;
  std::string line;  // UTF-8, converted
  bool libraryBefore;
  bool header;
  LineKind kind;
  std::uint32_t mark;
  bool libraryAfter;
};

TEST(ClassifyLine, RecognisesHeadersByTheirFixedBytes) {
  using K = LineKind;
  // 氏@ is 8E 81 40, and its last two bytes equal the full-width space 81 40, hence mark 5 after
  // "#1/2" and 8E. Rows that are no header leave the mode alone, except the library list line,
  // which turns it on.
  const std::vector<Case> cases = {
      {"board message", "#12/34　ＰＣ９８\r\n", false, true, K::BoardMessage, 6, false},
      {"library file", "#3/12  ＰＣ９８\r\n", false, true, K::LibraryFile, 5, false},
      {"the first pattern decides", "#3/12  ＰＣ　９８\r\n", false, true, K::LibraryFile, 5, false},
      {"full-width space found byte-wise", "#1/2氏@x\r\n", false, true, K::BoardMessage, 5, false},
      {"pattern after the CR does not count", "#1/2 x\r　\n", false, false, K::BoardMessage, 0, false},
      {"slash near, no pattern, no number", "#12/34 title\r\n", true, false, K::BoardMessage, 0, true},
      {"slash near, no pattern, number entry", "#12 a/b title\r\n", true, true, K::LibraryEntry, 3, true},
      {"mail", "#00000012         xx/yy\r\n", false, true, K::Mail, 0, false},
      {"mail needs eight digits", "#0000001x         xx/yy\r\n", false, false, K::BoardMessage, 0, false},
      {"far slash is never a number entry", "#123 　abc/def\r\n", true, false, K::BoardMessage, 0, true},
      {"product news", "#123 　新製品\r\n", true, true, K::ProductNews, 4, false},
      {"number entry outside a library list", "#123 タイトル\r\n", false, false, K::BoardMessage, 0, false},
      {"library entry", "#123 タイトル\r\n", true, true, K::LibraryEntry, 4, true},
      {"number ended by CR", "#123\r\n", true, false, K::BoardMessage, 0, true},
      {"no digits", "# 123 x\r\n", true, false, K::BoardMessage, 0, true},
      {"shorter than five bytes", "#1 x", true, false, K::BoardMessage, 0, true},
      {"profile prompt, half-width", "*ﾌﾟﾛﾌｧｲﾙ ｦ ｼｭｳｾｲ ｼﾏｽｶ (Y/N)\r\n", true, true, K::Notice, 0, false},
      {"other star line", "*ﾌﾟﾛﾌｧｲﾙ\r\n", true, false, K::BoardMessage, 0, true},
      {"profile prompt, full-width", "＊プロファイルを修正しますか（Ｙ／Ｎ）\r\n", false, true, K::Notice, 0, false},
      {"OSL page", "ＯＳＬ\r\n", true, true, K::OslList, 0, false},
      {"OSL with more text", "ＯＳＬ一覧\r\n", false, false, K::BoardMessage, 0, false},
      {"library list sets the mode", "ライブラリィ\r\n", false, false, K::BoardMessage, 0, true},
      {"library list with more text", "ライブラリィ一覧\r\n", false, false, K::BoardMessage, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClassifierState state{c.libraryBefore};
    std::string line = sjis(c.line);
    LineClass got = classifyLine(line.data(), static_cast<std::uint32_t>(line.size()), state);
    EXPECT_EQ(got.isHeader, c.header);
    if (c.header) {
      EXPECT_EQ(got.kind, c.kind);
      EXPECT_EQ(got.mark, c.mark);
    }
    EXPECT_EQ(state.libraryMode, c.libraryAfter);
  }
}

TEST(ClassifyLine, ReadsNothingPastTheLineLength) {
  // The buffer holds a header, but only its first bytes belong to the line.
  ClassifierState state;
  std::string buf = sjis("#12/34　ＰＣ９８\r\n");
  // Only "#12/3" belongs to the line; the full-width space that would make it a header starts at
  // byte 6.
  EXPECT_FALSE(classifyLine(buf.data(), 5, state));
  std::string osl = sjis("ＯＳＬ\r\n");
  // ＯＳＬ takes six bytes and CR LF two, so a length of 7 drops the LF, and the line no longer
  // counts as an OSL page.
  EXPECT_FALSE(classifyLine(osl.data(), 7, state));
}

TEST(MessageEnd, IsAHeaderOrAPrompt) {
  struct P {
    const char* line;
    bool prompt;
    bool end;
  };
  // In these rows a prompt has > or = right after コマンド or its bracketed part; a blank before >
  // spoils it. A header ends a message without being a prompt.
  const std::vector<P> cases = {
      {"番号またはコマンド>", true, true},
      {"コマンド=", true, true},
      {"コマンド(H,Q)>", true, true},
      {"コマンド >", false, false},
      {"コマンド", false, false},
      {"#12/34　ＰＣ９８\r\n", false, true},
      {"本文の行\r\n", false, false},
  };
  for (const P& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = sjis(c.line);
    auto n = static_cast<std::uint32_t>(line.size());
    EXPECT_EQ(isCommandPrompt(line.data(), n), c.prompt);
    ClassifierState state;
    EXPECT_EQ(isMessageEnd(line.data(), n, state), c.end);
  }
}

}  // namespace
}  // namespace kiro
