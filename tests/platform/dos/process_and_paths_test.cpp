/*
 * Exercises the lookup of program, temporary and shell paths, the life of the work directory, and
 * the running of child processes. The lookups are driven by environment variables, which a guard
 * object changes and restores. The later tests instead assign the program-wide strings behind
 * tempDir(), programDir() and comspecPath() before calling the code that depends on them, and
 * clear them at the end so that later tests start from empty values. Child results are judged by
 * exit status and by the files the children leave behind.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/dos/child_process.h"
#include "platform/dos/system_paths.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

// Sets or unsets environment variables for one test and puts them back.
class EnvGuard {
 public:
  // A null value unsets the variable. The old value is copied into a string before the change,
  // because setenv may invalidate the pointer getenv returned; nullopt records "was not set",
  // which differs from set but empty.
  void set(const char* name, const char* value) {
    saved_.push_back({name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt});
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvGuard() {
    // Restores newest first: if one name was set twice, the earliest entry holds the original
    // value and has to be written last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SystemPaths, ProgramDirectoryFollowsTheHostRule) {
  struct Case {
    const char* kiroHome;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/opt/kiro", "/x", "/h", "/opt/kiro/"},
      {"/opt/kiro/", "/x", "/h", "/opt/kiro/"},
      {nullptr, "/x/cfg", "/h", "/x/cfg/kiro/"},
      {nullptr, "relative", "/h", "/h/.config/kiro/"},
      {nullptr, nullptr, "/home/u/", "/home/u/.config/kiro/"},
  };
  // KIRO_HOME wins and ends with exactly one slash whether or not it was given one. A relative
  // XDG_CONFIG_HOME is passed over, so "relative" with HOME "/h" gives "/h/.config/kiro/".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EnvGuard env;
    env.set("KIRO_HOME", c.kiroHome);
    env.set("XDG_CONFIG_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(findProgramDir(), c.expected);
  }
}

TEST(SystemPaths, TempDirectoryTakesTmpThenTempThenTmpdir) {
  struct Case {
    const char* tmp;
    const char* temp;
    const char* tmpdir;
    const char* expected;
  } cases[] = {
      {"/a", "/b", "/c", "/a"},
      {nullptr, "/b", "/c", "/b"},
      {"", "/b", nullptr, "/b"},
      {nullptr, nullptr, "/c", "/c"},
      {nullptr, nullptr, nullptr, "/prog/"},
  };
  // An empty TMP counts as unset, so the third row falls through to "/b". With none of the three
  // set, the directory passed in comes back unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EnvGuard env;
    env.set("TMP", c.tmp);
    env.set("TEMP", c.temp);
    env.set("TMPDIR", c.tmpdir);
    EXPECT_EQ(findTempDir("/prog/"), c.expected);
  }
}

TEST(SystemPaths, CommandInterpreterMustBeAnExecutableFile) {
  test::TempDir dir;
  std::string script = dir.writeScript("myshell", "");
  std::string plain = dir.write("plain", "");
  struct Case {
    const char* comspec;
    const char* shell;
    std::string expected;
  } cases[] = {
      {script.c_str(), "/bin/sh", script},
      {plain.c_str(), script.c_str(), script},
      {dir.path().c_str(), nullptr, "/bin/sh"},
      {nullptr, nullptr, "/bin/sh"},
  };
  // A candidate that fails the check passes the choice on: the plain file in COMSPEC yields to the
  // script in SHELL. The directory row matters because directories can carry execute permission
  // too, yet one is no interpreter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EnvGuard env;
    env.set("COMSPEC", c.comspec);
    env.set("SHELL", c.shell);
    EXPECT_EQ(findCommandInterpreter(), c.expected);
  }
  EnvGuard env;
  env.set("TEMP", nullptr);
  EXPECT_EQ(getEnv("TEMP"), "");
  env.set("TEMPDIR", "/t");
  EXPECT_EQ(getEnv("TEMP"), "");  // whole names only
}

TEST(SystemPaths, WorkDirectoryIsPrivateAndRemoved) {
  test::TempDir dir;
  tempDir() = dir.path();
  programDir() = dir.path() + "/prog/";
  ASSERT_TRUE(makeProgramDir());
  struct stat st;
  ASSERT_EQ(::stat(programDir().c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_TRUE(makeWorkDir());
  std::string work = workDir();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(work.rfind(dir.path() + "/kiro.", 0), 0u);
  ASSERT_EQ(::stat(work.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(workFilePath("KIROSORT.TMP"), work + "KIROSORT.TMP");
  std::string inside = workFilePath("KIRO.TMP");
  FILE* f = std::fopen(inside.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  removeWorkDir();
  EXPECT_TRUE(workDir().empty());
  EXPECT_NE(::access(work.c_str(), F_OK), 0);

  // The signal path removes the work files by name and then the directory.
  ASSERT_TRUE(makeWorkDir());
  work = workDir();
  for (const char* name : {"KIRO.TMP", "KIRO2.TMP", "KIROSORT.TMP", "KIRO.ISH"}) {
    FILE* w = std::fopen(workFilePath(name).c_str(), "w");
    ASSERT_TRUE(w);
    std::fclose(w);
  }
  removeWorkDirOnSignal();
  // A directory must be empty before it can be removed, so its absence also shows that all four
  // files went.
  EXPECT_NE(::access(work.c_str(), F_OK), 0);
  removeWorkDir();
  removeWorkDirOnSignal();  // nothing left to remove: harmless

  // The path now runs through a regular file, so no directory can be created there.
  programDir() = dir.write("afile", "") + "/";
  EXPECT_FALSE(makeProgramDir());
  programDir().clear();
  tempDir().clear();
}

// At namespace scope because the hooks are lambdas without captures. The counts are not reset
// between commands, so a later check for 1 means no further call was made.
int beforeCalls = 0, afterCalls = 0;

TEST(ChildProcess, RunsTheInterpreterWithTheHooksAround) {
  test::TempDir dir;
  comspecPath() = "/bin/sh";
  setChildProgramHooks([] { ++beforeCalls; }, [] { ++afterCalls; });
  std::string out = dir.file("out");
  // The quote, dollar sign, backquotes and spaces would each be altered or break the command if
  // shellQuote let the shell interpret them.
  std::string odd = "it's a $HOME `x` name";
  // A status of 3 can be mistaken neither for success nor for the shell's own 127.
  auto r = runShellCommand("printf %s " + shellQuote(odd) + " > " + shellQuote(out) + "; exit 3");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 3);
  EXPECT_EQ(test::TempDir::read(out), odd);
  EXPECT_EQ(beforeCalls, 1);
  EXPECT_EQ(afterCalls, 1);

  auto quiet = runShellCommand("echo hidden >&2", ChildTerminal::Keep, ChildStderr::DevNull);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(*quiet, 0);
  EXPECT_EQ(beforeCalls, 1);  // not handed over

  // An interpreter that cannot be started is a failure, not the status 127
  // a command of the shell's own would give.
  comspecPath() = dir.file("missing-shell");
  auto missing = runShellCommand("true");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
  comspecPath() = "/bin/sh";
  auto notFound = runShellCommand("no-such-command-anywhere 2>/dev/null");
  ASSERT_TRUE(notFound);
  EXPECT_EQ(*notFound, 127);
  setChildProgramHooks(nullptr, nullptr);
  comspecPath().clear();
}

TEST(ChildProcess, RunsAProgramQuietlyInItsDirectory) {
  test::TempDir dir;
  // The script writes relative names, so its files show which directory it ran in. Its cat ends
  // only at end of input, so a child left attached to a terminal would wait there.
  std::string tool = dir.writeScript("tool", "pwd > where; printf %s \"$1\" > arg; echo out; echo err >&2; "
                                             "cat > stdin; exit 4\n");
  ::mkdir(dir.file("out").c_str(), 0700);
  // The argument must reach the tool as one literal string; a shell parsing it would split it at
  // the semicolon and run x.
  auto r = runProgramQuietly(tool, {"a b;$(x)"}, dir.file("out"));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 4);
  EXPECT_EQ(test::TempDir::read(dir.file("out/where")), dir.file("out") + "\n");
  EXPECT_EQ(test::TempDir::read(dir.file("out/arg")), "a b;$(x)");
  EXPECT_EQ(test::TempDir::read(dir.file("out/stdin")), "");  // /dev/null, not the terminal

  auto noProgram = runProgramQuietly(dir.file("none"), {}, "");
  ASSERT_FALSE(noProgram);
  EXPECT_EQ(noProgram.error().code, ErrorCode::NotFound);
  // The tool exists here, so NotFound can only come from the missing directory.
  auto noDir = runProgramQuietly(tool, {}, dir.file("missing-dir"));
  ASSERT_FALSE(noDir);
  EXPECT_EQ(noDir.error().code, ErrorCode::NotFound);
}

}  // namespace
}  // namespace kiro
