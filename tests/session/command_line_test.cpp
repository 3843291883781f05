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

TEST(CommandLine, UsageTextIsByteForByteTheThirteenLines) {
  // Shift JIS of the lines as the user sees them, written out here on their
  // own so that a slip in the stored text shows.
  const char* lines[] = {
      "  Usage      KIRO [/|-option] [filename]",
      "",  // two spaces and 65 dashes
      "  option    h ? : \x83w\x83\x8B\x83v\x89\xE6\x96\xCA",
      "            b   : BEEP \x89\xB9\x82\xF0\x96\xC2\x82\xE7\x82\xB3\x82\xC8\x82\xA2",
      "            f   : \x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x83\x5C\x81[\x83g\x82\xB7\x82\xE9",
      "            n   : \x83\x82\x83m\x83N\x83\x8D\x81" "E\x83\x82\x81[\x83h",
      "            q   : \x8FI\x97\xB9\x8E\x9E\x82\xCC\x96\xE2\x82\xA2\x8D\x87\x82\xED\x82\xB9\x82\xF0\x82\xB5\x82\xC8\x82\xA2",
      "            r   : \x83\x8C\x83W\x83\x85\x81[\x83\x80\x8B@\x94\x5C ON",
      "            s   : \x83J\x81[\x83\x5C\x83\x8B\x82\xCC\x88\xDA\x93\xAE\x82\xF0 PIRKET \x83\x89\x83" "C\x83N\x82\xC9\x82\xB7\x82\xE9",
      "            t1  : \x83^\x83" "C\x83g\x83\x8B\x82\xC9\x83{\x81[\x83h\x96\xBC\x82\xF0\x95\x5C\x8E\xA6\x81i\x83" "f\x83t\x83H\x83\x8B\x83g\x81j",
      "            t2  : \x83^\x83" "C\x83g\x83\x8B\x82\xC9 ID \x82\xF0\x95\x5C\x8E\xA6",
      "            t3  : \x83^\x83" "C\x83g\x83\x8B\x82\xC9\x93\xFA\x95t\x82\xF0\x95\x5C\x8E\xA6",
      "  filename        \x83\x8D\x83O\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x81i\x8F\xC8\x97\xAA\x89\xC2\x81j",
  };
  std::string expected;
  for (const char* line : lines) {
    if (*line == '\0') expected.append(2, ' ').append(65, '-');
    else expected += line;
    expected += "\r\n";
  }
  expected += '\n';
  EXPECT_EQ(usageText(), expected);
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
