#include "msgops/copy_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "msgops/marks.h"
#include "platform/dos/fault_plan.h"
#include "platform/dos/file_io.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::sjis;
using test::TempDir;

// A log from lines written "<code> <text>", the text in UTF-8 with CR LF
// added; "<1A>" is a lone 0x1A without one, a text ending in "<LF>" ends in
// LF alone, one ending in "<noend>" has no line end. The code says what the
// copy of every message holds of the line: 'k' the line as the log holds
// it, '-' nothing, 'n' a notice line (its text and CR LF), 'j' a notice
// line the service split, joined to the one before.
struct Built {
  std::string log;
  std::string copy;
};

Built build(const std::vector<std::string>& lines) {
  Built b;
  bool noticeOpen = false;
  for (const std::string& l : lines) {
    const char code = l[0];
    std::string text = l.size() > 2 ? l.substr(2) : "";
    auto cut = [&](const char* marker) {
      const std::size_t n = std::strlen(marker);
      if (text.size() < n || text.compare(text.size() - n, n, marker) != 0) return false;
      text.resize(text.size() - n);
      return true;
    };
    std::string bytes;
    if (text == "<1A>") bytes = "\x1A";
    else if (cut("<LF>")) bytes = sjis(text) + "\n";
    else if (cut("<noend>")) bytes = sjis(text);
    else bytes = sjis(text) + "\r\n";
    b.log += bytes;
    if ((code == 'k' || code == 'n') && noticeOpen) {
      b.copy += "\r\n";
      noticeOpen = false;
    }
    if (code == 'k') b.copy += bytes;
    if (code == 'n' || code == 'j') {
      b.copy += sjis(text);
      noticeOpen = true;
    }
  }
  if (noticeOpen) b.copy += "\r\n";
  return b;
}

// The log written, opened and scanned as the session does it.
class ScannedLog {
 public:
  explicit ScannedLog(const std::string& bytes) : path(dir.write("test.log", bytes)) {
    fd_ = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd_, 0);
    EXPECT_TRUE(reader.openReadBuffer(fd_));
    EXPECT_TRUE(scanLog(reader, store));
    resetCounters();
  }
  ~ScannedLog() {
    reader.closeReadBuffer();
    ::close(fd_);
    resetCounters();
  }

  void markAll() {
    for (std::uint32_t i = 0; i < store.fullCount(); ++i) toggleMark(store.recordAt(i));
  }
  std::uint32_t flagged(std::uint8_t flag) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < store.fullCount(); ++i) n += (store.recordAt(i).flags & flag) != 0;
    return n;
  }

  // Copies or cuts the marked records into a new file "out"; its bytes.
  Status copy(CopyMode mode, std::size_t bufferBytes = OutputBuffer::defaultCapacity,
              const FaultPlan& plan = FaultPlan{}) {
    OutputFile file;
    file.path = dir.file("out");
    ::unlink(file.path.c_str());
    file.fd = UniqueFd(::open(file.path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
    file.created = true;
    ScopedFaultPlan faults(plan);
    Status s = copyMarkedTo(reader, store, std::move(file), mode, bufferBytes);
    writes = faultCallCount(FaultOp::Write);
    return s;
  }
  std::string out() const { return TempDir::read(dir.file("out")); }

  TempDir dir;
  std::string path;
  LogReader reader;
  TitleStore store;
  int writes = 0;  // writes the last copy made

 private:
  int fd_ = -1;
};

const char* const header = "k #5/900　ＰＣ９８ 90/01/02 21:00";
const char* const titleLine = "k ★タイトル：ABC12345   90/01/02 21:00  たろう";
const char* const endPrompt = "- 番号またはコマンド(N:次 Q:終了)=N";

TEST(CopyCut, EveryShapeIsCopiedAsTheLogHoldsItWithoutThePageArtefacts) {
  struct Shape {
    const char* name;
    std::vector<std::string> lines;
  };
  const std::vector<Shape> shapes = {
      {"board message on one screen", {header, titleLine, "k 題名", "k ", "k 本文", endPrompt}},
      {"three screens with one-digit counts",
       {header, titleLine, "k 題名", "k 一頁", "- ( 1/  3)", "- ――――――――", "- コマンド(N:次頁 Q:中断)=", "- N",
        "k 二頁", "- ( 2/  3)", "- ――――――――", "- コマンド(N:次頁 Q:中断)=", "- N", "k 三頁", "- ( 3/  3)",
        "- ――――――――", endPrompt}},
      {"two-digit counts: page 2 of 12 is not the last",
       {header, titleLine, "k 題名", "k 一頁目", "-   2/ 12", "- （続く）", "- 番号またはコマンド(リターン:次頁)=",
        "- ", "k 三頁目", "-  12/ 12", "- （終わり）", endPrompt}},
      {"counter-shaped text lines stay",
       {header, titleLine, "k 題名", "k   1/  3 of the way", "k 次の行", "k さらに", "k ( 1/  3)", endPrompt}},
      {"library file and mail",
       {"k #3/120  ＰＣ９８ 90/01/02", "k タイトル　：高速ファイラ", "k 登録者：ABC12345  たろう",
        "k 登録日：90/01/02  サイズ：1000 バイト", "k 説明", "- 番号またはコマンド(R:読む N:次 Q:終了)=Q",
        "k #00012345         (1/1)", "k 発信日時　　　　：90/01/02 21:00", "k 発信者：ABC12345  　　たろう",
        "k 受信者：YUK00512", "k 同報　：なし", "k 件名　：やあ", "k 本文", "- コマンド(R:返信 Q:終了)=Q"}},
      {"software list over two pages",
       {"- コマンド=OSL", "- ＯＳＬ", "- オンライン・ソフトウェア・ライブラリ（ＯＳＬ）", "- ",
        "- 番号またはコマンドを入力して下さい", "- 1", "- ", "- 【ゲーム】　全 10 件",
        "- 　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス", "- ", "k  001. GAME01.LZH", "k ",
        "k  002. GAME02.LZH", "- 番号またはコマンドを入力して下さい", "- N", "- ", "k  003. GAME03.LZH",
        "- 番号またはコマンドを入力して下さい", "- Q", "- コマンド=OFF"}},
      {"notice joined across its page prompt",
       {"- ＊プロファイルを修正しますか（Y/N）=N", "- ", "n ★★　お知らせ　★★", "n 前半",
        "- リターンキーを押して下さい", "- ", "j 後半", "n ", "n 最後<LF>", "- お知らせを表示しますか（Y/N）=N",
        "- コマンド=B PC98", header, titleLine, "k 題名", "k 本文", endPrompt}},
      {"lines ending in LF alone stay so", {header, titleLine, "k 題名<LF>", "k 本文<LF>", endPrompt}},
      {"a lone 0x1A ends the message", {header, titleLine, "k 題名", "k 本文", "- <1A>", "- 後ろの行"}},
      {"the last message runs to the end of the log", {header, titleLine, "k 題名", "k 最後の行<noend>"}},
      {"a line of 10,000 bytes is copied whole",
       {header, titleLine, "k 題名", "k " + std::string(10000, 'y'), "k 本文", endPrompt}},
  };
  // With the messages read ahead on a thread, and without it, as where no
  // thread can be had.
  for (bool ahead : {true, false})
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    SCOPED_TRACE(ahead ? "read ahead" : "no thread");
    useCopyReadAhead(ahead);
    const Built b = build(s.lines);
    ScannedLog log(b.log);
    log.markAll();
    const std::uint32_t records = log.store.fullCount();
    ASSERT_TRUE(log.copy(CopyMode::Copy));
    EXPECT_EQ(log.out(), b.copy) << test::utf8(log.out());
    EXPECT_EQ(markedCount(), 0u);
    EXPECT_EQ(log.flagged(FlagMarked | FlagCut), 0u) << "Copy only clears the marks";
    // Cut writes the same bytes and flags every record.
    log.markAll();
    ASSERT_TRUE(log.copy(CopyMode::Cut));
    EXPECT_EQ(log.out(), b.copy);
    EXPECT_EQ(cutCount(), records);
    EXPECT_EQ(log.flagged(FlagCut), records);
  }
  useCopyReadAhead(true);
}

// Many more messages than are read ahead at a time, some too long to be
// read ahead, adjacent ones and ones far apart, in the order of a sorted
// store: every marked one is copied whole, in store order.
TEST(CopyCut, ManyMessagesReadAheadAreCopiedInStoreOrder) {
  std::vector<std::string> lines;
  std::vector<std::string> copies;
  for (int n = 0; n < 400; ++n) {
    std::vector<std::string> m = {"k #" + std::to_string(n + 1) + "/900　ＰＣ９８ 90/01/02 21:00", titleLine,
                                  "k 題名" + std::to_string(n)};
    const int lineCount = n % 7 == 3 ? 80 : 1 + n % 4;  // every seventh far more than a few kB
    for (int l = 0; l < lineCount; ++l) m.push_back("k " + std::to_string(n) + "番の本文の" + std::to_string(l) + "行目です。");
    m.push_back(endPrompt);
    copies.push_back(build(m).copy);
    lines.insert(lines.end(), m.begin(), m.end());
  }
  ScannedLog log(build(lines).log);
  ASSERT_EQ(log.store.fullCount(), 400u);
  std::map<std::uint32_t, std::string> copyOf;  // by serial
  for (std::uint32_t i = 0; i < 400; ++i) copyOf[log.store.recordAt(i).serial] = copies[i];
  // Pairs swapped, as a sort moves records: the store is no longer in log order.
  for (std::uint32_t i = 0; i + 1 < 400; i += 10) std::swap(log.store.recordAt(i), log.store.recordAt(i + 1));
  std::string want;
  for (std::uint32_t i = 0; i < 400; ++i) {
    if (i % 3 == 2) continue;
    toggleMark(log.store.recordAt(i));
    want += copyOf[log.store.recordAt(i).serial];
  }
  ASSERT_TRUE(log.copy(CopyMode::Copy));
  EXPECT_EQ(log.out(), want);
  EXPECT_EQ(markedCount(), 0u);
}

// A notice far longer than the viewer's 24,000 bytes, over many pages with
// a line split at each: the copy holds all of it, as the rewrite removes
// all of it.
TEST(CopyCut, ALongNoticeIsCopiedWhole) {
  std::vector<std::string> lines = {"- ＊プロファイルを修正しますか（Y/N）=N", "- "};
  for (int page = 0; page < 70; ++page) {
    for (int i = 0; i < 20; ++i) lines.push_back("n お知らせの" + std::to_string(page) + "頁の" + std::to_string(i) + "行目です。");
    lines.push_back("n 頁をまたぐ行の前半、");
    lines.push_back("- リターンキーを押して下さい");
    lines.push_back("- ");
    lines.push_back("j 後半。");
  }
  lines.push_back("- お知らせを表示しますか（Y/N）=N");
  const Built b = build(lines);
  ASSERT_GT(b.copy.size(), 40000u);
  ScannedLog log(b.log);
  ASSERT_EQ(log.store.fullCount(), 1u);
  log.markAll();
  ASSERT_TRUE(log.copy(CopyMode::Cut, 4096));
  EXPECT_EQ(log.out(), b.copy);
}

// The list's order, not the log's: a sorted store is written as it stands,
// and records hidden by a narrowing are written too.
TEST(CopyCut, RecordsAreWrittenInStoreOrderHiddenOnesIncluded) {
  const Built b = build({header, titleLine, "k 一番目", endPrompt, "k #6/900　ＰＣ９８ 90/01/02 21:00", titleLine,
                         "k 二番目", endPrompt});
  ScannedLog log(b.log);
  ASSERT_EQ(log.store.fullCount(), 2u);
  std::swap(log.store.recordAt(0), log.store.recordAt(1));
  log.store.setRecordCount(1);
  log.markAll();
  ASSERT_TRUE(log.copy(CopyMode::Copy));
  const std::string out = log.out();
  EXPECT_LT(out.find(sjis("二番目")), out.find(sjis("一番目")));
  EXPECT_NE(out.find(sjis("一番目")), std::string::npos);
}

// Three messages written a few bytes at a time: whichever write, flush or
// close fails, a Cut flags nothing and every mark stays.
TEST(CopyCut, ACutFlagsNothingUnlessItsFileIsSafelyOnTheDisk) {
  const Built b = build({header, titleLine, "k 一番目の本文です。", endPrompt, header, titleLine, "k 二番目の本文です。",
                         endPrompt, header, titleLine, "k 三番目の本文です。", endPrompt});
  ScannedLog log(b.log);
  ASSERT_EQ(log.store.fullCount(), 3u);
  constexpr std::size_t buffer = 64;
  log.markAll();
  ASSERT_TRUE(log.copy(CopyMode::Copy, buffer));
  const int writes = log.writes;
  ASSERT_GE(writes, 3);
  struct Fault {
    std::string name;
    FaultPlan plan;
  };
  std::vector<Fault> faults;
  for (int n = 1; n <= writes; ++n) {
    faults.push_back({"write " + std::to_string(n) + " fails", FaultPlan{}.failNth(FaultOp::Write, n, EIO)});
    faults.push_back({"write " + std::to_string(n) + " is short", FaultPlan{}.shortWriteNth(n, 5)});
  }
  faults.push_back({"the disk is full", FaultPlan{}.failNth(FaultOp::Write, 2, ENOSPC)});
  faults.push_back({"the file's fsync fails", FaultPlan{}.failNth(FaultOp::Fsync, 1, EIO)});
  faults.push_back({"the directory's fsync fails", FaultPlan{}.failNth(FaultOp::Fsync, 2, EIO)});
  faults.push_back({"the close fails", FaultPlan{}.failNth(FaultOp::Close, 1, EIO)});
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    log.markAll();
    EXPECT_FALSE(log.copy(CopyMode::Cut, buffer, f.plan));
    EXPECT_EQ(log.flagged(FlagCut), 0u);
    EXPECT_EQ(cutCount(), 0u);
    EXPECT_EQ(markedCount(), 3u);
    EXPECT_EQ(log.flagged(FlagMarked), 3u);
    resetCounters();
    for (std::uint32_t i = 0; i < 3; ++i) log.store.recordAt(i).flags = 0;
  }
}

// A Copy that fails keeps what reached the file: the records written whole
// before the failure lose their marks, the one being written and the later
// ones keep theirs, and the file holds the bytes written.
TEST(CopyCut, AFailedCopyKeepsTheMarksOfWhatItDidNotWrite) {
  const std::vector<std::string> first = {header, titleLine, "k 一番目", endPrompt};
  const std::vector<std::string> second = {header, titleLine, "k 二番目", endPrompt};
  std::vector<std::string> all = first;
  all.insert(all.end(), second.begin(), second.end());
  const Built b = build(all);
  const std::string firstCopy = build(first).copy;
  ScannedLog log(b.log);
  ASSERT_EQ(log.store.fullCount(), 2u);
  struct Case {
    const char* name;
    int failingWrite;  // one line per write: the first message's lines are writes 1 to 3
    std::uint32_t stillMarked;
    std::string written;
  };
  const Case cases[] = {
      {"the second message's first line", 4, 1, firstCopy},
      {"the second message's second line", 5, 1, firstCopy + sjis("#5/900　ＰＣ９８ 90/01/02 21:00\r\n")},
      {"the first message's last line", 3, 2, firstCopy.substr(0, firstCopy.find(sjis("一番目")))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.markAll();
    Status s = log.copy(CopyMode::Copy, 1, FaultPlan{}.failNth(FaultOp::Write, c.failingWrite, ENOSPC));
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().code, ErrorCode::DiskFull);
    EXPECT_EQ(markedCount(), c.stillMarked);
    EXPECT_EQ(log.store.recordAt(1).flags & FlagMarked, FlagMarked);
    EXPECT_EQ(log.out(), c.written);
    resetCounters();
    for (std::uint32_t i = 0; i < 2; ++i) log.store.recordAt(i).flags = 0;
  }
  // A close that fails leaves it unsure what reached the disk: every mark stays.
  log.markAll();
  EXPECT_FALSE(log.copy(CopyMode::Copy, 1, FaultPlan{}.failNth(FaultOp::Close, 1, EIO)));
  EXPECT_EQ(markedCount(), 2u);
}

// The commands around the dialog, on a headless screen: the file named is
// written, and a failure says whether anything was cut.
class CopyCommandTest : public ::testing::Test {
 protected:
  CopyCommandTest() {
    resetSettings();
    setScreenRows(25);
    textScreen().clearScreen();
    setKeySource(&keys);
    display.onPresent = [this](const HeadlessDisplay& d) {
      if (d.contains("中止しました") || d.contains("中断します")) notice = d.row(11);
    };
  }
  ~CopyCommandTest() override { setKeySource(nullptr); }

  HeadlessDisplay display;
  ScriptedKeySource keys;
  std::string notice;
};

TEST_F(CopyCommandTest, TheNoticeSaysWhatBecameOfTheMessages) {
  const Built b = build({header, titleLine, "k 本文", endPrompt});
  struct Case {
    const char* name;
    bool cut;
    FaultPlan plan;
    const char* notice;  // "" for none
    std::uint32_t cuts;
  };
  const Case cases[] = {
      {"a cut", true, FaultPlan{}, "", 1},
      {"a cut whose fsync fails", true, FaultPlan{}.failNth(FaultOp::Fsync, 1, EIO), "書込みに失敗したためカットを中止しました",
       0},
      {"a copy onto a full disk", false, FaultPlan{}.failNth(FaultOp::Write, 1, ENOSPC),
       "ディスクの容量不足のため処理を中断します", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedLog log(b.log);
    log.markAll();
    notice.clear();
    keys.key(KeyClr).text(log.dir.file("kept.txt")).key(KeyReturn).key(KeySpace);
    {
      ScopedFaultPlan faults(c.plan);
      if (c.cut) cutMarked(log.reader, log.store, log.path);
      else copyMarked(log.reader, log.store, log.path);
    }
    EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    EXPECT_EQ(notice.empty(), std::string(c.notice).empty());
    EXPECT_EQ(cutCount(), c.cuts);
    if (!*c.notice) {
      EXPECT_EQ(TempDir::read(log.dir.file("kept.txt")), b.copy);
    }
    while (keys.remaining()) keys.pop();
  }
}

// The dialog starts in writeDir when it is set (the Shift JIS the settings
// screen stores: a Japanese name is the host directory of that name), else
// in the log's own directory, and never lets the copy go into the log.
TEST_F(CopyCommandTest, TheDialogStartsInWriteDirOrBesideTheLog) {
  const Built b = build({header, titleLine, "k 本文", endPrompt});
  ScannedLog log(b.log);
  TempDir elsewhere;
  const std::string archive = elsewhere.file("書庫");
  ASSERT_EQ(::mkdir(archive.c_str(), 0700), 0);
  const std::string setting = sjis(archive + "/");
  ASSERT_LT(setting.size(), sizeof settings().config.writeDir) << "a temporary directory too long for the field";
  std::strcpy(settings().config.writeDir, setting.c_str());
  log.markAll();
  keys.text("in-writedir.txt").key(KeyReturn);
  copyMarked(log.reader, log.store, log.path);
  EXPECT_EQ(TempDir::read(archive + "/in-writedir.txt"), b.copy);

  settings().config.writeDir[0] = '\0';
  log.markAll();
  // The log refused (a beep, the list again), then a name beside it.
  keys.key(KeyClr).text("test.log").key(KeyReturn).key(KeyClr).text("beside.txt").key(KeyReturn);
  const int before = display.beepCount();
  copyMarked(log.reader, log.store, log.path);
  EXPECT_EQ(display.beepCount() - before, 1);
  EXPECT_EQ(TempDir::read(log.dir.file("beside.txt")), b.copy);
  EXPECT_EQ(TempDir::read(log.path), b.log);
}

}  // namespace
}  // namespace kiro
