#include "msgops/editor_launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/fault_plan.h"
#include "platform/dos/file_io.h"
#include "platform/dos/system_paths.h"
#include "platform/input/scripted_key_source.h"
#include "support/scoped_env.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

TEST(ResponseText, SubjectQuotedLinesAndTheClosingDots) {
  const std::string header = test::sjis("#12/99　BOARD  PCS12345  ＫＩＲＯ");
  const std::string first = test::sjis("一行目の文章"), second = "  wrapped piece";
  const std::vector<std::string_view> lines = {first, "", second};
  const std::string mark = test::sjis("＞");
  EXPECT_EQ(responseText(header, lines, mark), "RE:" + header + "\r\n" + mark + first + "\r\n" + mark + "\r\n" +
                                                     mark + second + "\r\n\r\n..\r\n");
  // A Notice or an OslList has no header line of its own; the quote mark
  // field ends at its NUL.
  EXPECT_EQ(responseText(std::nullopt, std::vector<std::string_view>{"x"}, std::string_view("> \0z", 4)),
            "RE:\r\n> x\r\n\r\n..\r\n");
}

TEST(EditorChoice, SettingThenVisualThenEditorThenVi) {
  struct Case {
    const char* name;
    std::string field;
    const char* visual;
    const char* editor;
    std::string chosen;
  };
  const Case cases[] = {
      {"the setting first", "jed -n", "vis", "ed", "jed -n"},
      {"a blank setting counts as none", "  ", "vis", "ed", "vis"},
      {"then EDITOR", "", nullptr, "ed --x", "ed --x"},
      {"an empty VISUAL counts as none", "", "", "ed", "ed"},
      {"then vi", "", nullptr, nullptr, "vi"},
      {"a Shift JIS setting is converted", test::sjis("/opt/エディタ"), nullptr, nullptr, "/opt/エディタ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedEnv visual("VISUAL", c.visual), editor("EDITOR", c.editor);
    Result<std::string> chosen = chooseEditor(c.field);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, c.chosen);
  }
  // A setting with no host form (a lone lead byte) starts no other editor
  // in its place.
  test::ScopedEnv visual("VISUAL", "vis");
  EXPECT_FALSE(chooseEditor("/opt/\x83"));
  EXPECT_EQ(editorCommandLine("vi", "-rf x"), "vi './-rf x'");
  EXPECT_EQ(editorCommandLine("ed -s", "/a/it's $(x).txt"), "ed -s '/a/it'\\''s $(x).txt'");
}

// A stub editor on PATH that records its arguments and copies the file.
class EditorLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(here_.entered());
    comspecPath() = "/bin/sh";
    setKeySource(&keys);  // no pause after the editor: the script stays empty
    ::mkdir(dir.file("bin").c_str(), 0700);
    dir.writeScript("bin/stubedit", "printf '[%s]' \"$@\" > \"$STUB_OUT/args\"\n"
                                    "for a; do last=$a; done; cat -- \"$last\" > \"$STUB_OUT/copy\"\n");
    path_.emplace("PATH", test::pathWithFirst(dir.file("bin")));
    stubOut_.emplace("STUB_OUT", dir.path().c_str());
  }
  void TearDown() override {
    setKeySource(nullptr);
    comspecPath().clear();
  }

  // The file as the output-file dialog hands it over: open at its end.
  OutputFile open(const std::string& name, bool exists) {
    OutputFile f;
    f.path = name;
    f.created = !exists;
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ::lseek(fd, 0, SEEK_END);
    f.fd = UniqueFd(fd);
    return f;
  }

  test::TempDir dir;
  test::ScopedCurrentDir here_{dir.path()};
  ScriptedKeySource keys;
  std::optional<test::ScopedEnv> path_, stubOut_;
};

TEST_F(EditorLaunchTest, TheEditorGetsTheFileAfterTheTextIsAppended) {
  dir.write("-reply.txt", "old text\r\n");
  OutputFile f = open("-reply.txt", true);
  EXPECT_EQ(writeResponseAndEdit(f, "RE:x\r\n", "stubedit --quiet"), EditorLaunch::Ran);
  EXPECT_FALSE(f.fd);
  EXPECT_EQ(test::TempDir::read(dir.file("args")), "[--quiet][./-reply.txt]");
  EXPECT_EQ(test::TempDir::read(dir.file("copy")), "old text\r\nRE:x\r\n");
}

TEST_F(EditorLaunchTest, AMissingEditorIsReportedAndAFileItMadeRemoved) {
  OutputFile made = open("new.txt", false);
  EXPECT_EQ(writeResponseAndEdit(made, "RE:\r\n", "no-such-editor"), EditorLaunch::NotStarted);
  EXPECT_NE(::access(dir.file("new.txt").c_str(), F_OK), 0);

  // An editor that is not executable (126); a file that was there keeps
  // what was appended.
  dir.write("not-executable", "text");
  dir.write("old.txt", "kept\r\n");
  OutputFile old = open("old.txt", true);
  EXPECT_EQ(writeResponseAndEdit(old, "RE:\r\n", dir.file("not-executable")), EditorLaunch::NotStarted);
  EXPECT_EQ(test::TempDir::read(dir.file("old.txt")), "kept\r\nRE:\r\n");

  // An editor setting with no host form (a lone lead byte) runs nothing.
  OutputFile unnamed = open("unnamed.txt", false);
  EXPECT_EQ(writeResponseAndEdit(unnamed, "RE:\r\n", "stubedit\x83"), EditorLaunch::NotStarted);
  EXPECT_NE(::access(dir.file("unnamed.txt").c_str(), F_OK), 0);
  EXPECT_NE(::access(dir.file("args").c_str(), F_OK), 0);

  // No interpreter at all.
  comspecPath() = dir.file("no-shell");
  OutputFile again = open("again.txt", false);
  EXPECT_EQ(writeResponseAndEdit(again, "RE:\r\n", "stubedit"), EditorLaunch::NotStarted);
  EXPECT_NE(::access(dir.file("again.txt").c_str(), F_OK), 0);
}

// A write or a close that fails: the file this launch made is removed and
// the editor never runs.
TEST_F(EditorLaunchTest, AWriteOrCloseThatFailsRemovesTheFileItMade) {
  for (FaultOp op : {FaultOp::Write, FaultOp::Close}) {
    SCOPED_TRACE(op == FaultOp::Write ? "write" : "close");
    OutputFile f = open("failed.txt", false);
    FaultPlan plan;
    plan.failNth(op, 1, EIO);
    {
      ScopedFaultPlan faults(plan);
      EXPECT_EQ(writeResponseAndEdit(f, "RE:\r\n", "stubedit"), EditorLaunch::WriteFailed);
    }
    EXPECT_NE(::access(dir.file("failed.txt").c_str(), F_OK), 0);
    EXPECT_NE(::access(dir.file("args").c_str(), F_OK), 0);  // the editor never ran
  }
}

}  // namespace
}  // namespace kiro
