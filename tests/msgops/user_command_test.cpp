#include "msgops/user_command.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "platform/dos/file_io.h"
#include "platform/dos/system_paths.h"
#include "platform/input/scripted_key_source.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

// Message texts as the walker would write them, counting its calls.
class FakeMessages : public CommandMessages {
 public:
  std::string context = "context message\r\n";
  std::string marked = "first marked\r\nsecond marked\r\n";
  bool failContext = false;
  int calls = 0;
  std::set<std::string> seenPaths;

  Status writeContextMessage(int fd) override {
    ++calls;
    if (failContext) return failWith(ErrorCode::DiskFull);
    return writeAll(fd, context);
  }
  Status writeMarkedMessages(int fd) override {
    ++calls;
    return writeAll(fd, marked);
  }
};

// Runs each test in a directory of its own with a private work directory
// and /bin/sh as the interpreter. Each pause needs a scripted key: a wait
// with none left ends the test program.
class UserCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(here_.entered());
    tempDir() = dir.path() + "/";
    ASSERT_TRUE(makeWorkDir());
    comspecPath() = "/bin/sh";
    setKeySource(&keys);
    context.logPath = dir.write("a b'$(touch PWNED).log", "the log\r\n");
    context.lineNumber = 1234;
    context.messages = &messages;
  }
  void TearDown() override {
    setKeySource(nullptr);
    removeWorkDir();
    tempDir().clear();
    comspecPath().clear();
  }

  // The names left in the private work directory.
  std::set<std::string> workFilesLeft() const {
    std::set<std::string> names;
    if (DIR* d = ::opendir(workDir().c_str())) {
      while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.insert(e->d_name);
      ::closedir(d);
    }
    return names;
  }
  bool exists(const std::string& name) const { return ::access(dir.file(name).c_str(), F_OK) == 0; }
  std::string out(const std::string& name = "out") const { return test::TempDir::read(dir.file(name)); }

  test::TempDir dir;
  test::ScopedCurrentDir here_{dir.path()};
  ScriptedKeySource keys;
  FakeMessages messages;
  UserCommandContext context;
};

TEST_F(UserCommand, WorkFilesHoldTheirMessagesAndAreRemovedAfterTheKey) {
  keys.text("xy");
  // Each macro gets its own file: $C the context message, $M the marked ones.
  EXPECT_EQ(runUserCommand("cat $C > c; cat $m > m; echo $C $M > names", context), CommandRun::Ran);
  EXPECT_EQ(out("c"), messages.context);
  EXPECT_EQ(out("m"), messages.marked);
  EXPECT_EQ(out("names"), workDir() + "KIRO.TMP " + workDir() + "KIRO2.TMP\n");
  EXPECT_EQ(messages.calls, 2);
  EXPECT_TRUE(workFilesLeft().empty());
  EXPECT_EQ(keys.consumed(), 1u);  // the pause took its key

  // $M alone takes the first name; the work files are private to the user.
  EXPECT_EQ(runUserCommand("stat -c %a $M > mode; cat $M > m", context), CommandRun::Ran);
  EXPECT_EQ(out("mode"), "600\n");
  EXPECT_EQ(out("m"), messages.marked);
  struct stat st;
  ASSERT_EQ(::stat(workDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(workFilesLeft().empty());
}

TEST_F(UserCommand, OtherMacrosAndTheCommandTextAsTyped) {
  keys.key(KeyReturn);
  EXPECT_EQ(runUserCommand("printf '%s|%s|%s' $F $L $T > Out", context), CommandRun::Ran);
  std::string temp = dir.path();
  EXPECT_EQ(out("Out"), context.logPath + "|1234|" + temp);  // not upper-cased, $T without its '/'
  EXPECT_FALSE(exists("PWNED"));
  EXPECT_EQ(messages.calls, 0);  // no work file was asked for
}

TEST_F(UserCommand, DroppedWithNothingRunAndNothingLeft) {
  struct Case {
    const char* name;
    const char* entry;
    bool failContext;
  };
  const Case cases[] = {
      {"unknown sequence", "touch ran $C $X", false},
      {"lone dollar at the end", "touch ran $", false},
      {"empty entry", "", false},
      {"blank entry", "   ", false},
      {"a work file cannot be written", "touch ran $M $C", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.failContext = c.failContext;
    EXPECT_EQ(runUserCommand(c.entry, context), CommandRun::Dropped);
    EXPECT_FALSE(exists("ran"));
    EXPECT_TRUE(workFilesLeft().empty());
    EXPECT_EQ(keys.consumed(), 0u);  // no pause either
  }

  // Without the private work directory no work file is made anywhere else.
  removeWorkDir();
  messages.failContext = false;
  EXPECT_EQ(runUserCommand("touch ran $C", context), CommandRun::Dropped);
  EXPECT_FALSE(exists("ran"));
  EXPECT_FALSE(exists("KIRO.TMP"));
  keys.key(KeyReturn);
  EXPECT_EQ(runUserCommand("touch ran", context), CommandRun::Ran);  // no work file needed
  EXPECT_TRUE(exists("ran"));
  ASSERT_TRUE(makeWorkDir());
}

TEST_F(UserCommand, AnInterpreterThatCannotStartIsReportedAndTheFilesGo) {
  comspecPath() = dir.file("no-such-shell");
  keys.key(KeyReturn);
  EXPECT_EQ(runUserCommand("cat $C", context), CommandRun::NotStarted);
  EXPECT_TRUE(workFilesLeft().empty());
  EXPECT_EQ(keys.consumed(), 1u);  // the pause came first, as after any command
}

TEST_F(UserCommand, MessageTextsNeverReachTheCommandLine) {
  messages.context = "'$(touch PWNED)' \"`touch PWNED`\"; touch PWNED\r\n";
  messages.marked = messages.context;
  keys.key(KeyReturn);
  EXPECT_EQ(runUserCommand("cat $C $M > out", context), CommandRun::Ran);
  EXPECT_EQ(out(), messages.context + messages.marked);
  EXPECT_FALSE(exists("PWNED"));
}

TEST_F(UserCommand, TheChildNeitherInheritsDescriptorsNorEndsTheProgramWithCtrlC) {
  // A log and a file made through the file services stay the program's own.
  auto log = openFile(context.logPath, OpenMode::Read);
  ASSERT_TRUE(log);
  auto made = createFile(dir.file("made"), CreateMode::Truncate);
  ASSERT_TRUE(made);
  keys.keys({KeyReturn, KeyReturn});
  EXPECT_EQ(runUserCommand("ls /proc/$$$$/fd > fds", context), CommandRun::Ran);
  std::string fds = "\n" + out("fds");
  EXPECT_EQ(fds.find("\n" + std::to_string(*log) + "\n"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("\n" + std::to_string(*made) + "\n"), std::string::npos) << fds;
  ::close(*log);
  ::close(*made);

  // CTRL+C sends SIGINT to the terminal's whole foreground group: this
  // program among them, which must live on.
  EXPECT_EQ(runUserCommand("kill -INT $$PPID; kill -QUIT $$PPID; touch after", context), CommandRun::Ran);
  EXPECT_TRUE(exists("after"));
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_IGN);  // given back after the child
}

}  // namespace
}  // namespace kiro
