/*
 * Tests how the file name announced in a message is found and vetted, and how an external decoder
 * is run on the text. The fixture puts a shell script first on PATH as the decoder; the script
 * writes what it was given into the temp directory, and the tests read those records back after
 * decode(). Expected results turn on whether the announced file exists in the output directory,
 * not on the script's exit status.
 */
#include "ish/ish_decoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ish/ish_texts.h"
#include "platform/dos/system_paths.h"
#include "support/scoped_env.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

// decode() adds this to every text. Its last three dashes and the blank after them read as a "---"
// marker, so a text without any other header announces the name "[".
constexpr char endLine[] = "----- [ End Of Message ] -----";

TEST(IshName, FirstMarkerThenNameUpToABlankOrTheLineEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::string announced;
  };
  // A "<<<" beats a "---" on an earlier line. The name stops at the first blank or line end, so it
  // can be empty.
  const Case cases[] = {
      {"<<< header", "intro\n<<< DATA.LZH  for PC-98\nbody\n", "DATA.LZH"},
      {"name to the line end", "<<< TOOL.EXE\n--- OTHER.DOC\n", "TOOL.EXE"},
      {"<<< wins over an earlier ---", "--- FIRST.TXT\n<<< SECOND.TXT\n", "SECOND.TXT"},
      {"--- when there is no <<<", "a\n--- NOTE.DOC x\n", "NOTE.DOC"},
      {"the end line's --- without any header", std::string("text\n") + endLine + "\n", "["},
      {"no marker at all", "plain\n", ""},
      {"a marker with nothing after it", "<<< \n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(announcedIshName(c.text), c.announced);
  }
}

TEST(IshName, UnsafeNamesAreRefused) {
  const std::string kanjiWith5C = test::sjis("表示.LZH");  // 95 5C: a '\' byte inside a character
  ASSERT_NE(kanjiWith5C.find('\\'), std::string::npos);
  struct Case {
    std::string name;
    bool safe;
  };
  // A backslash is refused as a separator, but a 5C that is the second byte of a two-byte
  // character belongs to the name, so bytes cannot be judged singly. "[" passes, which lets the
  // end line's name reach the decoder.
  const Case cases[] = {
      {"DATA.LZH", true}, {"[", true},   {kanjiWith5C, true}, {"", false},        {".", false},
      {"..", false},      {"a/b", false}, {"..\\x", false},    {"a\x01z", false}, {"a\x7Fz", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::utf8(c.name));
    EXPECT_EQ(isSafeIshName(c.name), c.safe);
  }
}

TEST(IshName, ResultTexts) {
  EXPECT_STREQ(ishResultText(IshResult::Decoded), ish_text::decoded);
  EXPECT_STREQ(ishResultText(IshResult::AlreadyDecoded), ish_text::alreadyDecoded);
  EXPECT_STREQ(ishResultText(IshResult::Failed), ish_text::failed);
}

// A stub decoder on PATH: it records its argument, its directory, its
// standard streams and the work file, then makes the announced file.
class IshDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(here_.entered());
    tempDir() = dir.path();
    ASSERT_TRUE(makeWorkDir());
    ::mkdir(dir.file("bin").c_str(), 0700);
    ::mkdir(dir.file("out").c_str(), 0700);
    // The exit status is 0 even with STUB_FAIL set, so that failure shows only by the missing
    // file. $$ stays the script's own process inside the command substitution; the substitution's
    // own standard output would be a pipe.
    dir.writeScript("bin/ish",
                    "log=\"$STUB_LOG\"\n"
                    "printf '%s\\n' \"$1\" > \"$log/arg\"; pwd > \"$log/dir\"\n"
                    "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                    "printf '%s\n' \"$streams\" > \"$log/streams\"\n"
                    "cat \"$1\" > \"$log/text\"\n"
                    "name=$(sed -n 's/^<<< \\([^ ]*\\).*/\\1/p' \"$1\" | head -n 1)\n"
                    "[ -n \"$name\" ] && [ -z \"$STUB_FAIL\" ] && echo decoded > \"$name\"\n"
                    "exit 0\n");
    path_.emplace("PATH", test::pathWithFirst(dir.file("bin")));
    log_.emplace("STUB_LOG", dir.path());
  }
  void TearDown() override {
    removeWorkDir();
    tempDir().clear();
  }

  // lines is a copy, so adding the end line leaves the caller's table alone. It holds views: the
  // strings behind them must outlive the call.
  IshResult decode(std::vector<std::string_view> lines, const std::string& ishDir, bool complete = true) {
    lines.push_back(endLine);
    return decodeIsh(IshText{lines, complete}, ishDir);
  }
  // The script on PATH writes arg on each run and the file stays, so a test unlinks it before a
  // call whose run it wants to detect.
  bool ran() const { return ::access(dir.file("arg").c_str(), F_OK) == 0; }
  std::string read(const std::string& name) const { return test::TempDir::read(dir.file(name)); }

  test::TempDir dir;
  test::ScopedCurrentDir here_{dir.path()};
  std::optional<test::ScopedEnv> path_, log_;
};

TEST_F(IshDecode, TheDecoderRunsQuietlyInTheOutputDirectoryOnThePrivateWorkFile) {
  struct stat errBefore {};
  // The inode identifies what descriptor 2 stands for; a redirection left behind in this process
  // would show as a different one.
  ASSERT_EQ(::fstat(2, &errBefore), 0);
  EXPECT_EQ(decode({"intro", "<<< DATA.LZH  for you", "encoded line"}, dir.file("out")), IshResult::Decoded);
  EXPECT_EQ(read("out/DATA.LZH"), "decoded\n");
  EXPECT_EQ(read("arg"), workDir() + "KIRO.ISH\n");
  EXPECT_EQ(read("dir"), dir.file("out") + "\n");
  EXPECT_EQ(read("streams"), "/dev/null\n/dev/null\n/dev/null\n");
  EXPECT_EQ(read("text"), std::string("intro\n<<< DATA.LZH  for you\nencoded line\n") + endLine + "\n");
  EXPECT_NE(::access((workDir() + "KIRO.ISH").c_str(), F_OK), 0);
  // The program's own standard error was never touched.
  struct stat errAfter {};
  ASSERT_EQ(::fstat(2, &errAfter), 0);
  EXPECT_EQ(errAfter.st_ino, errBefore.st_ino);

  // Once the file is there the decoder is not run again.
  ::unlink(dir.file("arg").c_str());
  EXPECT_EQ(decode({"<<< DATA.LZH"}, dir.file("out") + "/"), IshResult::AlreadyDecoded);
  EXPECT_FALSE(ran());
}

TEST_F(IshDecode, AnEmptySettingMeansTheCurrentDirectoryAndKiroIshNamesTheDecoder) {
  EXPECT_EQ(decode({"<<< HERE.BIN"}, ""), IshResult::Decoded);
  EXPECT_EQ(read("HERE.BIN"), "decoded\n");
  EXPECT_EQ(read("dir"), dir.path() + "\n");

  // This script ignores its argument and makes a fixed name with its own content, so "other"
  // proves that KIRO_ISH won over the ish still on PATH.
  std::string other = dir.writeScript("bin/other-decoder", "echo other > NAMED.BIN\n");
  test::ScopedEnv named("KIRO_ISH", other);
  EXPECT_EQ(decode({"<<< NAMED.BIN"}, ""), IshResult::Decoded);
  EXPECT_EQ(read("NAMED.BIN"), "other\n");
}

TEST_F(IshDecode, FailuresLeaveNoWorkFile) {
  struct Case {
    const char* name;
    std::vector<std::string_view> lines;
    bool complete;
    bool decoderRuns;
    const char* env;  // STUB_FAIL or KIRO_ISH, set for the case
    std::string envValue;
  };
  // decoderRuns separates texts turned down beforehand from runs that made no file. In the first
  // case "[" is accepted and the script runs, but it finds no "<<<" line and makes nothing.
  const Case cases[] = {
      {"no header: the end line's name", {"just text"}, true, true, nullptr, ""},
      {"the decoder makes nothing", {"<<< BROKEN.LZH"}, true, true, "STUB_FAIL", "1"},
      {"no decoder", {"<<< DATA.LZH"}, true, false, "KIRO_ISH", "/no/such/ish"},
      {"a text cut short", {"<<< PART.LZH"}, false, false, nullptr, ""},
      {"an empty name", {"<<< ", "x"}, true, false, nullptr, ""},
      {"a path", {"<<< ../../ESCAPE.LZH"}, true, false, nullptr, ""},
      {"a DOS path", {"<<< ..\\ESCAPE.LZH"}, true, false, nullptr, ""},
      {"a control byte", {"<<< A\x1b[2JB"}, true, false, nullptr, ""},
      {"dot-dot", {"<<< .."}, true, false, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<test::ScopedEnv> env;
    if (c.env) env.emplace(c.env, c.envValue);
    ::unlink(dir.file("arg").c_str());
    EXPECT_EQ(decode(c.lines, dir.file("out"), c.complete), IshResult::Failed);
    EXPECT_EQ(ran(), c.decoderRuns);
    EXPECT_NE(::access((workDir() + "KIRO.ISH").c_str(), F_OK), 0);
  }

  // Without the private work directory KIRO.ISH is made nowhere else.
  removeWorkDir();
  ::unlink(dir.file("arg").c_str());
  EXPECT_EQ(decode({"<<< DATA.LZH"}, dir.file("out")), IshResult::Failed);
  EXPECT_FALSE(ran());
  // The test runs inside dir, so this also covers falling back to the current directory.
  EXPECT_NE(::access(dir.file("KIRO.ISH").c_str(), F_OK), 0);
  ASSERT_TRUE(makeWorkDir());
}

TEST_F(IshDecode, AKanjiNameWithA5CByteAndALinkPlantedAsTheWorkFile) {
  const std::string name = test::sjis("表示.LZH");
  // A link where the work file goes must not be written through.
  std::string target = dir.write("target", "untouched");
  // Writing through the link would change target. The link must not stop the work either: the
  // decode is still expected to succeed.
  ASSERT_EQ(::symlink(target.c_str(), (workDir() + "KIRO.ISH").c_str()), 0);
  const std::string header = "<<< " + name;
  EXPECT_EQ(decode({header}, dir.file("out")), IshResult::Decoded);
  EXPECT_EQ(read("out/" + name), "decoded\n");
  EXPECT_EQ(read("target"), "untouched");
}

}  // namespace
}  // namespace kiro
