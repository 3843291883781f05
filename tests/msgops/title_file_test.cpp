/*
 * Checks that titles written through the on-screen dialog are byte for byte what `runList` writes
 * for the same log, and that a failed write or close is reported without harming a file that was
 * already there. The fixture scans a sample log into `store`; `writeInto` queues the dialog's keys
 * and then runs the output, while `listed` reads the log again by its path and supplies the
 * expected bytes. Each presented frame adds its row 11 to `rows11`, which `shown` searches, so a
 * notice already dismissed can still be checked.
 */
#include "msgops/title_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "msgops/list_command.h"
#include "platform/dos/fault_plan.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::TempDir;

// The lines of a Title or Tag output, CR LF kept.
std::vector<std::string> linesOf(const std::string& s) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < s.size();) {
    std::size_t end = s.find("\r\n", at);
    // Text after the last CR LF becomes a line of its own: "a\r\nb" gives "a\r\n" and "b", and an
    // empty string gives no lines.
    end = end == std::string::npos ? s.size() : end + 2;
    lines.push_back(s.substr(at, end - at));
    at = end;
  }
  return lines;
}

class TitleFileTest : public ::testing::Test {
 protected:
  TitleFileTest() {
    // Settings, screen and key source are reached through global functions, so they are set afresh
    // here; otherwise a column or key source from an earlier test would carry over.
    resetSettings();
    setScreenRows(25);
    textScreen().clearScreen();
    setKeySource(&keys);
    display.onPresent = [this](const HeadlessDisplay& d) { rows11.push_back(d.row(11)); };
    logPath = dir.write("sample.log", TempDir::read(KIRO_SOURCE_DIR "/examples/sample.log"));
    fd = ::open(logPath.c_str(), O_RDONLY);
    // EXPECT rather than ASSERT, since ASSERT returns from the function with a value, which a
    // constructor does not allow.
    EXPECT_TRUE(reader.openReadBuffer(fd));
    EXPECT_TRUE(scanLog(reader, store));
  }
  ~TitleFileTest() override {
    // The global key source points at the member `keys`, so it is taken back before that member is
    // destroyed.
    setKeySource(nullptr);
    reader.closeReadBuffer();
    ::close(fd);
  }

  // `kiro --list` of the same log into a file.
  std::string listed(TitleOutputForm form, std::uint8_t column) {
    ListOptions opts{form, column, logPath};
    const std::string out = dir.file("listed");
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = ::open("/dev/null", O_WRONLY);
    EXPECT_EQ(runList(opts, outFd, errFd), 0);
    ::close(outFd);
    ::close(errFd);
    return TempDir::read(out);
  }

  // The title output into `name` through the dialog; the notice it ends
  // with is dismissed with SPACE.
  void writeInto(const std::string& name, TitleOutputForm form) {
    keys.key(KeyClr).text(dir.file(name)).key(KeyReturn).key(KeySpace);
    writeTitles(store, logPath, form);
  }
  bool shown(const std::string& text) const {
    return std::any_of(rows11.begin(), rows11.end(), [&](const std::string& r) { return r.find(text) != r.npos; });
  }

  HeadlessDisplay display;
  ScriptedKeySource keys;
  TempDir dir;
  std::string logPath;
  int fd = -1;
  LogReader reader;
  TitleStore store;
  std::vector<std::string> rows11;
};

TEST_F(TitleFileTest, TitleAndTagFilesAreTheBytesOfKiroList) {
  // Guards against a sample so small that two nearly empty outputs would match.
  ASSERT_GT(store.recordCount(), 10u);
  int n = 0;
  for (TitleOutputForm form : {TitleOutputForm::Title, TitleOutputForm::Tag}) {
    for (std::uint8_t column : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(form)) + " column " + std::to_string(column));
      // The dialog takes its column from the settings, `listed` from its argument; both must get
      // the same one.
      settings().session.titleColumn = column;
      // Six runs write out0 to out5, so no run meets the file of an earlier one.
      const std::string name = "out" + std::to_string(n++);
      writeInto(name, form);
      EXPECT_EQ(TempDir::read(dir.file(name)), listed(form, column));
    }
  }
  EXPECT_TRUE(shown("只今、タイトルを出力中"));
  EXPECT_TRUE(shown("タイトル出力は正常に終了しました"));
  EXPECT_EQ(keys.remaining(), 0u);
}

// The list's order and selection: a sorted store, a narrowing that shows
// only some records, and cut and deleted records (one both) left out.
TEST_F(TitleFileTest, TheFileFollowsTheListsOrderAndSelection) {
  const std::vector<std::string> all = linesOf(listed(TitleOutputForm::Tag, 1));
  const std::uint32_t count = store.recordCount();
  ASSERT_EQ(all.size(), count);
  ASSERT_LE(count, TitleStore::recordsPerBlock) << "the records are reversed in one block";
  std::reverse(&store.recordAt(0), &store.recordAt(count - 1) + 1);
  // After the reversal the first two log records sit at the end, so lowering the count hides them:
  // of 12 records, indexes 10 and 11 go.
  store.setRecordCount(count - 2);  // the first two in log order are hidden
  store.recordAt(0).flags = FlagDeleted;
  store.recordAt(3).flags = FlagCut | FlagDeleted;
  store.recordAt(count - 3).flags = FlagCut;
  std::string expected;
  for (std::uint32_t i = 0; i < count - 2; ++i)
    if (i != 0 && i != 3 && i != count - 3) expected += all[count - 1 - i];
  settings().session.titleColumn = 1;
  writeInto("out", TitleOutputForm::Tag);
  EXPECT_EQ(TempDir::read(dir.file("out")), expected);
}

// A write or a close that fails says so; a file the dialog made is removed,
// one that existed keeps its bytes.
TEST_F(TitleFileTest, AFailedWriteOrCloseRemovesOnlyAFileItMade) {
  struct Case {
    const char* name;
    FaultPlan plan;
    bool existed;
  };
  const Case cases[] = {
      {"write, new file", FaultPlan{}.failNth(FaultOp::Write, 1, ENOSPC), false},
      {"close, new file", FaultPlan{}.failNth(FaultOp::Close, 1, EIO), false},
      {"write, existing file", FaultPlan{}.failNth(FaultOp::Write, 1, EIO), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(dir.file("out").c_str());
    if (c.existed) dir.write("out", "before\r\n");
    // A notice left from the previous case would otherwise satisfy the checks below.
    rows11.clear();
    {
      ScopedFaultPlan faults(c.plan);
      writeInto("out", TitleOutputForm::Title);
    }
    EXPECT_TRUE(shown("ディスクの容量不足のため処理を中断します"));
    EXPECT_FALSE(shown("正常に終了しました"));
    // Whether the file exists afterwards must equal whether it existed before.
    EXPECT_EQ(::access(dir.file("out").c_str(), F_OK) == 0, c.existed);
    if (c.existed) {
      EXPECT_EQ(TempDir::read(dir.file("out")), "before\r\n");
    }
    while (keys.remaining()) keys.pop();
  }
}

}  // namespace
}  // namespace kiro
