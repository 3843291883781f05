#include "browser/child_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "browser/log_command_messages.h"
#include "browser/message_text.h"
#include "browser/title_browser.h"
#include "browser_fixture.h"
#include "config/log_session.h"
#include "ish/ish_texts.h"
#include "msgops/child_texts.h"
#include "msgops/exec_command.h"
#include "platform/dos/file_io.h"
#include "platform/dos/system_paths.h"
#include "platform/input/key_sequences.h"
#include "support/scoped_env.h"

namespace kiro::test {
namespace {

// While set, the nothrow array allocations of a mebibyte or more fail: the
// line reader's memory for a line that runs past its window.
bool refuseLargeArrays = false;

TEST(CommandText, WholeMessagesAsTheLogHoldsThemAndNoticesAsCopyWritesThem) {
  LogFixture log;
  const std::uint32_t board = threeScreenMessage(log);
  log.line("ＯＳＬ");
  const std::uint32_t osl = log.record(LineKind::OslList, "ＯＳＬ一覧");
  log.line("0001. first");
  log.line("番号またはコマンド (N,Q)");
  log.line("N");
  log.line("0002. second");
  log.line("番号またはコマンド (N,Q)");
  log.line("Q");
  const std::uint32_t notice = twoPartNotice(log);
  log.open();

  auto crlf = [](std::vector<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += sjis(l) + "\r\n";
    return out;
  };
  // Every page, with what stands between the pages, up to the prompt after
  // the last one.
  EXPECT_EQ(commandTextOf(log.reader, log.store.recordAt(board)),
            crlf({"#7/99　BOARD", "★タイトル  PCS10007   96/01/15", "long one", "page one text", "< 1/  3>",
                  "(more)", "コマンド(H,E,Q)=", "Y", "page two text", "< 2/  3>", "(more)", "番号またはコマンド (N,Q)",
                  "Y", "page three text", "< 3/  3>", "(end)"}));
  EXPECT_EQ(commandTextOf(log.reader, log.store.recordAt(osl)), crlf({"0001. first", "0002. second"}));
  EXPECT_EQ(commandTextOf(log.reader, log.store.recordAt(notice)), crlf({"part one continued"}));

  // $M: the marked messages in the order of the store, one a narrowing
  // hides included; the viewer's text is not touched.
  readMessage(log.reader, log.store.recordAt(osl));
  const std::string shownBefore(messageText().bytes.data(), messageText().usedBytes);
  log.store.recordAt(notice).flags |= FlagMarked;
  log.store.recordAt(board).flags |= FlagMarked;
  log.store.setRecordCount(1);
  const std::string path = log.dir.file("marked");
  auto fd = createFile(path, CreateMode::Truncate);
  ASSERT_TRUE(fd);
  LogCommandMessages messages(log.store, log.reader, osl);
  ASSERT_TRUE(messages.writeMarkedMessages(*fd));
  ASSERT_TRUE(messages.writeContextMessage(*fd));
  ::close(*fd);
  EXPECT_EQ(TempDir::read(path), commandTextOf(log.reader, log.store.recordAt(board)) +
                                     commandTextOf(log.reader, log.store.recordAt(notice)) +
                                     commandTextOf(log.reader, log.store.recordAt(osl)));
  EXPECT_EQ(std::string(messageText().bytes.data(), messageText().usedBytes), shownBefore);
  EXPECT_EQ(log.store.recordAt(board).flags, FlagMarked);  // the marks stay
  LogCommandMessages none(log.store, log.reader, LogCommandMessages::noContext);
  EXPECT_FALSE(none.writeContextMessage(*fd));
}

// The title list and the viewer over a small log, run in the log's
// directory with /bin/sh, a private work directory and stub programs on
// PATH; the log is named to break out of any quote.
class ChildKeysTest : public ScreenTest {
 protected:
  ChildKeysTest() {
    settings().session.optionFlags = option::noQuitQuery;
    log.board(1, "first", {"one '$(touch PWNED)' `touch PWNED`; touch PWNED"});
    log.board(2, "second", {"two", "<<< FILE.BIN  ish", "encoded"});
    log.open();
    logPath = log.dir.write("a b'$(touch PWNED).log", log.bytes);
    logSession().logPath = logPath;
    comspecPath() = "/bin/sh";
    tempDir() = log.dir.path();
    (void)makeWorkDir();
    ::mkdir(log.dir.file("bin").c_str(), 0700);
    stub("stubedit", "printf '[%s]' \"$@\" > args; for a; do last=$a; done; cat -- \"$last\" > copy\n");
    stub("ish", "cat \"$1\" > ish_text; echo decoded > FILE.BIN\n");
    pathEnv.emplace("PATH", pathWithFirst(log.dir.file("bin")));
    display.onPresent = [this](const HeadlessDisplay& d) {
      std::vector<std::string> rows;
      for (int r = 0; r < d.rows(); ++r) rows.push_back(d.row(r) + "|" + d.attrSpans(r));
      frames.push_back(std::move(rows));
      frameBeeps.push_back(d.beepCount());
    };
  }
  ~ChildKeysTest() override {
    removeWorkDir();
    tempDir().clear();
    comspecPath().clear();
    logSession().logPath.clear();
    lastDosCommand().clear();
  }

  void stub(const std::string& name, const std::string& body) { log.dir.writeScript("bin/" + name, body); }
  void setUserCommand(char letter, const std::string& entry) {
    std::strncpy(settings().config.userCommands[letter - 'A'], entry.c_str(), cfg::userCommandWidth - 1);
  }
  void run() {
    runTitleBrowser(BrowserInput{log.store, log.reader, logPath, "[ test.log ]", "2", {}});
    EXPECT_EQ(keys.remaining(), 0u);
  }
  // F12 alone: a look that finds no key after it shows the list of user
  // commands (F12 with a key right after it is GRPH held with that key).
  // Each look plays one modifier step, so two empty ones make such a look.
  void grphList() { keys.key(KeyGrph).release(0).release(0); }
  std::string read(const std::string& name) const { return TempDir::read(log.dir.file(name)); }
  bool exists(const std::string& name) const { return ::access(log.dir.file(name).c_str(), F_OK) == 0; }
  // Whether a frame showed `text` (Shift JIS) on row 11, where notices stand.
  bool noticeShown(const char* text) const {
    const std::string u = utf8(text);
    for (const auto& f : frames)
      if (f[11].find(u) != std::string::npos) return true;
    return false;
  }

  LogFixture log;
  ScopedCurrentDir here{log.dir.path()};
  std::string logPath;
  std::optional<ScopedEnv> pathEnv;
  std::vector<std::vector<std::string>> frames;
  std::vector<int> frameBeeps;  // the beeps so far when each frame was shown
};

TEST_F(ChildKeysTest, UserCommandsFromTheListAndTheViewerComeBackToTheSameScreen) {
  setUserCommand('A', "cat $C>l;echo $F $L>>l");
  setUserCommand('B', "cat $c $M > v");
  log.store.recordAt(0).flags |= FlagMarked;
  // The list: F12 shows the list of commands, 'a' chooses A; its pause takes
  // RETURN. The viewer on the second message: Alt+B, its pause takes 'q'.
  grphList();
  keys.text("a").key(KeyReturn);
  keys.keys({KeyDown, KeyReturn}).grph('b').text("q");
  keys.keys({KeyEsc, KeyF10});
  run();

  EXPECT_EQ(read("l"), commandTextOf(log.reader, log.store.recordAt(0)) + logPath + " " +
                                   std::to_string(log.store.recordAt(0).lineNumber) + "\n");
  EXPECT_EQ(read("v"), commandTextOf(log.reader, log.store.recordAt(1)) +
                                     commandTextOf(log.reader, log.store.recordAt(0)));
  EXPECT_FALSE(exists("PWNED"));
  EXPECT_EQ(log.store.recordAt(0).flags, FlagMarked);
  // Frames: the list, the window of user commands, the pause, the list
  // again (as before), the list after DOWN; the viewer, the pause, the
  // viewer again (as before); the list.
  ASSERT_EQ(frames.size(), 9u);
  EXPECT_NE(frames[1][7].find("A: cat $C>l;echo $F $L>>l"), std::string::npos);
  EXPECT_EQ(frames[3], frames[0]) << "the list as it was";
  EXPECT_EQ(frames[7], frames[5]) << "the viewer as it was";
}

TEST_F(ChildKeysTest, TheGrphListLeavesOnAKeyThatIsNoLetterAndEmptyEntriesRunNothing) {
  setUserCommand('C', "touch ran_c");
  grphList();
  keys.keys({KeyEsc, KeyDown});  // ESC leaves the list; DOWN moves the cursor
  keys.grph('d');                          // D is empty: nothing runs, no pause
  keys.keys({KeyF10});
  run();
  EXPECT_FALSE(exists("ran_c"));
  EXPECT_EQ(cursorTitle(), 1u);
}

TEST_F(ChildKeysTest, ExecRunsTheLineAndKeepsItForTheNextTime) {
  keys.key(KeyF2).text("echo run >> exec_out").keys({KeyReturn, KeyReturn});
  keys.key(KeyF2).keys({KeyReturn, KeyReturn});  // the line is offered again
  keys.key(KeyF2).key(KeyEsc);                   // ESC runs nothing
  keys.keys({KeyF10});
  run();
  EXPECT_EQ(read("exec_out"), "run\nrun\n");
  EXPECT_EQ(lastDosCommand(), "echo run >> exec_out");
  EXPECT_TRUE(noticeShown(child_text::execPrompt));
}

TEST_F(ChildKeysTest, AFailedInterpreterShowsTheNotice) {
  comspecPath() = log.dir.file("no-shell");
  setUserCommand('A', "true");
  keys.grph('a').keys({KeyReturn, KeyReturn, KeyF10});  // the pause, then the notice
  run();
  EXPECT_TRUE(noticeShown(child_text::commandFailed));
}

// The edit line whenever it showed something new (row 13 from column 13).
std::vector<std::string> editLinesOf(const std::vector<std::vector<std::string>>& frames) {
  std::vector<std::string> lines;
  for (const auto& f : frames) {
    std::string l = f[13].substr(0, f[13].find('|'));
    const std::size_t from = l.find('/'), frame = l.rfind("│");
    if (from == std::string::npos || frame == std::string::npos || frame < from) continue;
    l = l.substr(from, frame - from);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    if (lines.empty() || lines.back() != l) lines.push_back(l);
  }
  return lines;
}

TEST_F(ChildKeysTest, ShiftReturnWritesTheQuotedResponseAndRunsTheEditor) {
  std::strcpy(settings().config.editorPath, "stubedit");
  std::strcpy(settings().config.quoteMark, "> ");
  // The output-file dialog in the log's directory: the log itself is
  // refused (a beep, the list again), then a name relative to it is made.
  keys.key(KeyReturn).key(KeyReturn, ShiftHeld);
  keys.key(KeyClr).text("a b'$(touch PWNED).log").key(KeyReturn);
  keys.key(KeyClr).text("reply.txt").keys({KeyReturn, KeyEsc, KeyF10});
  run();
  EXPECT_TRUE(noticeShown(child_text::editFilePrompt));
  // The log's name typed, then a beep and the directory listed again.
  std::size_t typed = 0;
  while (typed < frames.size() && frames[typed][13].find("│  a b'$(touch PWNED).log ") == std::string::npos) ++typed;
  ASSERT_LT(typed + 1, frames.size());
  EXPECT_EQ(frameBeeps[typed + 1] - frameBeeps[typed], 1);
  EXPECT_NE(frames[typed + 1][13].find(log.dir.path() + "/a b'"), std::string::npos);
  EXPECT_EQ(read("a b'$(touch PWNED).log"), log.bytes);
  EXPECT_EQ(read("args"), "[" + log.dir.path() + "/reply.txt]");
  const std::string expected = "RE:" + sjis("#1/99　BOARD") + "\r\n> " + sjis("★タイトル  PCS10001   96/01/15") +
                               "\r\n> first\r\n> one '$(touch PWNED)' `touch PWNED`; touch PWNED\r\n\r\n..\r\n";
  EXPECT_EQ(read("reply.txt"), expected);
  EXPECT_EQ(read("copy"), expected);
  EXPECT_FALSE(exists("PWNED"));

  // No editor: the notice, and the file this launch made is gone.
  std::strcpy(settings().config.editorPath, "no-such-editor");
  frames.clear();
  keys.key(KeyReturn).key(KeyReturn, ShiftHeld).key(KeyClr).text("new.txt");
  keys.keys({KeyReturn, KeyReturn, KeyEsc, KeyF10});
  run();
  EXPECT_TRUE(noticeShown(child_text::editorFailed));
  EXPECT_FALSE(exists("new.txt"));

  // ESC in the dialog writes and starts nothing.
  std::strcpy(settings().config.editorPath, "stubedit");
  ::unlink(log.dir.file("args").c_str());
  keys.key(KeyReturn).key(KeyReturn, ShiftHeld).key(KeyClr).text("none.txt").keys({KeyEsc, KeyEsc, KeyF10});
  run();
  EXPECT_FALSE(exists("none.txt"));
  EXPECT_FALSE(exists("args"));
}

// A message whose lines the log cannot give whole (no memory for a line
// that runs past the reader's window) is quoted as far as it was read: the
// notice says so, and the editor still opens on what was written.
TEST_F(ChildKeysTest, AMessageReadOnlyInPartIsQuotedAsFarAsItWasReadWithANotice) {
  log.board(3, "huge", {"before", std::string(3u << 20, 'x'), "after"});
  log.reader.closeReadBuffer();
  ::close(log.fd);
  log.open();
  std::strcpy(settings().config.editorPath, "stubedit");
  std::strcpy(settings().config.quoteMark, "> ");
  keys.keys({KeyDown, KeyDown, KeyReturn}).key(KeyReturn, ShiftHeld);
  keys.key(KeyClr).text("part.txt").keys({KeyReturn, KeyReturn, KeyEsc, KeyF10});
  refuseLargeArrays = true;
  run();
  refuseLargeArrays = false;
  EXPECT_TRUE(noticeShown(child_text::quotedInPart));
  const std::string expected = "RE:" + sjis("#3/99　BOARD") + "\r\n> " + sjis("★タイトル  PCS10003   96/01/15") +
                               "\r\n> huge\r\n> before\r\n\r\n..\r\n";
  EXPECT_EQ(read("part.txt"), expected);
  EXPECT_EQ(read("copy"), expected);
}

// responseDir holds the Shift JIS typed on the settings screen; the
// directory of that name on the host is proposed (a relative one from the
// log's directory, the current one), its files listed, and an old
// response there is appended to over its end mark.
TEST_F(ChildKeysTest, TheResponseDirectoryTypedInJapaneseIsTheHostDirectory) {
  std::strcpy(settings().config.editorPath, "stubedit");
  const std::string replies = log.dir.file("返信");
  ASSERT_EQ(::mkdir(replies.c_str(), 0700), 0);
  log.dir.write("返信/old.txt", "old\r\n\x1A");
  std::strcpy(settings().config.responseDir, sjis("返信/").c_str());
  // RETURN takes the proposed name, the only file there.
  keys.key(KeyReturn).key(KeyReturn, ShiftHeld).keys({KeyReturn, KeyEsc, KeyF10});
  run();
  EXPECT_EQ(editLinesOf(frames).at(0), replies + "/old.txt");
  EXPECT_EQ(read("args"), "[" + replies + "/old.txt]");
  const std::string old = TempDir::read(replies + "/old.txt");
  EXPECT_EQ(old.substr(0, 8), "old\r\nRE:");
  EXPECT_EQ(old.find('\x1A'), std::string::npos);
}

TEST_F(ChildKeysTest, F8DecodesTheIshFileOfTheMessageShown) {
  keys.keys({KeyDown, KeyReturn, KeyF8, KeyReturn, KeyEsc, KeyF10});
  run();
  EXPECT_EQ(read("FILE.BIN"), "decoded\n");
  EXPECT_NE(read("ish_text").find("<<< FILE.BIN  ish\nencoded\n"), std::string::npos);
  EXPECT_TRUE(noticeShown(ish_text::decoded));

  // The ish directory typed in Japanese is where the decoder runs.
  ASSERT_EQ(::mkdir(log.dir.file("展開").c_str(), 0700), 0);
  std::strcpy(settings().config.ishDir, sjis("展開/").c_str());
  frames.clear();
  keys.keys({KeyDown, KeyReturn, KeyF8, KeyReturn, KeyEsc, KeyF10});
  run();
  EXPECT_EQ(read("展開/FILE.BIN"), "decoded\n");
  EXPECT_TRUE(noticeShown(ish_text::decoded));
}

}  // namespace
}  // namespace kiro::test

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  if (kiro::test::refuseLargeArrays && n >= (std::size_t{1} << 20)) return nullptr;
  try {
    return ::operator new[](n);
  } catch (...) {
    return nullptr;
  }
}
