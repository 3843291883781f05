#include "logindex/log_scanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "log_generator.h"
#include "logindex/line_classifier.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::sjis;

// CR LF after every line, Shift JIS.
std::string logOf(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += sjis(l) + "\r\n";
  return s;
}

struct Scan {
  Status status;
  TitleStore store;
};

Scan scanBytes(const std::string& bytes) {
  test::TempDir dir;
  std::string path = dir.write("log", bytes);
  int fd = ::open(path.c_str(), O_RDONLY);
  LogReader reader;
  Scan s{reader.openReadBuffer(fd), {}};
  EXPECT_TRUE(s.status.has_value());
  s.status = scanLog(reader, s.store);
  ::close(fd);
  return s;
}

// The fields of a record that the scan sets.
struct Want {
  LineKind kind;
  std::uint32_t logOffset;
  std::uint32_t lineNumber;
  std::string authorId;  // UTF-8 as the tests write it; "" for none
  std::string postDate;
  std::string titleLine;
  std::uint16_t commentTo = 0;
  bool hasCommentRef = false;
};

void expectRecords(const Scan& s, const std::vector<Want>& want) {
  ASSERT_TRUE(s.status.has_value()) << static_cast<int>(s.status.error().code);
  ASSERT_EQ(s.store.fullCount(), want.size());
  for (std::uint32_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    const TitleRecord& r = s.store.recordAt(i);
    const Want& w = want[i];
    EXPECT_EQ(r.serial, i);
    EXPECT_EQ(r.kind, static_cast<std::uint8_t>(w.kind));
    EXPECT_EQ(r.logOffset, w.logOffset);
    EXPECT_EQ(r.lineNumber, w.lineNumber);
    EXPECT_EQ(std::string(r.authorId), sjis(w.authorId));
    EXPECT_EQ(std::string(r.postDate), sjis(w.postDate));
    EXPECT_EQ(test::utf8(r.titleLine), w.titleLine);
    EXPECT_EQ(std::string(r.titleLine), sjis(w.titleLine));
    EXPECT_EQ(r.commentTo, w.commentTo);
    EXPECT_EQ(r.hasCommentRef, w.hasCommentRef ? 1 : 0);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.scopeMark, 0);
  }
}

// "★タイトル" with the ID in bytes 12-19 and the date in bytes 23-30.
const char* titleMarkLine = "★タイトル  PCA12345   89/12/24  12:34";

TEST(ScanLog, BoardMessage) {
  std::string log = logOf({
      "コマンド=R",                 // 0
      "#12/34　ＰＣ９８ ゲーム",    // 12
      titleMarkLine,                // 39
      "Re:RE:123 テスト",           // 78
      "本文",                       // 96
  });
  expectRecords(scanBytes(log), {{LineKind::BoardMessage, 12, 2, "PCA12345  ", "89/12/24  ",
                                  "ＰＣ９８     12 Re:RE:123 テスト"}});
}

TEST(ScanLog, AHeaderWithoutItsTitleMarkIsDroppedWithTheLineThatFailed) {
  std::string log = logOf({
      "#1/2　ＡＢ",    // 0: abandoned
      "#3/4　ＣＤ",    // 12: consumed by the failed rule, never classified
      titleMarkLine,   // 24
      "lost",
      "#5/6　ＥＦ",
      titleMarkLine,
      "kept",
  });
  expectRecords(scanBytes(log), {{LineKind::BoardMessage, 70, 5, "PCA12345  ", "89/12/24  ", "ＥＦ          5 kept"}});
}

TEST(ScanLog, CommentReferences) {
  struct C {
    const char* title;
    std::uint16_t to;
    bool found;
  };
  const std::vector<C> cases = {
      {"Re:RE:123 two tries", 0, false},
      {"RE:123", 123, true},
      {"Re #45 answer", 45, true},
      {"re:   7", 0, false},          // the digit is five bytes on
      {"rE  7x", 7, true},
      {"R E 1 then RE2", 2, true},    // an R without E does not end the search
      {"RE:12345678", 24910, true},   // kept in 16 bits
      {"no reference 12", 0, false},
      {"ＲＥ１２", 0, false},         // full-width letters are not letters
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.title);
    auto s = scanBytes(logOf({"#1/2　ＡＢ", titleMarkLine, c.title}));
    ASSERT_EQ(s.store.fullCount(), 1u);
    EXPECT_EQ(s.store.recordAt(0).commentTo, c.to);
    EXPECT_EQ(s.store.recordAt(0).hasCommentRef, c.found ? 1 : 0);
  }
  // Only the first 80 bytes are searched.
  std::string far(78, 'x');
  auto in = scanBytes(sjis("#1/2　ＡＢ\r\n") + sjis(titleMarkLine) + "\r\n" + far + "RE1\r\n");
  EXPECT_EQ(in.store.recordAt(0).commentTo, 1u);
  auto out = scanBytes(sjis("#1/2　ＡＢ\r\n") + sjis(titleMarkLine) + "\r\n" + far + "xRE1\r\n");
  EXPECT_EQ(out.store.recordAt(0).hasCommentRef, 0);
}

TEST(ScanLog, FieldsNeverTakeLineEndsOrHalfCharacters) {
  std::string title60(60, 't');
  std::string log = sjis("#1/2　ＡＢＣ\r\n") +                       // 0: name of three pairs
                    sjis("★タイトル  PCA1\r\n") +                    // ID and date past the end
                    title60 + sjis("漢字") + "\r\n" +                 // 61st byte is a lead byte
                    sjis("#1/2　ABC\r\n") +                           // name ends inside a pair
                    sjis(titleMarkLine) + "\r\n" +
                    "lone lead \x88\r\n" +                             // no half character at the end
                    sjis("#123456 　長い番号\r\n");                   // first four digits
  auto s = scanBytes(log);
  ASSERT_EQ(s.store.fullCount(), 3u);
  const TitleRecord& a = s.store.recordAt(0);
  EXPECT_EQ(std::string(a.authorId), "PCA1      ");
  EXPECT_EQ(std::string(a.postDate), "          ");
  EXPECT_EQ(std::string(a.titleLine), sjis("ＡＢＣ        1 ") + title60);
  EXPECT_EQ(std::string(s.store.recordAt(1).titleLine), "ABC           1 lone lead ");
  EXPECT_EQ(test::utf8(s.store.recordAt(2).titleLine), "新製品情報 1234 長い番号");
}

TEST(ScanLog, LibraryListsFilesAndProductNews) {
  std::string log = logOf({
      "#7 番外",                                       // 0: no library list yet
      "ライブラリィ",                                  // 9
      "#12 ゲーム",                                    // 23
      "#3 音楽",                                       // 35
      "#5 　新製品だ",                                 // 44: product news ends the list
      "#4 鉄道",                                       // 60: not an entry any more
      "#3/12  ＰＣ９８",                               // 69
      "タイトル：  ゲームソフト",                      // 86
      "登録者：PCA00001  名前",                        // 112
      "登録日：90/01/02",                              // 136
      "#3/13  ＰＣ９８",                               // 154
      "タイトル：  別のソフト",
      "提供者：PCA00002",
      "登録日：90/01/03",
  });
  expectRecords(scanBytes(log), {
                                    {LineKind::LibraryEntry, 23, 3, "", "", "ライブラリ   12 ゲーム"},
                                    {LineKind::LibraryEntry, 35, 4, "", "", "ライブラリ    3 音楽"},
                                    {LineKind::ProductNews, 44, 5, "", "", "新製品情報    5 新製品だ"},
                                    {LineKind::LibraryFile, 68, 7, "PCA00001  ", "90/01/02  ",
                                     "ＰＣ９８      3 ゲームソフト"},
                                    {LineKind::LibraryFile, 153, 11, "", "90/01/03  ", "ＰＣ９８      3 別のソフト"},
                                });
}

TEST(ScanLog, OslPagesStartAtTheirListAndGiveWayToHeaders) {
  std::string log = logOf({
      "ＯＳＬ",                                                         // 0
      "ソフトウェアライブラリ",                                         // 8
      "番号またはコマンド>",                                            // 32
      "",                                                               // 53
      "DIR GAME",                                                       // 55
      "#1/2　ＡＢ",                                                     // 65: a header inside the page
      titleMarkLine,
      "in the list",
  });
  expectRecords(scanBytes(log),
                {{LineKind::BoardMessage, 65, 6, "PCA12345  ", "89/12/24  ", "ＡＢ          1 in the list"}});

  log = logOf({
      "ＯＳＬ",                                                                  // 0
      "番号またはコマンド>",                                                     // 8
      "",                                                                        // 29
      "",                                                                        // 31
      "DIR GAME",                                                                // 33
      "　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス数",          // 43
      "",                                                                        // 106
      "GAME.LZH  PCA00001",                                                      // 108
  });
  auto s = scanBytes(log);
  expectRecords(s, {{LineKind::OslList, 108, 8, "", "", "ＯＳＬ一覧      DIR GAME"}});
  EXPECT_EQ(s.store.headerOffset(s.store.recordAt(0)), 0u);

  // The typed command is itself a header: that header's record instead.
  log = logOf({"ＯＳＬ", "番号またはコマンド>", "#1/2　ＡＢ", titleMarkLine, "t"});
  expectRecords(scanBytes(log), {{LineKind::BoardMessage, 29, 3, "PCA12345  ", "89/12/24  ", "ＡＢ          1 t"}});

  // A lead line that switches the library-list state on (here the typed
  // command) leaves it off once the page's record is made: the "#" line
  // under the page is no library entry, and the walk of the page from its
  // first line, which starts with the state off, reads no other record's
  // header. The scan used to keep the state on and index the line as an
  // entry inside the page.
  log = logOf({"ＯＳＬ", "番号またはコマンド>", "ライブラリィ", "　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス数", "B",
               "#2 ゲーム"});
  s = scanBytes(log);
  ASSERT_EQ(s.store.fullCount(), 1u);
  EXPECT_EQ(s.store.recordAt(0).lineKind(), LineKind::OslList);
}

TEST(ScanLog, Mail) {
  std::string log = logOf({
      "#00000012         PCA00009/やまだ",        // 0
      "差出日時          90/02/03 10:00",         // 20
      "発信者：PCA00009      やまだ",             // 54
      "宛先：PCA12345",
      "",
      "件名：  お元気ですか",
  });
  expectRecords(scanBytes(log), {{LineKind::Mail, 0, 1, "PCA00009  ", "90/02/03  ", "電子メール      やまだ★お元気ですか"}});

  std::string handle(60, 'h');  // "★" no longer fits, nor the subject
  log = logOf({"#00000012         a/b", "x"}) + sjis("発信者：PCA00009      ") + handle + "\r\n" +
        logOf({"", "", "件名：  s"});
  auto s = scanBytes(log);
  ASSERT_EQ(s.store.fullCount(), 1u);
  EXPECT_EQ(std::string(s.store.recordAt(0).titleLine), sjis("電子メール      ") + handle);
  EXPECT_EQ(std::string(s.store.recordAt(0).postDate), "          ");
}

TEST(ScanLog, Notices) {
  std::string log = logOf({
                        "＊プロファイルを修正しますか（Ｙ／Ｎ）",  // 0
                        "",                                        // 40
                    }) +
                    "\n" +  // 42: a blank line ended by LF alone
                    logOf({
                        "リターンキーを押して下さい",  // 43
                        "skipped with it",             // 71
                        "【１】お知らせです",          // 88
                        "*ﾌﾟﾛﾌｧｲﾙ ｦ ｼｭｳｾｲ ｼﾏｽｶ",
                        "お知らせを表示しますか",
                    });
  auto s = scanBytes(log);
  expectRecords(s, {{LineKind::Notice, 88, 6, "", "", "お知らせ"}});
  EXPECT_EQ(s.store.headerOffset(s.store.recordAt(0)), 0u);
}

TEST(ScanLog, TheEndOfTheLogDropsOnlyTheRecordInProgress) {
  std::string log = logOf({"ライブラリィ", "#1 one", "#1/2　ＡＢ", titleMarkLine});
  expectRecords(scanBytes(log), {{LineKind::LibraryEntry, 14, 2, "", "", "ライブラリ    1 one"}});
  // A line of any length is read past.
  log = logOf({"ライブラリィ", "#1 one"}) + std::string(100000, 'x') + "\r\n" + logOf({"#2 two"});
  EXPECT_EQ(scanBytes(log).store.fullCount(), 2u);
}

TEST(ScanLog, NothingFoundLeavesNoStore) {
  for (const std::string& log : {std::string(), logOf({"コマンド=", "#12/34 nothing", "ライブラリィ"}),
                                 std::string("\x1A#1/2\x81\x40x\r\n")}) {
    auto s = scanBytes(log);
    ASSERT_FALSE(s.status.has_value());
    EXPECT_EQ(s.status.error().code, ErrorCode::NothingFound);
    EXPECT_FALSE(s.store.exists());
    EXPECT_EQ(s.store.blockCount(), 0u);
  }
}

class CountingProgress : public ScanProgress {
 public:
  void showScanNotice(std::string_view path) override {
    ++calls;
    shown = path;
  }
  int calls = 0;
  std::string shown;
};

TEST(ScanLog, ShowsTheNoticeOnceAndStartsFromTheTop) {
  test::TempDir dir;
  std::string path = dir.write("log", logOf({"ライブラリィ", "#1 one", "#2 two"}));
  int fd = ::open(path.c_str(), O_RDONLY);
  LogReader reader;
  ASSERT_TRUE(reader.openReadBuffer(fd).has_value());
  LineView v;
  ASSERT_EQ(reader.readLineView(v), ReadStatus::Line);  // a reader moved on before the scan
  TitleStore store;
  CountingProgress progress;
  ASSERT_TRUE(scanLog(reader, store, &progress, path).has_value());
  EXPECT_EQ(progress.calls, 1);
  EXPECT_EQ(progress.shown, path);
  EXPECT_EQ(store.fullCount(), 2u);
  ::close(fd);
  EXPECT_EQ(scanPathColumn(20), 30);
  EXPECT_EQ(scanPathColumn(120), 0);
}

// Records that cross a block: 555 per block, serials in log order.
TEST(ScanLog, ManyRecordsFillBlocksInOrder) {
  std::string log = sjis("ライブラリィ\r\n");
  for (int i = 1; i <= 600; ++i) {
    log += '#';
    log += std::to_string(i);
    log += " x\r\n";
  }
  auto s = scanBytes(log);
  ASSERT_EQ(s.store.fullCount(), 600u);
  EXPECT_EQ(s.store.blockCount(), 2u);
  EXPECT_EQ(s.store.recordAt(555).serial, 555u);
  EXPECT_EQ(s.store.recordAt(555).lineNumber, 557u);
}

// Streaming hands a sink the records a kept store would hold, in order and
// a room of them at a time, so that the title output needs no whole index; a sink
// that fails ends the scan with its failure and is not called again.
struct CollectingSink final : TitleSink {
  Result<TitleRecord*> room(std::uint32_t& capacity) override {
    lent.assign(capacityToLend, TitleRecord{});
    capacity = capacityToLend;
    return lent.data();
  }
  Status take(std::uint32_t count) override {
    ++takes;
    maxTake = std::max(maxTake, count);
    if (takes == failAt) return failWith(ErrorCode::DiskFull);
    got.insert(got.end(), lent.begin(), lent.begin() + count);
    return ok();
  }
  std::uint32_t capacityToLend = 1000;
  std::vector<TitleRecord> lent;
  std::vector<TitleRecord> got;
  int takes = 0;
  int failAt = 0;  // the take that fails, 0 for none
  std::uint32_t maxTake = 0;
};

TEST(ScanLog, StreamingHandsOverTheRecordsAKeptStoreHolds) {
  test::TempDir dir;
  std::string path = dir.file("gen.log");
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    kirotools::gen::Generator(5, 2u << 20, out, nullptr).run();
    std::fclose(out);
  }
  auto s = scanBytes(test::TempDir::read(path));
  ASSERT_TRUE(s.status.has_value());
  ASSERT_GT(s.store.fullCount(), 3 * TitleStore::recordsPerBlock);

  int fd = ::open(path.c_str(), O_RDONLY);
  LogReader reader;
  ASSERT_TRUE(reader.openReadBuffer(fd).has_value());
  CollectingSink sink;
  auto streamed = scanLogTo(reader, sink);
  ASSERT_TRUE(streamed.has_value());
  EXPECT_EQ(*streamed, s.store.fullCount());
  ASSERT_EQ(sink.got.size(), s.store.fullCount());
  EXPECT_EQ(sink.maxTake, sink.capacityToLend);
  for (std::uint32_t i = 0; i < s.store.fullCount(); ++i)
    ASSERT_EQ(std::memcmp(&sink.got[i], &s.store.recordAt(i), sizeof(TitleRecord)), 0) << "record " << i;

  CollectingSink failing;
  failing.failAt = 2;
  auto failed = scanLogTo(reader, failing);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, ErrorCode::DiskFull);
  EXPECT_EQ(failing.takes, 2);
  EXPECT_EQ(failing.got.size(), failing.capacityToLend);

  // No header: nothing handed over.
  test::TempDir empty;
  int none = ::open(empty.write("plain.log", "CONNECT 2400\r\n").c_str(), O_RDONLY);
  LogReader plain;
  ASSERT_TRUE(plain.openReadBuffer(none).has_value());
  CollectingSink unused;
  auto nothing = scanLogTo(plain, unused);
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(nothing.error().code, ErrorCode::NothingFound);
  EXPECT_EQ(unused.takes, 0);
  ::close(none);
  ::close(fd);
}

// The generator knows what each header it wrote must give; the scan of a
// few megabytes of its sessions must agree line for line.
TEST(ScanLog, AgreesWithTheGeneratorsExpectations) {
  test::TempDir dir;
  std::string logPath = dir.file("gen.log"), expectPath = dir.file("gen.expect");
  {
    std::FILE* out = std::fopen(logPath.c_str(), "wb");
    std::FILE* expect = std::fopen(expectPath.c_str(), "wb");
    ASSERT_TRUE(out && expect);
    kirotools::gen::Generator(7, 3u << 20, out, expect).run();
    std::fclose(out);
    std::fclose(expect);
  }
  auto s = scanBytes(test::TempDir::read(logPath));
  ASSERT_TRUE(s.status.has_value());
  std::string got;
  for (std::uint32_t i = 0; i < s.store.fullCount(); ++i) {
    const TitleRecord& r = s.store.recordAt(i);
    got += std::to_string(r.lineNumber) + ":" + r.titleLine + "\r\n";
  }
  std::string want = test::TempDir::read(expectPath);
  ASSERT_FALSE(want.empty());
  if (got != want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    std::size_t from = got.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    FAIL() << "first difference at line " << std::count(got.begin(), got.begin() + from, '\n') + 1 << "\n got: "
           << test::utf8(got.substr(from, got.find('\n', from) - from)) << "\nwant: "
           << test::utf8(want.substr(from, want.find('\n', from) - from));
  }
}

}  // namespace
}  // namespace kiro
