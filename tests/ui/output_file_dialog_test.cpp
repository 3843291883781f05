#include "ui/output_file_dialog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/fault_plan.h"
#include "platform/input/edit_field.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace kiro::test {
namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

class OutputFileDialogTest : public UiTest {
 public:
  OutputFileDialogTest() {
    // The edit line each time it changed while the dialog waited for a key.
    display.onPresent = [this](const HeadlessDisplay& d) {
      std::string line = trimmed(d.text(13, 13, 54));
      if (editLines.empty() || editLines.back() != line) editLines.push_back(line);
      spill = d.text(13, 67, 2);
      frame = d.dump();
    };
  }

  Result<OutputFile> run(std::vector<std::string> refused = {}) {
    return runOutputFileDialog(style, OutputFileRequest{sjis("コピー先ファイル名を指定して下さい"), base(), refused});
  }
  // The directory the dialog starts in, with its '/', and a file in it.
  std::string base() const { return here + "/"; }
  std::string path(const std::string& name) const { return base() + name; }
  void write(const std::string& name, const std::string& bytes) const { writeBytes(path(name), bytes); }
  std::string read(const std::string& name) const { return TempDir::read(path(name)); }
  // Replaces the edit text by `typedUtf8` and presses RETURN.
  void type(const std::string& typedUtf8) { keys.key(KeyClr).text(typedUtf8).key(KeyReturn); }
  void press(KeyCode k) { keys.key(k); }

  TempDir dir;
  std::string here = dir.path();
  std::vector<std::string> editLines;
  std::string spill;  // the two cells right of the edit line
  std::string frame;
};

// Each case types names until one is taken; the dialog hands back that
// file positioned for the append, and "NEW" written there must land where
// the case says, with the file the case protects left as it was.
TEST_F(OutputFileDialogTest, TypedNamesOpenCreateListOrRefuse) {
  using T = OutputFileDialogTest;
  struct Case {
    const char* name;
    std::function<void(T&)> setup;
    std::function<void(T&)> script;
    const char* taken;    // the path handed back, in the case's directory
    const char* written;  // the file "NEW" lands in
    const char* content;  // its bytes afterwards
    bool created;
    int beeps;
    const char* untouched = nullptr;  // a file that keeps its bytes
    const char* untouchedBytes = nullptr;
    bool openFails = false;  // the first open of a file fails (no permission)
  };
  auto file = [](const char* name, const char* bytes) { return [=](T& t) { t.write(name, bytes); }; };
  auto subdir = [](T& t) {
    ::mkdir(t.path("sub").c_str(), 0755);
    t.write("sub/a.txt", "A");
  };
  auto typeThenOk = [](const char* first) {
    return [=](T& t) {
      t.type(first);
      t.type("ok.txt");
    };
  };
  const Case cases[] = {
      {"a new name is created", nullptr, [](T& t) { t.type(t.path("new.txt")); }, "new.txt", "new.txt", "NEW",
       true, 0},
      {"a relative name is taken in the directory shown", nullptr, [](T& t) { t.type("rel.txt"); }, "rel.txt",
       "rel.txt", "NEW", true, 0},
      {"a name in Japanese keeps its characters", nullptr, [](T& t) { t.type("日本語.txt"); }, "日本語.txt",
       "日本語.txt", "NEW", true, 0},
      {"an existing file ending in 0x1A", file("old.txt", "abc\x1a"), [](T& t) { t.type("old.txt"); }, "old.txt",
       "old.txt", "abcNEW", false, 0},
      {"an existing file without an end mark", file("old.txt", "abc"), [](T& t) { t.type("old.txt"); }, "old.txt",
       "old.txt", "abcNEW", false, 0},
      {"an existing empty file", file("old.txt", ""), [](T& t) { t.type("old.txt"); }, "old.txt", "old.txt", "NEW",
       false, 0},
      {"a file holding only the end mark", file("old.txt", "\x1a"), [](T& t) { t.type("old.txt"); }, "old.txt",
       "old.txt", "NEW", false, 0},
      {"RETURN on the proposed name", file("a.txt", "A"), [](T& t) { t.press(KeyReturn); }, "a.txt", "a.txt",
       "ANEW", false, 0},
      {"a directory with '/' is listed and its first name proposed", subdir,
       [](T& t) {
         t.type(t.path("sub/"));
         t.press(KeyReturn);
       },
       "sub/a.txt", "sub/a.txt", "ANEW", false, 0},
      {"a directory without '/'", subdir,
       [](T& t) {
         t.type("sub");
         t.press(KeyReturn);
       },
       "sub/a.txt", "sub/a.txt", "ANEW", false, 0},
      {"a missing directory beeps", nullptr, typeThenOk("nowhere/"), "ok.txt", "ok.txt", "NEW", true, 1},
      {"a file in a missing directory beeps", nullptr, typeThenOk("nowhere/r.txt"), "ok.txt", "ok.txt", "NEW", true,
       1},
      {"the log being read is refused", file("log", "LOG"), typeThenOk("log"), "ok.txt", "ok.txt", "NEW", true, 1,
       "log", "LOG"},
      {"a hard link to the log is refused",
       [](T& t) {
         t.write("log", "LOG");
         ::link(t.path("log").c_str(), t.path("alias").c_str());
       },
       typeThenOk("alias"), "ok.txt", "ok.txt", "NEW", true, 1, "log", "LOG"},
      {"a FIFO is refused without waiting for a writer", [](T& t) { ::mkfifo(t.path("fifo").c_str(), 0600); },
       typeThenOk("fifo"), "ok.txt", "ok.txt", "NEW", true, 1},
      {"the user's own symbolic link leads to its file",
       [](T& t) {
         t.write("target.txt", "T");
         ::symlink("target.txt", t.path("mine").c_str());
       },
       [](T& t) { t.type("mine"); }, "mine", "target.txt", "TNEW", false, 0},
      {"a dangling link is never created through", [](T& t) { ::symlink("made.txt", t.path("dangling").c_str()); },
       typeThenOk("dangling"), "ok.txt", "ok.txt", "NEW", true, 1},
      {"a file that cannot be opened is not emptied", file("locked.txt", "KEEP"), typeThenOk("locked.txt"),
       "ok.txt", "ok.txt", "NEW", true, 1, "locked.txt", "KEEP", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    here = dir.file("case" + std::to_string(n++));
    ASSERT_EQ(::mkdir(here.c_str(), 0755), 0);
    if (c.setup) c.setup(*this);
    c.script(*this);
    const int before = display.beepCount();
    FaultPlan plan;
    if (c.openFails) plan.failNth(FaultOp::Open, 1, EACCES);
    Result<OutputFile> out = [&] {
      ScopedFaultPlan faults(plan);
      return run({path("log")});
    }();
    ASSERT_TRUE(out) << frame;
    EXPECT_EQ(display.beepCount() - before, c.beeps);
    EXPECT_EQ(out->path, path(c.taken));
    EXPECT_EQ(out->created, c.created);
    ASSERT_EQ(::write(out->fd.get(), "NEW", 3), 3);
    out->fd = UniqueFd();
    EXPECT_EQ(read(c.written), c.content);
    if (c.untouched) {
      EXPECT_EQ(read(c.untouched), c.untouchedBytes);
    }
    EXPECT_NE(::access(path("made.txt").c_str(), F_OK), 0) << "made through a dangling link";
    EXPECT_EQ(keys.remaining(), 0u);
  }
}

TEST_F(OutputFileDialogTest, NewFilesGetTheUsersModeAndOldOnesKeepTheirs) {
  const mode_t mask = ::umask(027);
  dir.write("old.txt", "x");
  ::chmod(dir.file("old.txt").c_str(), 0604);
  type("new.txt");
  Result<OutputFile> made = run();
  type("old.txt");
  Result<OutputFile> old = run();
  ::umask(mask);
  ASSERT_TRUE(made);
  ASSERT_TRUE(old);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(dir.file("old.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// Appending through a link that someone else put there could write any
// file the user may write: refused. Only root can make such a link here.
TEST_F(OutputFileDialogTest, SomeoneElsesSymbolicLinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  dir.write("target.txt", "T");
  ASSERT_EQ(::symlink("target.txt", dir.file("theirs").c_str()), 0);
  ASSERT_EQ(::lchown(dir.file("theirs").c_str(), 65534, 65534), 0);
  type("theirs");
  keys.key(KeyEsc);
  const int before = display.beepCount();
  EXPECT_FALSE(run());
  EXPECT_EQ(display.beepCount() - before, 1);
  EXPECT_EQ(TempDir::read(dir.file("target.txt")), "T");
}

// The proposals are the directory's names in byte order, directories with
// '/', without dot-files and without names the screen cannot show; UP at
// the first and DOWN at the last beep and keep the proposal.
TEST_F(OutputFileDialogTest, UpAndDownStepThroughTheNamesInByteOrder) {
  for (const char* name : {"b.txt", "A.txt", ".hidden", "\x01" "ctl", "\xff" "bad.txt"}) dir.write(name, "");
  dir.write("日本.txt", "");
  ::mkdir(dir.file("c").c_str(), 0755);
  keys.keys({KeyUp, KeyDown, KeyDown, KeyDown, KeyDown, KeyEsc});
  const int before = display.beepCount();
  Result<OutputFile> out = run();
  EXPECT_FALSE(out);
  EXPECT_EQ(out.error().code, ErrorCode::Cancelled);
  EXPECT_EQ(display.beepCount() - before, 2);
  const std::string d = base();
  EXPECT_EQ(editLines, (std::vector<std::string>{d + "A.txt", d + "b.txt", d + "c/", d + "日本.txt"}));
}

TEST_F(OutputFileDialogTest, AnEmptyDirectoryShowsThePathAlone) {
  keys.keys({KeyDown, KeyUp, KeyEsc});
  const int before = display.beepCount();
  EXPECT_FALSE(run());
  EXPECT_EQ(display.beepCount() - before, 2);
  EXPECT_EQ(editLines, std::vector<std::string>{base()});
}

// A path longer than the 54 cells of the edit line shows its end, where the
// cursor stands, and nothing spills onto the frame.
TEST_F(OutputFileDialogTest, ALongPathScrollsInsideTheEditLine) {
  std::string deep = base();
  for (int i = 0; i < 6; ++i) {
    deep += "directory-" + std::to_string(i) + "/";
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  }
  const std::string full = deep + "the-file-at-the-end.txt";
  writeBytes(full, "");
  ASSERT_GT(full.size(), 54u);
  keys.key(KeyEsc);
  EXPECT_FALSE(runOutputFileDialog(style, OutputFileRequest{"?", deep, {}}));
  ASSERT_FALSE(editLines.empty());
  EXPECT_EQ(editLines.back(), full.substr(full.size() - 53));
  EXPECT_EQ(spill, "  ");
}

TEST_F(OutputFileDialogTest, HelpShowsTheKeysAndComesBackToTheEditLine) {
  dir.write("a.txt", "");
  std::string helpFrame;
  display.onPresent = [&](const HeadlessDisplay& d) {
    if (helpFrame.empty() && d.contains("<< KIRO HELP >>")) helpFrame = d.dump();
    frame = d.dump();
  };
  keys.key(KeyHelp).key(KeySpace).key(KeyEsc);
  EXPECT_FALSE(run());
  ASSERT_FALSE(helpFrame.empty());
  auto rowOf = [](const std::string& dump, int r) {
    std::size_t at = 0;
    for (int i = 0; i < r; ++i) at = dump.find('\n', at) + 1;
    return dump.substr(at, dump.find('\n', at) - at);
  };
  EXPECT_NE(rowOf(helpFrame, 3).find("<< KIRO HELP >>"), std::string::npos);
  EXPECT_NE(rowOf(helpFrame, 4).find("↑↓    ファイル検索"), std::string::npos);
  EXPECT_NE(rowOf(helpFrame, 13).find("絶対パス名を入力"), std::string::npos);
  EXPECT_EQ(keys.remaining(), 0u);
}

// ESC leaves nothing behind: no file, the window gone, the function-key
// row blank, the editor's exit keys as the caller had them.
TEST_F(OutputFileDialogTest, EscapeCancelsAndPutsEverythingBack) {
  textScreen().putText(11, 0, 0x01, std::string(80, 'x'));
  exitEnabled().setOnly({ExitKey::F10});
  const ExitKeyTable before = exitEnabled();
  keys.text("typed").key(KeyEsc);
  Result<OutputFile> out = run();
  EXPECT_FALSE(out);
  EXPECT_EQ(rowNow(11), std::string(80, 'x'));
  EXPECT_EQ(exitEnabled().keys, before.keys);
  EXPECT_EQ(TempDir::read(dir.file("typed")), "");
  EXPECT_EQ(::access(dir.file("typed").c_str(), F_OK), -1);
  exitEnabled().clear();
}

TEST_F(OutputFileDialogTest, NoWindowCancelsWithoutReadingAKey) {
  keys.key(KeyReturn);
  textScreen().failNextAllocation();
  EXPECT_FALSE(run());
  EXPECT_EQ(keys.remaining(), 1u);
  while (keys.remaining()) keys.pop();
}

}  // namespace
}  // namespace kiro::test
