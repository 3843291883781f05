#include "session/log_rewrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "platform/dos/fault_plan.h"
#include "platform/input/key_code.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"
#include "session/log_rewrite_fixture.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::RecordingUi;
using test::ScannedFile;
using test::TempDir;
using namespace std::string_literals;

// A fixture log: one text per line, UTF-8 (turned into Shift JIS), each
// with a CR LF added. The first character says what the rewrite must do
// with the line: ' ' keep it, '-' drop it; '=' keeps it without adding CR LF
// (raw bytes such as a lone 0x1A and what follows it).
struct Fixture {
  std::string log;
  std::string kept;
};

Fixture build(const std::vector<std::string>& lines) {
  Fixture f;
  for (const std::string& l : lines) {
    std::string body = test::sjis(std::string_view(l).substr(1));
    if (l[0] != '=') body += "\r\n";
    f.log += body;
    if (l[0] != '-') f.kept += body;
  }
  return f;
}

struct DropCase {
  const char* name;
  std::vector<std::uint32_t> deleted;  // serials of the records to delete
  std::vector<std::string> lines;
};

// Board message with a title line, as the service shows it.
std::vector<std::string> board(char mark, int number, const char* title) {
  std::string m(1, mark);
  return {m + "#" + std::to_string(number) + "/900　ＰＣ９８ 90/01/02 21:00",
          m + "★タイトル：ABC12345   90/01/02 21:00  たろう", m + title, m + "本文です。"};
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<DropCase>& dropCases() {
  static const std::vector<DropCase> cases = {
      {"a board message between two others loses its lines; the prompt after it stays",
       {1},
       join({{" コマンド=B PC98", " 番号またはコマンド(N:未読 Q:終了)=N"},
             board(' ', 10, "一つ目"),
             {" 番号またはコマンド(N:次 Q:終了)=N"},
             board('-', 11, "二つ目"),
             {"-", "-もう一行", " 番号またはコマンド(N:次 Q:終了)=N"},
             board(' ', 12, "三つ目"),
             {" 番号またはコマンド(N:次 Q:終了)=Q"}})},
      {"nothing cut or deleted keeps every byte",
       {},
       join({board(' ', 1, "残る"), {" 番号またはコマンド=Q"}})},
      {"a message over several screens loses its counters, prompts and answers; the prompt after its "
       "last page stays",
       {0},
       join({board('-', 5, "長い話"),
             {"-  1/  3", "-（続く）", "-番号またはコマンド(リターン:次頁)=", "-", "-二頁目の本文", "-  2/  3",
              "-（続く）", "-番号またはコマンド(リターン:次頁)=", "-", "-三頁目の本文", "-  3/  3", "-（終わり）",
              " 番号またはコマンド(N:次 Q:終了)=Q", " ログの終わり"}})},
      // Page 2 of 12 has the same last digit as its count: only the whole
      // number says that pages 3 to 12 still follow.
      {"page 2 of 12 is not the last page",
       {0},
       join({board('-', 6, "十二頁"),
             {"-  2/ 12", "-（続く）", "-番号またはコマンド(リターン:次頁)=", "-", "-三頁目の本文",
              "- 12/ 12", "-（終わり）", " 番号またはコマンド(N:次 Q:終了)=Q"}})},
      // A counter stands only as the second line before a prompt and only
      // with its whole shape: a last sentence with '/' at byte 3 after a
      // two-byte character is text, and the prompt and lines after it stay.
      {"a last line shaped like a date is text; the prompt after it stays",
       {0},
       join({board('-', 7, "予定"), {"-日3/14に集まります", " 番号またはコマンド(N:次 Q:終了)=N", " コマンド=OFF", " NO CARRIER"}})},
      {"a counter whose answer is missing: the header in its place and the lines after it stay",
       {0},
       join({board('-', 8, "途切れ"),
             {"-( 1/  2)", "-――――", "-コマンド(N:次頁 Q:中断)=", " #9/900　ＰＣ９８ 見出しだけ", " 見出しの次",
              " 番号またはコマンド=Q"}})},
      // The first header has no "★タイトル" line, so the scanner made no
      // record of it: it is text, and the deleted record is the one after.
      {"an abandoned board header is text and does not take the next record's place",
       {0},
       join({{" #7/900　ＰＣ９８ 90/01/02 21:00", " 見出しだけの行", " 番号またはコマンド(N:次 Q:終了)=N"},
             board('-', 8, "消す"),
             {" 番号またはコマンド(N:次 Q:終了)=N"},
             board(' ', 9, "残す")})},
      {"a NUL byte inside a kept line does not cut the line",
       {0},
       join({{" ヌル\0の後も残る"s, " 番号またはコマンド=N"}, board('-', 3, "消す"), {" 番号またはコマンド=Q"}})},
      // An old end mark with a newer session after it belongs to no
      // message: it stays, and the messages after it are read as any.
      {"a run of 0x1A inside the log stays; the messages after it are read",
       {0, 1},
       join({board('-', 4, "消す"), {"=\x1A\x1A", " 後ろのバイト"}, board('-', 5, "後ろも消す"),
             {" 番号またはコマンド=Q", "=\x1A"}})},
      {"the end mark of the file stays", {0}, join({board('-', 4, "消す"), {" 番号またはコマンド=Q", "=\x1A"}})},
      {"a deleted last message loses every line up to the end of the file",
       {1},
       join({board(' ', 1, "残す"), {" 番号またはコマンド=N"}, board('-', 2, "最後"), {"-  3/  3", "-おしまい"}})},
      {"a deleted notice keeps the profile prompt, the blank lines before it and the closing question",
       {0},
       {" ＊プロファイルを修正しますか（Y/N）=N", " ", "-リターンキーを押して下さい", "-", "-★★　お知らせ　★★",
        "-【１】料金改定のお知らせ", " お知らせを表示しますか（Y/N）=N", " コマンド=OFF"}},
      {"a deleted notice without its closing question stops at the next service prompt",
       {0},
       join({{" *ﾌﾟﾛﾌｧｲﾙ ｦ ｼｭｳｾｲ ｼﾏｽｶ (Y/N)=N", "-★★　お知らせ　★★", "-定期保守による休止", " コマンド=B PC98"},
             board(' ', 20, "後ろの記事"),
             {" 番号またはコマンド=Q"}})},
      {"a deleted OSL page loses its menu and list; the prompt and the answer after the list stay",
       {0},
       {" コマンド=OSL", "-ＯＳＬ", "-オンライン・ソフトウェア・ライブラリ（ＯＳＬ）", "-", "-番号またはコマンドを入力して下さい",
        "-1", "-", "-【ゲーム】　全 10 件", "-　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス", "-",
        "- 001. GAME01.LZH  ABC12345  90/01/02", "- 002. GAME02.LZH  ABC12345  90/01/02", "-",
        " 番号またはコマンドを入力して下さい", " ", "- 003. GAME03.LZH  ABC12345  90/01/02", "-",
        " 番号またはコマンドを入力して下さい", " Q", " コマンド=OFF"}},
      {"a deleted OSL page goes on over the user's command to the next page's list",
       {0},
       {" コマンド=OSL", "-ＯＳＬ", "-番号またはコマンドを入力して下さい", "-1",
        "-　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス", "- 001. GAME01.LZH",
        " 番号またはコマンドを入力して下さい", " N", "- 002. GAME02.LZH", " 番号またはコマンドを入力して下さい", " Q",
        " コマンド=OFF"}},
      {"a deleted OSL page with an empty list stops at the prompt after the heading",
       {0},
       join({{" コマンド=OSL", "-ＯＳＬ", "-番号またはコマンドを入力して下さい", "-1",
              "-　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス", "-", " 番号またはコマンドを入力して下さい",
              " Q", " コマンド=B PC98"},
             board(' ', 30, "後ろの記事"),
             {" 番号またはコマンド=Q"}})},
      {"deleted library entries and product news go one line each",
       {1, 3},
       {" ライブラリィ", " #1 ユーティリティ", "-#2 ゲーム", " #3 音楽データ", " 番号またはコマンド(番号:選択)=1",
        "-#1201 　新型ノートパソコン発表", " #1200 　ＣＤＲＯＭドライブ", " 番号またはコマンド=Q"}},
      {"a deleted library file and a deleted mail lose their lines up to the prompt",
       {0, 1},
       {"-#3/120  ＰＣ９８ 90/01/02", "-タイトル　：高速ファイラ Ver1.00", "-登録者：ABC12345  たろう",
        "-登録日：90/01/02  サイズ：1000 バイト", "-", "-説明です。", " 番号またはコマンド(R:読む N:次 Q:終了)=Q",
        "-#00012345         (1/1)", "-発信日時　　　　：90/01/02 21:00", "-発信者：ABC12345  　　たろう",
        "-受信者：YUK00512  　　ゆうき", "-同報　：なし", "-件名　：こんにちは", "-", "-メール本文",
        " コマンド(R:返信 D:削除 N:次 Q:終了)=Q"}},
      {"a log whose messages are all deleted keeps what belongs to no message",
       {0, 1, 2},
       join({{" ATDT 03-5555-0123", " CONNECT 2400", " コマンド=B PC98"},
             board('-', 1, "一"),
             {" 番号またはコマンド=N"},
             board('-', 2, "二"),
             {" 番号またはコマンド=N"},
             board('-', 3, "三"),
             {" 番号またはコマンド=Q", " NO CARRIER"}})},
  };
  return cases;
}

TEST(LogRewrite, DropsExactlyTheLinesOfDeletedMessages) {
  for (const DropCase& c : dropCases()) {
    SCOPED_TRACE(c.name);
    Fixture f = build(c.lines);
    TempDir dir;
    ScannedFile file(dir, f.log);
    ASSERT_TRUE(file.scanned());
    for (std::uint32_t s : c.deleted) {
      ASSERT_LT(s, file.store.fullCount());
      file.store.recordAt(s).flags |= FlagDeleted;
    }
    RecordingUi ui;
    Status st = file.rewrite(ui);
    ASSERT_TRUE(st) << static_cast<int>(st.error().code);
    EXPECT_EQ(test::utf8(TempDir::read(file.path)), test::utf8(f.kept));
    EXPECT_EQ(TempDir::read(file.path), f.kept);
    EXPECT_TRUE(ui.notices.empty());
    EXPECT_FALSE(test::exists(dir.file("KIRO.TMP")));
  }
}

TEST(LogRewrite, CutSortedAndNarrowedStoresRewriteAlike) {
  Fixture f = build(join({board(' ', 1, "一"), {" 番号またはコマンド=N"}, board('-', 2, "二"),
                          {" 番号またはコマンド=N"}, board(' ', 3, "三"), {" 番号またはコマンド=N"},
                          board('-', 4, "四"), {" 番号またはコマンド=Q"}}));
  TempDir dir;
  ScannedFile file(dir, f.log);
  ASSERT_TRUE(file.scanned());
  ASSERT_EQ(file.store.fullCount(), 4u);
  file.store.recordAt(1).flags |= FlagCut;
  file.store.recordAt(3).flags |= FlagDeleted | FlagMarked;
  // A sort and a narrowing leave the records permuted and fewer shown.
  std::swap(file.store.recordAt(0), file.store.recordAt(3));
  std::swap(file.store.recordAt(1), file.store.recordAt(2));
  file.store.setRecordCount(1);
  RecordingUi ui;
  ASSERT_TRUE(file.rewrite(ui));
  EXPECT_EQ(TempDir::read(file.path), f.kept);
}

TEST(LogRewrite, FullBlockOfRecordsRewritesToTheLastLine) {
  std::vector<std::string> lines = {" ライブラリィ"};
  for (int i = 1; i <= 555; ++i) lines.push_back((i == 300 ? "-#" : " #") + std::to_string(i) + " 分類");
  lines.push_back(" 番号またはコマンド=Q");
  Fixture f = build(lines);
  TempDir dir;
  ScannedFile file(dir, f.log);
  ASSERT_TRUE(file.scanned());
  ASSERT_EQ(file.store.fullCount(), 555u);
  file.store.recordAt(299).flags |= FlagDeleted;
  RecordingUi ui;
  ASSERT_TRUE(file.rewrite(ui));
  EXPECT_EQ(TempDir::read(file.path), f.kept);
}

// Another program (the terminal program still capturing) appends to the
// log while it is open: those bytes stay, even after a deleted last message.
TEST(LogRewrite, KeepsBytesAppendedSinceTheScan) {
  Fixture f = build(join({board(' ', 1, "残す"), {" 番号またはコマンド=N"}, board('-', 2, "最後")}));
  std::string appended = test::sjis("#3/900　ＰＣ９８ 90/01/03 21:00\r\n追記された行\r\n");
  TempDir dir;
  ScannedFile file(dir, f.log);
  ASSERT_TRUE(file.scanned());
  file.store.recordAt(1).flags |= FlagDeleted;
  test::append(file.path, appended);
  RecordingUi ui;
  ASSERT_TRUE(file.rewrite(ui));
  EXPECT_EQ(TempDir::read(file.path), f.kept + appended);
}

// Bytes written between the scan's last read and the session's look at the
// file were seen by no rule: the scanned size stops where the reader
// stopped, so they count as appended and stay.
TEST(LogRewrite, TheScannedSizeStopsWhereTheScanStopped) {
  Fixture f = build(join({board(' ', 1, "残す"), {" 番号またはコマンド=N"}, board('-', 2, "最後")}));
  std::string late = test::sjis("書きかけの続き\r\n番号またはコマンド=N\r\n");
  TempDir dir;
  ScannedFile file(dir, f.log);
  ASSERT_TRUE(file.scanned());
  test::append(file.path, late);
  auto capped = recordScannedLog(file.path, file.fd, file.reader, file.hasher);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->size, f.log.size());
  EXPECT_EQ(TempDir::read(file.path).size(), f.log.size() + late.size());
  file.scan = *capped;
  file.store.recordAt(1).flags |= FlagDeleted;
  RecordingUi ui;
  ASSERT_TRUE(file.rewrite(ui));
  EXPECT_EQ(TempDir::read(file.path), f.kept + late);
}

// The capturing program writes a line in pieces: a log scanned while its
// last line was half written holds the rest of that line after the scanned
// size. The line is judged whole or not at all: half of it is never dropped
// with a deleted message while the other half stays.
TEST(LogRewrite, ALineHalfWrittenAtTheScanStaysWhole) {
  struct Case {
    const char* name;
    std::string scanned;  // the log as the scan read it
    std::string rest;     // the rest of its last line, written after the scan
    std::string kept;     // what stays of `scanned`
  };
  Fixture board2 = build(join({board(' ', 1, "残す"), {" 番号またはコマンド=N"}, board('-', 2, "最後")}));
  Fixture news = build({" コマンド=NEWS", " #1200 　ＣＤＲＯＭドライブ"});
  const Case cases[] = {
      {"a prompt after a deleted last message", board2.log + test::sjis("番号また"), test::sjis("はコマンド=N\r\n"),
       board2.kept + test::sjis("番号また")},
      {"a deleted one-line entry", news.log + test::sjis("#1201 　新型"), test::sjis("ノート\r\n"),
       news.log + test::sjis("#1201 　新型")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScannedFile file(dir, c.scanned);
    ASSERT_TRUE(file.scanned());
    file.store.recordAt(file.store.fullCount() - 1).flags |= FlagDeleted;
    test::append(file.path, c.rest);
    RecordingUi ui;
    Status st = file.rewrite(ui);
    ASSERT_TRUE(st) << static_cast<int>(st.error().code);
    EXPECT_EQ(test::utf8(TempDir::read(file.path)), test::utf8(c.kept + c.rest));
  }
}

TEST(LogRewrite, KeepsTheLogsPermissionBitsAndFollowsALinkToTheLog) {
  Fixture f = build(join({board('-', 1, "消す"), {" 番号またはコマンド=Q"}}));
  TempDir dir;
  std::string real = dir.write("real.log", f.log);
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::string link = dir.file("link.log");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  ScannedFile file(link);
  ASSERT_TRUE(file.scanned());
  file.store.recordAt(0).flags |= FlagDeleted;
  RecordingUi ui;
  ASSERT_TRUE(file.rewrite(ui));
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(TempDir::read(real), f.kept);
}

// Each way the log can have changed since the scan: the rewrite refuses
// with its notice, and the file at the log's path stays as it is.
TEST(LogRewrite, RefusesALogThatChangedSinceTheScan) {
  Fixture f = build(join({board(' ', 1, "一"), {" 番号またはコマンド=N"}, board('-', 2, "二"),
                          {" 番号またはコマンド=Q"}}));
  struct Change {
    const char* name;
    void (*apply)(const std::string& path, const std::string& log);
  };
  const Change changes[] = {
      {"another file renamed over the log",
       [](const std::string& path, const std::string& log) {
         std::string other = path + ".new";
         test::writeFile(other, log);
         ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
       }},
      {"the log cut shorter", [](const std::string& path, const std::string& log) {
         ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(log.size() - 10)), 0);
       }},
      {"a header moved by an edit of the same length",
       [](const std::string& path, const std::string& log) {
         // One byte more before the second header, one less at the end.
         std::string edited = log;
         std::size_t at = edited.find("#2/");
         edited.insert(at, "x");
         edited.pop_back();
         test::writeInPlace(path, edited);
       }},
      {"the log removed", [](const std::string& path, const std::string&) { ::unlink(path.c_str()); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScannedFile file(dir, f.log);
    ASSERT_TRUE(file.scanned());
    file.store.recordAt(1).flags |= FlagDeleted;
    c.apply(file.path, f.log);
    std::string before = TempDir::read(file.path);
    RecordingUi ui;
    Status st = file.rewrite(ui);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, ErrorCode::Changed);
    EXPECT_EQ(ui.notices, std::vector<RewriteNotice>{RewriteNotice::Changed});
    EXPECT_EQ(TempDir::read(file.path), before);
    EXPECT_FALSE(test::exists(dir.file("KIRO.TMP")));
  }
}

TEST(LogRewrite, NeverOverwritesAnExistingTemporaryFileOrLink) {
  Fixture f = build(join({board('-', 1, "消す"), {" 番号またはコマンド=Q"}}));
  for (bool asLink : {false, true}) {
    SCOPED_TRACE(asLink ? "KIRO.TMP is a link" : "KIRO.TMP is a file");
    TempDir dir;
    std::string victim = dir.write("victim", "keep me");
    if (asLink)
      ASSERT_EQ(::symlink(victim.c_str(), dir.file("KIRO.TMP").c_str()), 0);
    else
      dir.write("KIRO.TMP", "keep me");
    ScannedFile file(dir, f.log);
    ASSERT_TRUE(file.scanned());
    file.store.recordAt(0).flags |= FlagDeleted;
    RecordingUi ui;
    Status st = file.rewrite(ui);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, ErrorCode::Exists);
    EXPECT_EQ(ui.notices, std::vector<RewriteNotice>{RewriteNotice::TempExists});
    EXPECT_EQ(TempDir::read(file.path), f.log);
    EXPECT_EQ(TempDir::read(dir.file("KIRO.TMP")), "keep me");
    EXPECT_EQ(TempDir::read(victim), "keep me");
  }
}

// Lines of any length are copied whole: a long one in a deleted message
// goes with it, one outside stays byte for byte.
TEST(LogRewrite, CopiesLongLinesWhole) {
  Fixture f = build(join({board('-', 1, "消す"), {"-" + std::string(10000, 'x'), " 番号またはコマンド=N",
                                                  " " + std::string(70000, 'y')},
                          board(' ', 2, "残す"), {" 番号またはコマンド=Q"}}));
  TempDir dir;
  ScannedFile file(dir, f.log);
  ASSERT_TRUE(file.scanned());
  ASSERT_EQ(file.store.fullCount(), 2u);
  file.store.recordAt(0).flags |= FlagDeleted;
  RecordingUi ui;
  ASSERT_TRUE(file.rewrite(ui));
  EXPECT_EQ(TempDir::read(file.path), f.kept);
  EXPECT_TRUE(ui.notices.empty());
}

// The copy alone, into memory: where the line-wise pass stopped and what it
// left out.
TEST(LogRewrite, CopyReportsWhereTheLinesEndAndWhatWasDropped) {
  Fixture f = build(join({board('-', 1, "消す"), {" 番号またはコマンド=Q", "=\x1A後ろ"}}));
  TempDir dir;
  ScannedFile file(dir, f.log);
  ASSERT_TRUE(file.scanned());
  file.store.recordAt(0).flags |= FlagDeleted;
  test::StringSink sink(f.log);
  Result<CopyResult> r = copyWithoutDropped(file.reader, file.store, f.log.size(), sink);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->tailOffset, f.log.find('\x1A'));
  EXPECT_EQ(r->droppedMessages, 1u);
  EXPECT_EQ(r->droppedBytes, f.log.size() - f.kept.size());
  EXPECT_EQ(sink.bytes + f.log.substr(r->tailOffset), f.kept);
}

// Read back, a rewritten log indexes to exactly the records that were kept:
// no message lost, none left half. Notices are left out of the comparison:
// a deleted notice keeps its profile prompt, which the scanner takes for a
// new notice when no closing question follows.
TEST(LogRewrite, TheRewrittenLogIndexesToTheKeptRecords) {
  TempDir dir;
  std::string path = dir.file("gen.log");
  ASSERT_TRUE(test::writeGeneratedLog(path, 5, 2u << 20));
  for (std::uint32_t every : {3u, 1u}) {
    SCOPED_TRACE("every " + std::to_string(every) + " record deleted");
    std::string work = dir.write("work.log", TempDir::read(path));
    std::vector<std::string> expected;
    {
      ScannedFile file(work);
      ASSERT_TRUE(file.scanned());
      for (std::uint32_t i = 0; i < file.store.fullCount(); ++i) {
        TitleRecord& r = file.store.recordAt(i);
        if (i % every == 0)
          r.flags |= FlagDeleted;
        else if (r.lineKind() != LineKind::Notice)
          expected.push_back(std::to_string(r.kind) + " " + r.titleLine);
      }
      RecordingUi ui;
      ASSERT_TRUE(file.rewrite(ui));
    }
    ScannedFile again(work);
    std::vector<std::string> found;
    if (again.scanned())
      for (std::uint32_t i = 0; i < again.store.fullCount(); ++i) {
        const TitleRecord& r = again.store.recordAt(i);
        if (r.lineKind() != LineKind::Notice) found.push_back(std::to_string(r.kind) + " " + r.titleLine);
      }
    for (std::size_t i = 0; i < std::max(found.size(), expected.size()); ++i)
      ASSERT_EQ(i < found.size() ? test::utf8(found[i]) : "", i < expected.size() ? test::utf8(expected[i]) : "") << i;
  }
}

// The screen form of a rewrite that did not replace the log: a framed
// window with the cause, what to do about it and the choices, a beep unless
// beepOff, the keys typed before it dropped; Y tries the whole rewrite
// again, ESC goes back to the list, N leaves the log as it is; the screen
// is given back afterwards.
TEST(LogRewrite, TheFailureWindowShowsWhyAndTakesTheChoice) {
  Fixture f = build(join({board('-', 1, "消す"), {" 番号またはコマンド=Q"}}));
  struct Case {
    const char* name;
    bool diskFull;  // else the log is cut shorter
    bool beepOff;
    const char* key;  // typed, or "" for ESC
    RewriteEnd end;
    const char* cause;
    const char* detail;
  } cases[] = {
      {"disk full, then a retry that goes through", true, false, "y", RewriteEnd::Rewritten,
       "ディスクの容量不足のため処理を中断します", "No space left on device"},
      {"changed log, back to the list", false, true, "", RewriteEnd::BackToList,
       "ログファイルが変更されているため修正しません", "ログファイルを開き直してから削除し直して下さい"},
      {"changed log, left as it is", false, false, "n", RewriteEnd::NotRewritten,
       "ログファイルが変更されているため修正しません", "ログファイルを開き直してから削除し直して下さい"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScannedFile file(dir, f.log);
    ASSERT_TRUE(file.scanned());
    file.store.recordAt(0).flags |= FlagDeleted;
    if (!c.diskFull) {
      ASSERT_EQ(::truncate(file.path.c_str(), 5), 0);
    }
    const std::string before = TempDir::read(file.path);
    resetSettings();
    if (c.beepOff) settings().session.optionFlags |= option::beepOff;
    textScreen().clearScreen();
    HeadlessDisplay display;
    ScriptedKeySource keys;
    keys.typeAhead({KeyEsc});  // typed before the window came: dropped, never an answer
    if (*c.key)
      keys.text(c.key);
    else
      keys.key(KeyEsc);
    setKeySource(&keys);
    std::vector<std::string> shown;
    display.onPresent = [&](const HeadlessDisplay& d) {
      if (d.row(10).find(c.cause) != std::string::npos) shown = {d.row(10), d.row(11), d.row(13)};
    };
    FaultPlan plan;
    if (c.diskFull) plan.failNth(FaultOp::Write, 1, ENOSPC);
    RewriteResult r = [&] {
      ScopedFaultPlan guard(plan);
      return rewriteLog(file.scan, file.fd, file.reader, file.store);
    }();
    setKeySource(nullptr);
    EXPECT_EQ(r.end, c.end);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].find(c.cause), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find(c.detail), std::string::npos) << shown[1];
    EXPECT_NE(shown[2].find("Y:再試行   N:修正しない   ESC:一覧に戻る"), std::string::npos) << shown[2];
    EXPECT_EQ(keys.remaining(), 0u);
    EXPECT_EQ(display.beepCount(), c.beepOff ? 0 : 1);
    EXPECT_EQ(TempDir::read(file.path), c.end == RewriteEnd::Rewritten ? f.kept : before);
    EXPECT_FALSE(test::exists(dir.file("KIRO.TMP")));
    display.capture();
    for (int row = 9; row <= 14; ++row) EXPECT_EQ(display.row(row), "") << row;
    resetSettings();
  }
}

}  // namespace
}  // namespace kiro
