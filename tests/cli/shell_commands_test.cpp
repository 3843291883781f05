/*
 * Runs the shell commands on the sample log, on small made logs and on wrong command lines, and
 * checks exit codes, output bytes and messages. Most tests are tables of cases: runCommand builds
 * an argv from a case's words, calls runShellMode in the same process and hands back the code with
 * the caught output. The terminal test goes through runOnTerminal instead, where a forked child
 * writes to a pseudo terminal. Expected output comes from golden files, from the UTF-8 form of the
 * same command or from literals in the tables, so a wanted change of format has to be made there
 * too.
 */
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cat_command.h"
#include "cli/export_command.h"
#include "cli/grep_command.h"
#include "cli/shell_mode.h"
#include "cli_fixture.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::Argv;
using test::CommandRun;
using test::runCommand;
using test::sampleLog;
using test::TempDir;

// KIRO_SOURCE_DIR has to be a string literal: it is joined to the path by standing next to it.
std::string golden(const std::string& name) { return TempDir::read(KIRO_SOURCE_DIR "/tests/cli/golden/" + name); }

// Each command and option on the sample log, against the output kept in
// tests/cli/golden (the UTF-8 ones readable as they stand).
TEST(ShellCommands, GoldenOutputsOfTheSampleLog) {
  struct Case {
    // The rows also vary the spelling: a value after a space or after "=", --utf8 before or after
    // the mode, and "-" as the output name, which still arrives on standard output.
    std::vector<std::string> args;
    const char* golden;
    int code;
  } cases[] = {
      {{"--list", "--utf8", sampleLog}, "list_utf8.golden", 0},
      {{"--list", "--utf8", "-t3", sampleLog}, "list_date_utf8.golden", 0},
      {{"--grep", "ems", sampleLog}, "grep_ems.golden", 0},
      {{"--grep", "--utf8", "-t2", "どらいば", sampleLog}, "grep_driver_id_utf8.golden", 0},
      {{"--grep", "--utf8", "ｐｃ－ｖａｎ", sampleLog}, "grep_pcvan_utf8.golden", 0},
      {{"--cat", "2", sampleLog}, "cat_2.golden", 0},
      {{"--cat", "2", "--utf8", sampleLog}, "cat_2_utf8.golden", 0},
      {{"--cat", "1", "--utf8", sampleLog}, "cat_1_utf8.golden", 0},
      {{"--cat", "8", "--utf8", sampleLog}, "cat_8_utf8.golden", 0},
      {{"--cat", "15", "--utf8", sampleLog}, "cat_15_utf8.golden", 0},
      {{"--utf8", "--cat=21", sampleLog}, "cat_21_utf8.golden", 0},
      {{"--cat", "22", "--utf8", sampleLog}, "cat_22_utf8.golden", 0},
      {{"--export", "mbox", sampleLog}, "sample.mbox", 0},
      {{"--export=jsonl", sampleLog, "-"}, "sample.jsonl", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    CommandRun r = runCommand(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, golden(c.golden));
  }
  // Tag lines name the log by its full path, which the golden writes @LOG@.
  std::string tagged = golden("grep_ems_tag_utf8.golden");
  // Each pass searches from the start again, so the loop ends only because the log's path does not
  // itself contain @LOG@.
  for (std::size_t at; (at = tagged.find("@LOG@")) != std::string::npos;) tagged.replace(at, 5, sampleLog);
  EXPECT_EQ(runCommand({"--grep", "--tag", "--utf8", "ems", sampleLog}).out, tagged);
}

// The Shift JIS forms are the UTF-8 ones' exact bytes, CR LF ended.
TEST(ShellCommands, WithoutUtf8TheBytesAreTheLogs) {
  CommandRun sjis = runCommand({"--cat", "2", sampleLog});
  CommandRun utf8 = runCommand({"--cat", "2", "--utf8", sampleLog});
  std::string converted;
  // Converts line by line, swapping each CR LF for the LF of the UTF-8 form: with "ab\r\n" at 0,
  // end is 2 and the next line starts at 4. A last line without CR LF fails the assertion.
  for (std::size_t at = 0; at < sjis.out.size();) {
    std::size_t end = sjis.out.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    converted += test::utf8(sjis.out.substr(at, end - at)) + "\n";
    at = end + 2;
  }
  EXPECT_EQ(converted, utf8.out);
  // The page counters, the service's prompt and the answers are left out.
  EXPECT_EQ(utf8.out.find("( 1/  3)"), std::string::npos);
  EXPECT_EQ(utf8.out.find("コマンド(N:次頁"), std::string::npos);
  // Text of the message itself must still be there, or output that lost too much would pass the
  // two checks above.
  EXPECT_NE(utf8.out.find("４．相性"), std::string::npos);
}

// Not every 1 here is a usage error: after "--" the word -t1 is the search key, and 1 then means
// that no message matched. 4294967296 is 2^32, the first number an unsigned 32-bit value cannot
// hold.
TEST(ShellCommands, CommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;       // for a usage error: 2 for --grep, else 1
    bool usage;
  } cases[] = {
      {"grep without a log", {"--grep", "ems"}, 2, true},
      {"grep with two logs", {"--grep", "ems", sampleLog, sampleLog}, 2, true},
      {"grep with a screen option", {"--grep", "-b", "ems", sampleLog}, 2, true},
      {"grep key after --", {"--grep", "--", "-t1", sampleLog}, 1, false},
      {"cat without a number", {"--cat", sampleLog}, 1, true},
      {"cat of 0", {"--cat", "0", sampleLog}, 1, true},
      {"cat of a signed number", {"--cat", "+2", sampleLog}, 1, true},
      {"cat of a number past 32 bits", {"--cat", "4294967296", sampleLog}, 1, true},
      {"cat with --tag", {"--cat", "2", "--tag", sampleLog}, 1, true},
      {"export of an unknown format", {"--export", "maildir", sampleLog}, 1, true},
      {"export with three names", {"--export", "mbox", sampleLog, "a", "b"}, 1, true},
      {"export with a zone that is none", {"--export", "mbox", "--zone", "Mars/Olympus", sampleLog}, 1, true},
      {"export with a zone that climbs out", {"--export", "mbox", "--zone=../../etc/passwd", sampleLog}, 1, true},
      {"two modes", {"--cat", "2", "--grep", "x", sampleLog}, 1, true},
      {"either case", {"--CAT", "2", "--UTF8", sampleLog}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandRun r = runCommand(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    // Compared with the flag, not just expected true, so a usage text where none belongs fails as
    // well.
    EXPECT_EQ(r.err.starts_with("usage: kiro --list"), c.usage) << r.err;
  }
}

// Only the choice is tested, so a.log need not exist. The word counts in any position before "--",
// in either case and with "=value" attached, but not with a single dash or as the start of a
// longer word such as --catalog.
TEST(ShellCommands, ShellModeIsChosenByItsWord) {
  struct Case {
    std::vector<std::string> args;
    bool shell;
  } cases[] = {
      {{"a.log"}, false},
      {{"--list", "a.log"}, true},
      {{"-t2", "a.log", "--List"}, true},
      {{"--grep", "k", "a.log"}, true},
      {{"--cat", "1", "a.log"}, true},
      {{"--Cat=1", "a.log"}, true},
      {{"--export=mbox", "a.log"}, true},
      {{"--", "--list"}, false},
      {{"-list", "a.log"}, false},
      {{"--catalog"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    Argv a(c.args);
    // The label guards the case without arguments, where args[0] would read past an empty vector.
    EXPECT_EQ(isShellMode(a.argc(), a.argv()), c.shell) << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST(ShellCommands, ErrorsAreReportedWithTheirExitCodes) {
  TempDir dir;
  // Only the name is made, never the file.
  const std::string missing = dir.file("missing.log");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // --grep keeps 1 for a search without a match and gives 2 for errors; the other commands give
    // 1 for their errors.
    int code;
    const char* says;
  } cases[] = {
      {"grep finds nothing", {"--grep", "みつからない", sampleLog}, 1, ""},
      {"grep of only spaces", {"--grep", " 　 ", sampleLog}, 2, "nothing to search for"},
      {"grep of a character Shift JIS lacks", {"--grep", "😀", sampleLog}, 2, "Shift JIS"},
      {"grep of bytes that are not UTF-8", {"--grep", "\xff", sampleLog}, 2, "not UTF-8"},
      {"grep of a missing log", {"--grep", "ems", missing}, 2, "No such file"},
      {"cat past the last message", {"--cat", "29", sampleLog}, 1, "no message 29 (the log holds 28 messages)"},
      {"cat of a missing log", {"--cat", "1", missing}, 1, "No such file"},
      {"cat of a directory", {"--cat", "1", dir.path()}, 1, "is a directory"},
      {"export of a missing log", {"--export", "jsonl", missing}, 1, "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandRun r = runCommand(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(ShellCommands, AFailedWriteIsReported) {
  // Every write to /dev/full fails as on a full disk; a system without the device skips the test.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"--grep", "ems", sampleLog}, 2},
      {{"--cat", "2", sampleLog}, 1},
      {{"--export", "mbox", sampleLog}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // runCommand does not close a descriptor it is given, so each case opens and closes its own.
    const int full = ::open("/dev/full", O_WRONLY);
    CommandRun r = runCommand(c.args, full);
    ::close(full);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  }
}

// A message that would drive a terminal if written raw: its escapes are
// shown as '?' on a terminal by every command, kept exact into a pipe.
TEST(ShellCommands, OntoATerminalNothingInAMessageDrivesIt) {
  TempDir dir;
  // The literal is split before B because a hex escape takes every hex digit that follows: "\x07B"
  // would be the single byte 0x7B.
  const std::string hostile = "A\x1b]0;pwned\x07" "B\x1b[6nC\x7f";
  // The bytes 0x81 0x40 are the Shift JIS full-width space. The escapes stand in both the header
  // line and the body, so commands that print either one are covered.
  const std::string log = dir.write("hostile.log", "#12 \x81\x40" + hostile + "\r\nbody " + hostile + "\r\n");
  struct Case {
    std::vector<std::string> args;
    // One '?' for each control byte and the rest unchanged: ESC, BEL, ESC and DEL give the four
    // marks.
    const char* shown;
  } cases[] = {
      {{"--cat", "1", log}, "A?]0;pwned?B?[6nC?"},
      {{"--cat", "1", "--utf8", log}, "A?]0;pwned?B?[6nC?"},
      {{"--grep", "body", log}, "A?]0;pwned?B?[6nC?"},
      {{"--export", "mbox", log}, "body A?]0;pwned?B?[6nC?"},
      // JSON escapes them, on a terminal as anywhere.
      {{"--export", "jsonl", log}, "body A\\u001b]0;pwned\\u0007B\\u001b[6nC\\u007f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    CommandRun shown = test::runOnTerminal(c.args);
    EXPECT_EQ(shown.code, 0);
    // Looks for the raw bytes anywhere in the output, also outside the part matched below.
    EXPECT_EQ(shown.out.find_first_of("\x1b\x07\x7f"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(c.shown), std::string::npos) << shown.out;
  }
  // runCommand catches the output in a file, which is no terminal either, so the bytes must equal
  // the log's.
  CommandRun piped = runCommand({"--cat", "1", log});
  EXPECT_EQ(piped.out, "#12 \x81\x40" + hostile + "\r\nbody " + hostile + "\r\n");
}

}  // namespace
}  // namespace kiro
