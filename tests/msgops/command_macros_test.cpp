/*
 * Checks how $ macros in a command entry become a shell command line, first by text and then by
 * effect. Exact comparisons pin the quoting chosen for each place a value can stand, and malformed
 * entries must fail in both expandCommandMacros and macrosUsed. The last test hands expanded lines
 * to the shells installed on the machine and compares what they wrote with the original value.
 * Both expansion tests start from values(); the shell test swaps in a harsher log path.
 */
#include "msgops/command_macros.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/child_process.h"
#include "platform/dos/system_paths.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

// A log name built to break out of every kind of quote.
constexpr char hostileLog[] = "/logs/a b'$(touch PWNED).log";

MacroValues values() {
  MacroValues v;
  v.logPath = hostileLog;
  v.lineNumber = 42;
  // The trailing slash matters to the $T case: expansion drops it, so ls $T/x becomes ls '/tmp'/x
  // without a doubled slash.
  v.tempDir = "/tmp/";
  v.messageFile = "/w/kiro.1/KIRO.TMP";
  v.markedFile = "/w/kiro.1/KIRO2.TMP";
  return v;
}

TEST(CommandMacros, ExpandsEachValueQuotedForWhereItStands) {
  struct Case {
    const char* name;
    std::string entry;  // Shift JIS
    std::string line;   // UTF-8
  };
  // Single quotes cannot hold a single quote, so a value closes them, adds \' and reopens them.
  // Backquotes strip one level of backslashes before the inner command is read, so there \' is
  // written \\' and $ is written \$. A literal dollar before a quoted value needs its own
  // backslash, since some shells read $'...' as a quoting form of its own; a lone backslash there
  // would escape the opening quote.
  const Case cases[] = {
      {"work file", "cat $C > out", "cat '/w/kiro.1/KIRO.TMP' > out"},
      {"letters in either case, text kept as typed", "Type $c | Less", "Type '/w/kiro.1/KIRO.TMP' | Less"},
      {"both work files", "diff $C $m", "diff '/w/kiro.1/KIRO.TMP' '/w/kiro.1/KIRO2.TMP'"},
      {"outside quotes", "wc $F", "wc '/logs/a b'\\''$(touch PWNED).log'"},
      {"inside double quotes", "wc \"$F\"", "wc \"/logs/a b'\\$(touch PWNED).log\""},
      {"inside single quotes", "wc '$F'", "wc '/logs/a b'\\''$(touch PWNED).log'"},
      {"line number quoted, so no digit ends up an fd of a redirection", "echo $L>x", "echo '42'>x"},
      {"line number bare in arithmetic", "echo $$(($L+1)) $$( ($L) )", "echo $((42+1)) $( ('42') )"},
      {"temporary directory without its slash", "ls $T/x", "ls '/tmp'/x"},
      {"$$ is a dollar", "echo $$HOME $$", "echo $HOME $"},
      {"a dollar before a value stays a dollar", "echo $$$F", "echo \\$'/logs/a b'\\''$(touch PWNED).log'"},
      {"a backslash before a value stays a backslash", "echo \\$F",
       "echo \\\\'/logs/a b'\\''$(touch PWNED).log'"},
      {"inside $( ) inside double quotes", "echo \"$$(wc $F)\"", "echo \"$(wc '/logs/a b'\\''$(touch PWNED).log')\""},
      {"inside backquotes", "echo `wc $F`", "echo `wc '/logs/a b'\\\\''\\$(touch PWNED).log'`"},
      {"in a comment", "true # $F", "true # /logs/a b'$(touch PWNED).log"},
      {"a # inside a word starts no comment", "a#$L", "a#'42'"},
      {"Shift JIS text to UTF-8", test::sjis("echo 表示 $L"), "echo 表示 '42'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto line = expandCommandMacros(c.entry, values());
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, c.line);
  }
}

TEST(CommandMacros, UnknownOrLoneDollarDropsTheCommand) {
  // One bad macro fails the whole entry, even after a good one, as in cp $C $q.
  for (std::string entry : {"echo $", "echo $X", "$", "cp $C $q"}) {
    SCOPED_TRACE(entry);
    EXPECT_FALSE(expandCommandMacros(entry, values()));
    auto use = macrosUsed(entry);
    ASSERT_FALSE(use);
    EXPECT_EQ(use.error().code, ErrorCode::BadInput);
  }
  // The field ends at its NUL: what follows is not part of the entry.
  auto use = macrosUsed(std::string_view("cat $c\0$X", 9));
  // The explicit length of 9 keeps the NUL and the $X behind it inside the view; a scan running
  // past the NUL would meet $X and fail.
  ASSERT_TRUE(use);
  EXPECT_TRUE(use->message);
  EXPECT_FALSE(use->marked);
  // Pairs are taken from the left: $M, then $$, then a plain C, then $C.
  auto both = macrosUsed("$M$$C$C");
  ASSERT_TRUE(both);
  EXPECT_TRUE(both->message && both->marked);
  auto neither = macrosUsed("echo $$C");
  ASSERT_TRUE(neither);
  EXPECT_FALSE(neither->message || neither->marked);
}

// The shells a user may name in COMSPEC or SHELL that read POSIX quoting.
std::vector<std::string> shellsHere() {
  std::vector<std::string> found;
  for (const char* s : {"/bin/sh", "/bin/bash", "/bin/dash", "/usr/bin/zsh"})
    if (::access(s, X_OK) == 0) found.push_back(s);
  return found;
}

// Every context, run by real shells with a value holding every shell
// character: the value arrives whole and nothing in it runs.
TEST(CommandMacros, HostileValuesArriveWholeAndNeverRun) {
  test::TempDir dir;
  // The newline puts touch PWNED5 at the start of a line, so in the comment case a raw newline
  // would end the comment and run it. The value ends in # because $( ) and backquotes strip
  // trailing newlines, which would spoil the comparison.
  const std::string hostile =
      dir.path() + "/x y'$(touch PWNED1)\"$(touch PWNED2)\"`touch PWNED3`;touch PWNED4 \\'\n"
                   "touch PWNED5 $HOME !\\\"#";
  struct Case {
    const char* name;
    const char* entry;
    std::string expected;
  };
  const Case cases[] = {
      {"outside quotes", "printf %s $F > out", hostile},
      {"inside double quotes", "printf %s \"<$F>\" > out", "<" + hostile + ">"},
      {"inside single quotes", "printf %s '<$F>' > out", "<" + hostile + ">"},
      {"after a dollar", "printf %s $$$F > out", "$" + hostile},
      {"after a backslash", "printf %s \\$F > out", "\\" + hostile},
      {"inside $( )", "printf %s \"$$(printf %s $F)\" > out", hostile},
      {"inside backquotes", "printf %s \"`printf %s \"$F\"`\" > out", hostile},
      {"inside backquotes, quoted with \\\"", "printf %s \"`printf %s \\\"$F\\\"`\" > out", hostile},
      {"in a comment", "printf %s ok > out # $F", "ok"},
      {"the line number before a redirection", "printf %s $L>out", "42"},
  };
  for (const std::string& shell : shellsHere()) {
    comspecPath() = shell;
    for (const Case& c : cases) {
      SCOPED_TRACE(shell + ": " + c.name);
      MacroValues v = values();
      v.logPath = hostile;
      auto line = expandCommandMacros(c.entry, v);
      ASSERT_TRUE(line);
      ::unlink(dir.file("out").c_str());
      // Changing directory first makes out and the PWNED names land in the temporary directory,
      // where the checks below look.
      auto r = runShellCommand("cd " + shellQuote(dir.path()) + " && " + *line, ChildTerminal::Keep);
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, 0) << *line;
      EXPECT_EQ(test::TempDir::read(dir.file("out")), c.expected) << *line;
      // Each marker is removed after its check, so one that did appear is not counted against the
      // next case.
      for (int k = 1; k <= 5; ++k) {
        std::string pwned = dir.file("PWNED" + std::to_string(k));
        EXPECT_NE(::access(pwned.c_str(), F_OK), 0) << *line;
        ::unlink(pwned.c_str());
      }
    }
  }
  // The path outlives this test, so it is emptied for whatever runs next in the process.
  comspecPath().clear();
}

}  // namespace
}  // namespace kiro
