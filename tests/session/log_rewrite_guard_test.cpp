// The rewrite against what other programs do to the log while KIRO has it
// open: a program that holds it open for writing, edits of the bytes the
// scan read, and a KIRO.TMP standing in the way. Each refuses the rewrite
// with the log left as it is and the deletions kept, and a retry goes
// through once the cause is gone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos/file_io.h"
#include "platform/dos/file_status.h"
#include "session/log_rewrite.h"
#include "session/log_rewrite_fixture.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::RecordingUi;
using test::ScannedFile;
using test::TempDir;

// Three board messages, the second to be deleted; what follows its closing
// prompt before the third header is the user's own session text.
std::string threeMessages() {
  std::string log;
  for (int n = 1; n <= 3; ++n) {
    log += "#" + std::to_string(n) + "/900　ＰＣ９８ 90/01/02 21:00\r\n";
    log += "★タイトル：ABC12345   90/01/02 21:00  たろう\r\n";
    log += "題" + std::to_string(n) + "\r\n本文です。\r\n";
    log += "番号またはコマンド=N\r\n";
    if (n == 2) log += "コマンド=B PC98\r\n自分で打った行\r\n";
  }
  return test::sjis(log);
}

// What the rewrite leaves of it with the second message deleted.
std::string withoutTheSecond(const std::string& log) {
  const std::size_t from = log.find("#2/"), to = log.find(test::sjis("番号またはコマンド"), from);
  return log.substr(0, from) + log.substr(to);
}

// A child process that opens `path` with `flags`, says so on its pipe and
// then appends a line every two milliseconds (with write access) or only
// holds the file, until it is killed.
pid_t startHolder(const std::string& path, int flags) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    int fd = ::open(path.c_str(), flags);
    (void)!::write(ready[1], fd >= 0 ? "1" : "0", 1);
    for (int i = 0;; ++i) {
      if ((flags & O_ACCMODE) != O_RDONLY) {
        std::string line = "capture line " + std::to_string(i) + "\r\n";
        (void)!::write(fd, line.data(), line.size());
      }
      ::usleep(2000);
    }
  }
  ::close(ready[1]);
  char c = '0';
  if (pid < 0 || ::read(ready[0], &c, 1) != 1 || c != '1') pid = -1;
  ::close(ready[0]);
  return pid;
}

void stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(LogRewriteGuard, ALogHeldOpenForWritingIsNotReplacedUntilTheWriterLetsGo) {
  struct Case {
    const char* name;
    int flags;
    bool refused;
    bool self = false;  // this process holds the descriptor, not a child
  } cases[] = {
      {"a capture program appending on its descriptor", O_WRONLY | O_APPEND, true},
      {"a program holding it for reading and writing", O_RDWR | O_APPEND, true},
      {"a program only reading it", O_RDONLY, false},
      {"this program's own descriptor for writing", O_WRONLY | O_APPEND, false, true},
  };
  const std::string log = threeMessages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("capture.log", log);
    // The holder opens the log before this process does, so that it
    // inherits no descriptor of it.
    pid_t holder = c.self ? 0 : startHolder(path, c.flags);
    ASSERT_GE(holder, 0);
    UniqueFd own(c.self ? ::open(path.c_str(), c.flags) : -1);
    ScannedFile file(path);
    ASSERT_TRUE(file.scanned());
    file.store.recordAt(1).flags |= FlagDeleted;
    RecordingUi ui;
    ui.choices = {RewriteChoice::Retry};
    std::string appended;
    ui.onFailure = [&](const RewriteFailure&) {
      EXPECT_EQ(TempDir::read(path).substr(0, log.size()), log);
      EXPECT_TRUE(file.store.recordAt(1).flags & FlagDeleted);
      stop(holder);
      holder = 0;
      appended = TempDir::read(path).substr(log.size());
    };
    Status st = file.rewrite(ui);
    if (holder > 0) stop(holder);
    ASSERT_TRUE(st);
    if (c.refused) {
      ASSERT_EQ(ui.notices, std::vector<RewriteNotice>{RewriteNotice::HeldOpen});
      EXPECT_EQ(ui.failures[0].writerPid > 0, true);
      EXPECT_FALSE(ui.failures[0].writerName.empty());
      EXPECT_NE(failureDetail(ui.failures[0]).find("(pid " + std::to_string(ui.failures[0].writerPid) + ")"),
                std::string::npos);
      // Every line the writer appended before it let go is kept.
      EXPECT_FALSE(appended.empty());
      EXPECT_EQ(TempDir::read(path), withoutTheSecond(log) + appended);
    } else {
      EXPECT_TRUE(ui.notices.empty());
      EXPECT_EQ(TempDir::read(path), withoutTheSecond(log));
    }
    EXPECT_FALSE(test::exists(dir.file("KIRO.TMP")));
  }
}

// Edits of the same length inside the bytes the scan read, wherever they
// are, refuse the rewrite; bytes appended behind them do not (they are
// kept, as the other rewrite tests show).
TEST(LogRewriteGuard, AnyEditOfTheScannedBytesRefusesTheRewrite) {
  const std::string log = threeMessages();
  struct Edit {
    const char* name;
    std::string find;     // UTF-8; the edit replaces its first bytes
    std::size_t nth;      // which occurrence (0 = the first)
    std::string replace;  // as many bytes, raw
  } edits[] = {
      // Without the hash this widened the drop over the user's own lines up
      // to the next header.
      {"the prompt that closes the deleted message", "番号またはコマンド=N", 1, "XX"},
      {"the text of a kept message", "本文です。", 2, "ZZ"},
      {"one byte of the first header's date", "90/01/02", 0, "91"},
      {"a line end turned into two blanks", "自分で打った行\r\n", 0, test::sjis("自分で打った行") + "  "},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    TempDir dir;
    ScannedFile file(dir, log);
    ASSERT_TRUE(file.scanned());
    file.store.recordAt(1).flags |= FlagDeleted;
    std::string edited = log;
    const std::string what = test::sjis(e.find);
    std::size_t at = edited.find(what);
    for (std::size_t i = 0; i < e.nth; ++i) at = edited.find(what, at + 1);
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, e.replace.size(), e.replace);
    ASSERT_EQ(edited.size(), log.size());
    test::writeInPlace(file.path, edited);
    RecordingUi ui;
    Status st = file.rewrite(ui);
    ASSERT_FALSE(st);
    EXPECT_EQ(ui.notices, std::vector<RewriteNotice>{RewriteNotice::Changed});
    EXPECT_EQ(TempDir::read(file.path), edited);
    EXPECT_FALSE(test::exists(dir.file("KIRO.TMP")));
  }
}

// The hash follows the scan's reader: a scan reads the log front to back, so
// the hasher has every byte without a second read; fills that jump ahead or
// go back are made up for from the file, and the result is the hash of the
// bytes from the start either way.
TEST(LogRewriteGuard, TheScanHashCoversEveryScannedByteHoweverTheWindowWasFilled) {
  TempDir dir;
  std::string path = dir.file("gen.log");
  ASSERT_TRUE(test::writeGeneratedLog(path, 3, 300u << 10));
  const std::string bytes = TempDir::read(path);
  ASSERT_GT(bytes.size(), 3u * LogReader::chunkSize);

  ScannedFile file(path);
  ASSERT_TRUE(file.scanned());
  EXPECT_EQ(file.hasher.hashedBytes(), bytes.size());
  EXPECT_EQ(file.scan.hash.length, bytes.size());
  EXPECT_TRUE(checkScannedBytes(file.fd, file.scan.hash));

  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t chunk = LogReader::chunkSize;
  struct Fills {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> fills;  // offset, length
  } patterns[] = {
      {"in order", {{0, chunk}, {chunk, chunk}, {2 * chunk, chunk}}},
      {"a chunk read twice, a short one read on", {{0, chunk}, {0, chunk}, {chunk, 100}, {chunk, chunk}}},
      {"a jump over a chunk", {{0, chunk}, {2 * chunk, chunk}}},
      {"a jump back", {{chunk, chunk}, {0, chunk}}},
  };
  for (const Fills& p : patterns) {
    SCOPED_TRACE(p.name);
    ScanHasher hasher;
    for (auto [offset, length] : p.fills) hasher.chunkFilled(offset, data + offset, length);
    Result<ScannedHash> h = hasher.finish(file.fd, 3 * chunk);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->length, 3 * chunk);
    EXPECT_EQ(h->value, [&] {
      ScanHasher whole;
      whole.chunkFilled(0, data, 3 * chunk);
      return whole.finish(file.fd, 0)->value;
    }());
  }
  // The file shorter than the bytes to hash: changed.
  ScanHasher hasher;
  Result<ScannedHash> past = hasher.finish(file.fd, bytes.size() + 1);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().code, ErrorCode::Changed);
}

// A KIRO.TMP in the log's directory is never written over or removed; the
// notice tells what it is and how to remove it.
TEST(LogRewriteGuard, AKiroTmpInTheWayIsToldForWhatItIs) {
  const std::string log = threeMessages();
  struct Case {
    const char* name;
    bool marked;  // carries the mark of a KIRO rewrite
    bool locked;  // a running program holds its lock
    RewriteNotice notice;
    const char* detail;
  } cases[] = {
      {"the user's own file", false, false, RewriteNotice::TempExists, "rm "},
      {"one a rewrite left, no longer written", true, false, RewriteNotice::TempLeftOver, "rm "},
      {"one another KIRO is writing", true, true, RewriteNotice::TempInUse, "その修正が終わってから再試行して下さい"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string temp = dir.write("KIRO.TMP", "in the way");
    if (c.marked) {
      int fd = ::open(temp.c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(setFileMark(fd, "user.kiro", "log rewrite"));
      ::close(fd);
    }
    pid_t locker = -1;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    if (c.locked) {
      locker = ::fork();
      if (locker == 0) {
        int fd = ::open(temp.c_str(), O_RDWR);
        (void)!::write(ready[1], ::flock(fd, LOCK_EX) == 0 ? "1" : "0", 1);
        ::pause();
        ::_exit(0);
      }
      char r = '0';
      ASSERT_EQ(::read(ready[0], &r, 1), 1);
      ASSERT_EQ(r, '1');
    }
    ::close(ready[0]);
    ::close(ready[1]);
    ScannedFile file(dir, log);
    ASSERT_TRUE(file.scanned());
    file.store.recordAt(1).flags |= FlagDeleted;
    RecordingUi ui;
    Status st = file.rewrite(ui);
    if (locker > 0) stop(locker);
    ASSERT_FALSE(st);
    ASSERT_EQ(ui.notices, std::vector<RewriteNotice>{c.notice});
    EXPECT_EQ(ui.failures[0].path, temp);
    const std::string detail = test::utf8(failureDetail(ui.failures[0]));
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    if (c.notice != RewriteNotice::TempInUse) {
      EXPECT_NE(detail.find("rm '" + temp + "'"), std::string::npos) << detail;
    }
    EXPECT_EQ(TempDir::read(file.path), log);
    EXPECT_EQ(TempDir::read(temp), "in the way");
  }
}

}  // namespace
}  // namespace kiro
