#include "session/command_line.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/log_session.h"
#include "config/settings.h"
#include "platform/dos/path_expand.h"
#include "platform/dos/file_services.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

CommandLineAction parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  std::string prog = "kiro";
  argv.push_back(prog.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  logSession().logPath.clear();
  settings().session.optionFlags = 0xFF;  // parseCommandLine clears them
  settings().session.selectorSortByName = 0;
  return parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(CommandLine, OptionsAndFileName) {
  using W = std::vector<std::string>;
  using namespace option;
  struct Case {
    const char* name;
    W words;
    CommandLineAction action;
    std::uint8_t flags;
    std::uint8_t column;
    const char* file;
  } cases[] = {
      {"nothing", W{}, CommandLineAction::Run, 0, 0xFF, ""},
      {"two words", W{"-n", "-r"}, CommandLineAction::Run, monochrome | resume, 0xFF, ""},
      {"one word takes R as a name", W{"-nr"}, CommandLineAction::Run, monochrome | fileGiven, 0xFF, "r"},
      {"t2 and a name keeping its case", W{"-t2", "Logs/Jan.LOG"}, CommandLineAction::Run, fileGiven, 1,
       "Logs/Jan.LOG"},
      {"upper-case letters", W{"-T3", "-B", "-Q", "-S"}, CommandLineAction::Run, beepOff | noQuitQuery | pirketCursor,
       2, ""},
      {"f also sorts the selector", W{"-f"}, CommandLineAction::Run, sortFileNames, 0xFF, ""},
      {"a name behind t1", W{"-t1x"}, CommandLineAction::Run, fileGiven, 0, "x"},
      {"later name wins", W{"a.log", "-b", "b.log"}, CommandLineAction::Run, fileGiven | beepOff, 0xFF, "b.log"},
      {"slash is a path", W{"/var/log/a.log"}, CommandLineAction::Run, fileGiven, 0xFF, "/var/log/a.log"},
      {"t4", W{"-t4"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"t alone", W{"-t"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"unknown letter", W{"-x"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"lone dash", W{"-"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"h", W{"-h"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"H", W{"-H"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"question mark", W{"-?"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"long help", W{"--help"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"other long option", W{"--beep"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"version", W{"-n", "--version"}, CommandLineAction::Version, 0, 0xFF, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.words), c.action);
    if (c.action != CommandLineAction::Run) continue;
    EXPECT_EQ(settings().session.optionFlags, c.flags);
    EXPECT_EQ(settings().session.titleColumn, c.column);
    EXPECT_EQ(logSession().logPath, c.file);
    EXPECT_EQ(settings().session.selectorSortByName, (c.flags & sortFileNames) ? 1 : 0);
  }
}

TEST(CommandLine, UsageHasThirteenLinesAndOneMoreLineFeed) {
  std::string_view u = usageText();
  int lines = 0;
  for (std::size_t at = u.find("\r\n"); at != std::string_view::npos; at = u.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 13);
  EXPECT_EQ(u.substr(0, 42), "  Usage      KIRO [/|-option] [filename]\r\n");
  std::string rule(2, ' ');
  rule.append(65, '-').append("\r\n");
  EXPECT_EQ(u.substr(42, 69), rule);
  EXPECT_TRUE(u.ends_with("\r\n\n"));
}

class ExpandPath : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cwd = currentDir();
    ASSERT_TRUE(cwd);
    saved = *cwd;
    ASSERT_TRUE(changeDir(dir.path()));
    auto here = currentDir();
    ASSERT_TRUE(here);
    base = *here;  // the real path, with its trailing '/'
    dir.write("a.log", "x");
    ::mkdir(dir.file("sub").c_str(), 0700);
  }
  void TearDown() override { (void)changeDir(saved); }
  test::TempDir dir;
  std::string saved, base;
};

TEST_F(ExpandPath, GivesAFullPathOrADirectoryPattern) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"a.log", base + "a.log"},
      {"./sub/../a.log", base + "a.log"},
      {"sub", base + "sub/*"},
      {"sub/", base + "sub/*"},
      {"new.txt", base + "new.txt"},
      {"newdir", base + "newdir/*"},
      {"*.log", base + "*.log"},
      {base + "sub", base + "sub/*"},
      {"/", "/*"},
      {"A.LOG", base + "A.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string p = c.input;
    ASSERT_TRUE(expandPath(p));
    EXPECT_EQ(p, c.expected);
  }
  std::string empty;
  EXPECT_FALSE(expandPath(empty));
  EXPECT_TRUE(empty.empty());
}

TEST_F(ExpandPath, TildeIsTheHomeDirectory) {
  const char* old = std::getenv("HOME");
  std::string keep = old ? old : "";
  ::setenv("HOME", base.c_str(), 1);
  std::string p = "~/a.log";
  ASSERT_TRUE(expandPath(p));
  EXPECT_EQ(p, base + "a.log");
  p.assign(1, '~');
  ASSERT_TRUE(expandPath(p));
  std::string homePattern = base;  // base ends with '/'
  homePattern.push_back('*');
  EXPECT_EQ(p, homePattern);
  if (old) ::setenv("HOME", keep.c_str(), 1);
  else ::unsetenv("HOME");
}

}  // namespace
}  // namespace kiro
