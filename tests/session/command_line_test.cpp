/*
 * Checks how command-line words become session settings, how the usage text is laid out byte for
 * byte, and how a typed path is expanded. The parser hands back only an action; flags, title
 * column and file name land in the global settings and log session, so the parser cases fill most
 * of those with stale values before a call and read them afterwards. The path cases run inside a
 * temporary directory made the current one, which gives relative inputs a known full result.
 */
#include "session/command_line.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/log_session.h"
#include "config/settings.h"
#include "platform/dos/path_expand.h"
#include "platform/dos/path_names.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

// Takes the words by value because argv needs writable char pointers; they point into these
// strings, which live until the call returns.
CommandLineAction parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  std::string prog = "kiro";
  argv.push_back(prog.data());
  for (std::string& w : words) argv.push_back(w.data());
  // Ends argv with a null pointer as main's does. The count passed below leaves it out: for "-n"
  // "-r" the vector holds four entries and argc is 3.
  argv.push_back(nullptr);
  // Emptied so that a name left by the previous case cannot pass for this one's.
  logSession().logPath.clear();
  settings().session.optionFlags = 0xFF;  // parseCommandLine clears them
  settings().session.selectorSortByName = 0;
  return parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

// A word holds one option, and what follows its letter (or its digit, for t) is taken as the file
// name: "-nr" is n plus the name "r", so a further "a.log" makes two names and gives Usage.
TEST(CommandLine, OptionsAndFileName) {
  using W = std::vector<std::string>;
  using namespace option;
  struct Case {
    const char* name;
    W words;
    CommandLineAction action;
    std::uint8_t flags;
    // The digit of -t less one, or 0xFF without -t. parse() does not preset it, yet the "-f" row
    // expects 0xFF right after a row that left 2, so the parser has to reset it itself.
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
      {"two names", W{"a.log", "-b", "b.log"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"a name behind an option and another", W{"-nr", "a.log"}, CommandLineAction::Usage, 0, 0xFF, ""},
      {"empty words are no names", W{"", "a.log", ""}, CommandLineAction::Run, fileGiven, 0xFF, "a.log"},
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
    // For Usage and Version just the action counts; the flags, column and file in those rows are
    // fillers that are not compared.
    if (c.action != CommandLineAction::Run) continue;
    EXPECT_EQ(settings().session.optionFlags, c.flags);
    EXPECT_EQ(settings().session.titleColumn, c.column);
    EXPECT_EQ(logSession().logPath, c.file);
    EXPECT_EQ(settings().session.selectorSortByName, (c.flags & sortFileNames) ? 1 : 0);
  }
}

TEST(CommandLine, UsageLinesEndInCrLfAndOneMoreLineFeed) {
  std::string_view u = usageText();
  ASSERT_TRUE(u.ends_with("\r\n\n"));
  // Drops the lone line feed at the end, which would otherwise be left over as a line without CR
  // LF and fail the search below.
  u.remove_suffix(1);
  int lines = 0;
  for (std::size_t at = 0; at < u.size(); ++lines) {
    std::size_t end = u.find("\r\n", at);
    // Has to stop the test: npos + 2 wraps round to 1, and the loop would start over near the
    // beginning of the text.
    ASSERT_NE(end, std::string_view::npos) << "line " << lines;
    // The search stops at the first CR LF pair, so a single CR or LF earlier in the line would
    // still be inside this piece.
    EXPECT_EQ(u.substr(at, end - at).find_first_of("\r\n"), std::string_view::npos) << "line " << lines;
    at = end + 2;
  }
  // Matches the number of entries in the next test's table; a line added to the usage text changes
  // both.
  EXPECT_EQ(lines, 37);
}

TEST(CommandLine, UsageTextShowsDashOptionsTheLongOnesTheEnvironmentAndTheExitCodes) {
  // The lines as the user sees them, converted here on their own so that a
  // slip in the stored Shift JIS shows.
  const char* lines[] = {
      "  Usage      kiro [-option ...] [filename]",
      "             kiro --list [--tag] [-t1|-t2|-t3] [--utf8] filename",
      "             kiro --grep [--tag] [-t1|-t2|-t3] [--utf8] key filename",
      "             kiro --cat [--utf8] N filename",
      "             kiro --export mbox|jsonl [--zone ZONE] [--force] filename [out]",
      "             kiro --version",
      "",  // two spaces and 65 dashes
      "  option    -h -? : ヘルプ画面",
      "            -b    : BEEP 音を鳴らさない",
      "            -f    : ファイル名をソートする",
      "            -n    : モノクロ・モード",
      "            -q    : 終了時の問い合わせをしない",
      "            -r    : レジューム機能 ON",
      "            -s    : カーソルの移動を PIRKET ライクにする",
      "            -t1   : タイトルにボード名を表示（デフォルト）",
      "            -t2   : タイトルに ID を表示",
      "            -t3   : タイトルに日付を表示",
      "  filename          ログファイル名（省略可）",
      "  --list            タイトル一覧を標準出力に書き出す",
      "  --grep            文字列を含むメッセージのタイトルを書き出す",
      "  --cat             N 番目のメッセージを書き出す",
      "  --export          全メッセージを mbox か JSON Lines で書き出す",
      "  --utf8            UTF-8 で書き出す",
      "  --version         バージョンを表示",
      "  環境変数  KIRO_HOME       : KIRO.CFG と KIRO.ID のディレクトリ",
      "            XDG_CONFIG_HOME : KIRO_HOME がないとき、その下の kiro",
      "            KIRO            : ファイル選択の開始ディレクトリ",
      "            TMP TEMP TMPDIR : 作業ファイルのディレクトリ",
      "            COMSPEC SHELL   : コマンドを実行するシェル",
      "            VISUAL EDITOR   : 返信を書くエディタ（設定がないとき）",
      "            KIRO_ISH        : ish デコーダ",
      "            KIRO_PRINTER    : プリンタ（デバイス、ファイル、|コマンド）",
      "            KIRO_AMBIGUOUS  : 曖昧幅の文字の幅 narrow か wide",
      "            NO_COLOR        : モノクロ・モード",
      "            COLORTERM       : truecolor か 24bit で 24 ビット・カラー",
      "            TZDIR           : --zone のタイムゾーン・データベース",
      "  終了コード        0 正常終了, 1 エラー, 2 ログファイルを修正できずに終了",
  };
  std::string expected;
  for (const char* line : lines) {
    // An empty entry stands for the ruled line, so this table cannot express a truly blank one.
    if (*line == '\0') expected.append(2, ' ').append(65, '-');
    else expected += test::sjis(line);
    expected += "\r\n";
  }
  expected += '\n';
  EXPECT_EQ(usageText(), expected);
}

// Only a.log and sub are created; new.txt, newdir and A.LOG in the cases name nothing the fixture
// made.
class ExpandPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(inDir.entered());
    auto here = currentDir();
    ASSERT_TRUE(here);
    base = *here;  // the real path, with its trailing '/'
    dir.write("a.log", "x");
    ::mkdir(dir.file("sub").c_str(), 0700);
  }
  test::TempDir dir;
  // Declared after dir because it is initialised from dir's path; it is also destroyed first.
  test::ScopedCurrentDir inDir{dir.path()};
  std::string base;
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
    // expandPath rewrites its argument in place, so it gets a copy.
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
  // Copied before setenv, which may invalidate the string getenv returned. Afterwards the old
  // pointer is only tested for null, to tell an unset HOME from an empty one.
  std::string keep = old ? old : "";
  ::setenv("HOME", base.c_str(), 1);
  std::string p = "~/a.log";
  ASSERT_TRUE(expandPath(p));
  // HOME ends with '/' here, so this also checks that the slash after the tilde is not doubled.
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
