#include "logindex/message_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using From = MessageLines::From;
using test::sjis;

// A log from lines written "<code> <text>": the text in UTF-8 (a CR LF is
// added; the text "<1A>" is a lone 0x1A byte without one), the code the
// role the walk must give the line: '-' not handed out, H Header, L Lead,
// T Title, x Text, j Text that joins the line before, C PageCounter, K the
// last page's PageCounter, R AfterCounter, P PagePrompt, A Answer, E End,
// N NextHeader, Z EndMark. The walk starts at the first line with a code
// other than '-'. With lfAlone every line ends in LF alone instead.
struct Built {
  std::string bytes;
  std::uint32_t start = 0;
  std::vector<std::uint32_t> offsets;  // of the walked lines
  std::vector<char> codes;
  std::vector<std::string> texts;
};

Built build(const std::vector<std::string>& lines, bool lfAlone = false) {
  Built b;
  bool started = false;
  for (const std::string& l : lines) {
    const char code = l[0];
    std::string text = l.size() > 2 ? l.substr(2) : "";
    std::string bytes = text == "<1A>" ? std::string("\x1A") : sjis(text) + (lfAlone ? "\n" : "\r\n");
    if (code != '-') {
      if (!started) b.start = static_cast<std::uint32_t>(b.bytes.size());
      started = true;
      b.offsets.push_back(static_cast<std::uint32_t>(b.bytes.size()));
      b.codes.push_back(code);
      b.texts.push_back(bytes);
    }
    b.bytes += bytes;
  }
  return b;
}

char codeOf(const MessageLine& l) {
  switch (l.role) {
    case LineRole::Header:
      return 'H';
    case LineRole::Lead:
      return 'L';
    case LineRole::Title:
      return 'T';
    case LineRole::Text:
      return l.joinsPrevious ? 'j' : 'x';
    case LineRole::PageCounter:
      return l.lastPage ? 'K' : 'C';
    case LineRole::AfterCounter:
      return 'R';
    case LineRole::PagePrompt:
      return 'P';
    case LineRole::Answer:
      return 'A';
    case LineRole::End:
      return 'E';
    case LineRole::NextHeader:
      return 'N';
    case LineRole::EndMark:
      return 'Z';
  }
  return '?';
}

class OpenLog {
 public:
  explicit OpenLog(const std::string& bytes) {
    fd_ = ::open(dir_.write("log", bytes).c_str(), O_RDONLY);
    EXPECT_TRUE(reader.openReadBuffer(fd_));
  }
  ~OpenLog() {
    reader.closeReadBuffer();
    ::close(fd_);
  }
  LogReader reader;

 private:
  test::TempDir dir_;
  int fd_ = -1;
};

// Walks and compares every line's role, offset and bytes, then the end.
void expectWalk(const Built& b, LineKind kind, From from, WalkEnd end, WalkBounds bounds = {}) {
  OpenLog log(b.bytes);
  MessageLines walk(log.reader, kind, b.start, from, bounds);
  MessageLine l;
  std::size_t i = 0;
  std::string got, want(b.codes.begin(), b.codes.end());
  while (walk.next(l)) {
    got += codeOf(l);
    if (i < b.offsets.size()) {
      EXPECT_EQ(l.offset, b.offsets[i]) << "line " << i;
      EXPECT_EQ(std::string(l.line.view()), b.texts[i]) << "line " << i;
    }
    ++i;
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(walk.end(), end);
  EXPECT_FALSE(walk.next(l));  // stays stopped
}

struct Shape {
  const char* name;
  LineKind kind;
  From from;
  std::vector<std::string> lines;
  WalkEnd end;
};

TEST(MessageLines, GivesEachLineOfEveryShapeItsRole) {
  using K = LineKind;
  const WalkEnd ended = WalkEnd::Ended;
  const std::vector<Shape> shapes = {
      {"board message, one screen",
       K::BoardMessage,
       From::FirstLine,
       {"- コマンド=B PC98", "H #5/900　ＰＣ９８ 90/01/02", "T ★タイトル：ABC12345   90/01/02 21:00  たろう", "T 題名",
        "x ", "x 本文", "E 番号またはコマンド(N:次 Q:終了)=N", "- #6/900　ＰＣ９８ 90/01/02"},
       ended},
      {"three screens with one-digit counts",
       K::BoardMessage,
       From::Header,
       {"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x 一頁", "C ( 1/  3)", "R ――――――――",
        "P コマンド(N:次頁 Q:中断)=", "A N", "x 二頁", "C ( 2/  3)", "R ――――――――", "P コマンド(N:次頁 Q:中断)=", "A N",
        "x 三頁", "K ( 3/  3)", "R ――――――――", "E 番号またはコマンド(N:次 Q:終了)=N", "- 後"},
       ended},
      {"two-digit counts: page 2 of 12 is not the last",
       K::BoardMessage,
       From::FirstLine,
       {"H #6/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "C   2/ 12", "R （続く）",
        "P 番号またはコマンド(リターン:次頁)=", "A ", "x 三頁目", "K  12/ 12", "R （終わり）",
        "E 番号またはコマンド(N:次 Q:終了)=Q"},
       ended},
      {"counter-shaped text in the middle and right before the prompt stays text",
       K::BoardMessage,
       From::FirstLine,
       {"H #7/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x 本文", "x   1/  3 of the way", "x 次の行",
        "x さらに", "x ( 1/  3)", "E 番号またはコマンド=N", "- 残る"},
       ended},
      // A deleted message whose last sentence had '/' at byte 3 and a digit
      // at byte 2 took the prompt and the line after it with it.
      {"a date after a two-byte character as the second line before the prompt",
       K::BoardMessage,
       From::FirstLine,
       {"H #7/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x 日3/14の予定", "x 以上", "E 番号またはコマンド=N",
        "- 残る"},
       ended},
      {"counter-shaped second line before a header",
       K::BoardMessage,
       From::FirstLine,
       {"H #8/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x   1/  2", "x 以上", "N #9/900　ＰＣ９８"},
       ended},
      {"counter-shaped line at the end of the log",
       K::BoardMessage,
       From::FirstLine,
       {"H #8/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x ( 1/  2)", "x 以上"},
       WalkEnd::EndOfLog},
      {"a header where the answer should stand ends the message",
       K::BoardMessage,
       From::FirstLine,
       {"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x 一頁", "C ( 1/  3)", "R ――――",
        "P コマンド(N:次頁 Q:中断)=", "N #6/900　ＰＣ９８", "- ★タイトル：ABC12345"},
       ended},
      {"a service prompt where the answer should stand ends the message",
       K::BoardMessage,
       From::FirstLine,
       {"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "C ( 1/  3)", "R ――――",
        "P コマンド(N:次頁 Q:中断)=", "E コマンド=OFF", "- NO CARRIER"},
       ended},
      {"an abandoned header inside a message ends it",
       K::BoardMessage,
       From::FirstLine,
       {"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x 本文", "N #6/900　ＰＣ９８ 見出しだけ",
        "- 見出しの次"},
       ended},
      {"a header inside the title lines ends the message",
       K::BoardMessage,
       From::FirstLine,
       {"H #5/900　ＰＣ９８", "N #6/900　ＰＣ９８", "- ★タイトル：ABC12345"},
       ended},
      {"a line of 10,000 bytes is one text line",
       K::BoardMessage,
       From::FirstLine,
       {"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x " + std::string(10000, 'w'), "E コマンド=Q"},
       ended},
      {"a lone 0x1A ends the message",
       K::BoardMessage,
       From::FirstLine,
       {"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x 本文", "Z <1A>", "- 後ろの行"},
       ended},
      {"library file: three title lines",
       K::LibraryFile,
       From::FirstLine,
       {"H #3/120  ＰＣ９８ 90/01/02", "T タイトル　：高速ファイラ", "T 登録者：ABC12345  たろう",
        "T 登録日：90/01/02  サイズ：1000 バイト", "x ", "x 説明", "E 番号またはコマンド(R:読む N:次 Q:終了)=Q"},
       ended},
      {"mail: five title lines",
       K::Mail,
       From::FirstLine,
       {"H #00012345         (1/1)", "T 発信日時　　　　：90/01/02 21:00", "T 発信者：ABC12345  　　たろう",
        "T 受信者：YUK00512", "T 同報　：なし", "T 件名　：やあ", "x 本文", "E コマンド(R:返信 Q:終了)=Q"},
       ended},
      {"product news",
       K::ProductNews,
       From::FirstLine,
       {"- 番号またはコマンド=2", "H #1201 　新型ノート", "x ", "x 発表", "E 番号またはコマンド=Q"},
       ended},
      {"a library entry ends at the next entry",
       K::LibraryEntry,
       From::FirstLine,
       {"- ライブラリィ", "H #1 ユーティリティ", "N #2 ゲーム", "- #3 音楽"},
       ended},
      {"outside a library list a number line is text",
       K::BoardMessage,
       From::FirstLine,
       {"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x #2 ゲーム", "E コマンド=Q"},
       ended},
      {"a library list inside a message: its entries are headers",
       K::BoardMessage,
       From::FirstLine,
       {"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x ライブラリィ", "N #2 ゲーム"},
       ended},
      {"OSL page from its header, over two pages",
       K::OslList,
       From::Header,
       {"- コマンド=OSL",
        "H ＯＳＬ",
        "L オンライン・ソフトウェア・ライブラリ（ＯＳＬ）",
        "L ",
        "L 番号またはコマンドを入力して下さい",
        "L 1",
        "L ",
        "L 【ゲーム】　全 10 件",
        "L 　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス",
        "L ",
        "x  001. GAME01.LZH",
        "x ",
        "x  002. GAME02.LZH",
        "P 番号またはコマンドを入力して下さい",
        "A N",
        "A ",
        "x  003. GAME03.LZH",
        "P 番号またはコマンドを入力して下さい",
        "x  004. GAME04.LZH",
        "P 番号またはコマンドを入力して下さい",
        "A Q",
        "E コマンド=OFF"},
       ended},
      {"OSL page from its first line, ended by other text",
       K::OslList,
       From::FirstLine,
       {"x 0001. first", "P 番号またはコマンド (N,Q)", "A Q", "E ordinary text"},
       ended},
      {"OSL page ended by a header", K::OslList, From::FirstLine, {"x 0001. first", "N ＯＳＬ", "- 次の頁"}, ended},
      {"notice from its header",
       K::Notice,
       From::Header,
       {"H ＊プロファイルを修正しますか（Y/N）=N", "L ", "P リターンキーを押して下さい", "A ", "x ★★　お知らせ　★★",
        "x 前半", "P リターンキーを押して下さい", "A ", "j 後半", "x ", "E お知らせを表示しますか（Y/N）=N",
        "- コマンド=OFF"},
       ended},
      {"notice from its first line, without its closing question",
       K::Notice,
       From::FirstLine,
       {"- *ﾌﾟﾛﾌｧｲﾙ ｦ ｼｭｳｾｲ ｼﾏｽｶ (Y/N)=N", "x ★★　お知らせ　★★", "x 定期保守", "E コマンド=B PC98"},
       ended},
      {"the page prompt's line in a notice's lead is never its first line",
       K::Notice,
       From::Header,
       {"H ＊プロファイルを修正しますか", "P リターンキーを押して下さい", "A 見えない行", "x 最初の行",
        "N #1/2　ＰＣ９８"},
       ended},
  };
  // A log converted to LF alone reads as its CR LF original.
  for (bool lfAlone : {false, true}) {
    for (const Shape& s : shapes) {
      SCOPED_TRACE(std::string(s.name) + (lfAlone ? ", LF alone" : ""));
      expectWalk(build(s.lines, lfAlone), s.kind, s.from, s.end);
    }
  }
}

// The rewrite walks with the next record's header offset and the scanned
// size: a line at the offset ends the walk whatever it looks like (a
// library entry walked from a board message, whose state is off), and
// nothing at or past the size is read.
TEST(MessageLines, StopsAtTheNextRecordAndAtTheLimit) {
  const Built b = build({"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x 本文", "N #2 ゲーム", "- 後"});
  expectWalk(b, LineKind::BoardMessage, From::Header, WalkEnd::Ended, {b.offsets[4], ~std::uint64_t{0}});

  const Built c = build({"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名", "x 本文", "- 書きかけ"});
  const std::uint64_t halfWritten = c.bytes.size() - 3;
  expectWalk(c, LineKind::BoardMessage, From::Header, WalkEnd::Limit, {0xFFFFFFFFu, halfWritten});
}

// Each walk starts with the state the scan had at its record, whatever the
// walks before it read: no state is shared between walks.
TEST(MessageLines, EachWalkStartsWithTheScansLibraryState) {
  const Built b = build({"- ライブラリィ", "H #1 ユーティリティ", "- #2 ゲーム", "- 番号またはコマンド=1",
                         "- #5/900　ＰＣ９８", "- ★タイトル：ABC12345", "- 題名", "- #7 本文の番号", "- コマンド=Q"});
  OpenLog log(b.bytes);
  auto roles = [&](LineKind kind, std::uint32_t at) {
    MessageLines walk(log.reader, kind, at, From::FirstLine);
    MessageLine l;
    std::string got;
    while (walk.next(l)) got += codeOf(l);
    return got;
  };
  const std::uint32_t entry = b.start;
  const std::uint32_t board = static_cast<std::uint32_t>(b.bytes.find("#5/"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(roles(LineKind::LibraryEntry, entry), "HN");
    EXPECT_EQ(roles(LineKind::BoardMessage, board), "HTTxE");
  }
}

// Lines held back to look for a prompt are copies: they stay right when
// the reader moves on into its next chunk.
TEST(MessageLines, LinesHeldAcrossAChunkEndKeepTheirBytes) {
  std::string filler;
  while (filler.size() < LogReader::chunkSize - 200) filler += sjis("つなぎの行です。つなぎの行です。") + "\r\n";
  std::vector<std::string> lines = {"H #5/900　ＰＣ９８", "T ★タイトル：ABC12345", "T 題名"};
  Built head = build(lines);
  std::string pad(LogReader::chunkSize - filler.size() - head.bytes.size() - 16, 'p');
  lines.push_back("x " + pad);
  lines.insert(lines.end(), {"C ( 1/  2)", "R ―――――――――――――――――――――", "P コマンド(N:次頁 Q:中断)=", "A N", "x 二頁",
                             "E 番号またはコマンド=Q"});
  Built b = build(lines);
  b.bytes = filler + b.bytes;
  b.start += static_cast<std::uint32_t>(filler.size());
  for (std::uint32_t& o : b.offsets) o += static_cast<std::uint32_t>(filler.size());
  ASSERT_LT(b.offsets[5], LogReader::chunkSize);  // the line under the counter runs into the next chunk
  ASSERT_GT(b.offsets[6], LogReader::chunkSize);
  expectWalk(b, LineKind::BoardMessage, From::FirstLine, WalkEnd::Ended);
}

}  // namespace
}  // namespace kiro
