#include "session/session_sequence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/log_session.h"
#include "config/settings.h"
#include "platform/dos/directory_listing.h"
#include "platform/dos/system_paths.h"
#include "platform/input/key_code.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

std::string sampleLog() { return test::TempDir::read(std::string(KIRO_SOURCE_DIR) + "/examples/sample.log"); }

// Runs the session after start-up in a child process (it ends with exit),
// headless: scripted keys (ESC once the script is used up) and every
// presented screen appended to `screens` so that the parent can look at
// what was shown.
class SessionRun {
 public:
  SessionRun(const test::TempDir& dir, std::uint8_t flags, std::string logPath = "",
             std::function<void(ScriptedKeySource&)> script = {})
      : dir_(dir), flags_(flags), logPath_(std::move(logPath)), script_(std::move(script)) {}

  // The child's body.
  void operator()() const {
    programDir() = dir_.path() + "/prog/";
    (void)makeProgramDir();
    tempDir() = dir_.path();
    settings().session.optionFlags = flags_;
    settings().session.titleColumn = TitleColumnUnset;
    logSession().logPath = logPath_;
    static HeadlessDisplay display;
    static std::string screensPath;
    screensPath = dir_.file("screens");
    display.onPresent = [](const HeadlessDisplay& d) {
      std::ofstream(screensPath, std::ios::app) << d.dump() << "\n";
    };
    static ScriptedKeySource keys;
    if (script_) script_(keys);
    keys.whenExhausted(KeyEsc);
    setKeySource(&keys);
    runSessionBody();
  }

  std::string screens() const { return test::TempDir::read(dir_.file("screens")); }
  std::string config() const { return test::TempDir::read(dir_.path() + "/prog/KIRO.CFG"); }
  std::string idBook() const { return test::TempDir::read(dir_.path() + "/prog/KIRO.ID"); }

 private:
  const test::TempDir& dir_;
  std::uint8_t flags_;
  std::string logPath_;
  std::function<void(ScriptedKeySource&)> script_;
};

std::uint16_t wordAt(const std::string& cfg, std::size_t off) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(cfg[off]) | (static_cast<std::uint8_t>(cfg[off + 1]) << 8));
}

void setMtime(const std::string& path, std::time_t t) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SessionSequence, NamedLogIsListedAndTheResumeRecordWritten) {
  test::TempDir dir;
  std::string log = dir.write("sample.log", sampleLog());
  setMtime(log, 946684800);  // 2000-01-01 UTC
  SessionRun run(dir, option::fileGiven | option::noQuitQuery, log);
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");

  std::string cfg = run.config();
  ASSERT_EQ(cfg.size(), cfg::recordSize);
  EXPECT_EQ(std::string(cfg.c_str() + cfg::resumeLogPath), log);
  FindBuffer found;
  ASSERT_TRUE(findEntry(log, found));
  EXPECT_EQ(wordAt(cfg, cfg::resumeLogTime), found.time);
  EXPECT_EQ(wordAt(cfg, cfg::resumeLogDate), found.date);
  // Everything else is the record of a first start.
  ConfigBytes defaults = encodeConfig(defaultConfig());
  EXPECT_EQ(cfg.substr(0, cfg::resumeLogPath), std::string(defaults.begin(), defaults.begin() + cfg::resumeLogPath));
  EXPECT_EQ(cfg.substr(cfg::currentTitle), std::string(defaults.begin() + cfg::currentTitle, defaults.end()));
  EXPECT_EQ(run.idBook(), std::string(226, '\0'));
  EXPECT_NE(run.screens().find("[ sample.log ]"), std::string::npos);
  EXPECT_EQ(test::TempDir::read(log), sampleLog());
}

// A name with control bytes (ESC, DEL) shows them as '?' in the list's
// caption and under the scan notice, as the selector and --list do, so
// that the name can neither move the cursor nor vanish into blanks.
TEST(SessionSequence, ControlBytesOfTheLogNameShowAsQuestionMarks) {
  test::TempDir dir;
  std::string log = dir.write("a\x1b[7mb\x7f.log", sampleLog());
  SessionRun run(dir, option::fileGiven | option::noQuitQuery, log);
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
  const std::string screens = run.screens();
  EXPECT_NE(screens.find("[ a?[7mb?.log ]"), std::string::npos);
  EXPECT_NE(screens.find(dir.path() + "/a?[7mb?.log"), std::string::npos);
}

void patchCurrentTitle(const std::string& cfgPath, std::uint32_t value) {
  std::string cfg = test::TempDir::read(cfgPath);
  for (int i = 0; i < 4; ++i) cfg[cfg::currentTitle + i] = static_cast<char>(value >> (8 * i));
  std::ofstream(cfgPath, std::ios::binary | std::ios::trunc) << cfg;
}

std::uint32_t storedCurrentTitle(const std::string& cfg) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(cfg[cfg::currentTitle + i])) << (8 * i);
  return v;
}

TEST(SessionSequence, ResumeReopensTheLastLogOnTheLastTitle) {
  test::TempDir dir;
  std::string log = dir.write("sample.log", sampleLog());
  std::string cfgPath = dir.path() + "/prog/KIRO.CFG";
  setMtime(log, 946684800);
  SessionRun first(dir, option::fileGiven | option::noQuitQuery, log);
  EXPECT_EXIT(first(), ::testing::ExitedWithCode(0), "");

  // The same log, unchanged: the list opens on the stored title, which
  // stays the resume position.
  patchCurrentTitle(cfgPath, 5);
  std::remove(dir.file("screens").c_str());
  SessionRun second(dir, option::resume | option::noQuitQuery);
  EXPECT_EXIT(second(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(storedCurrentTitle(second.config()), 5u);
  EXPECT_NE(second.screens().find("[ sample.log ]"), std::string::npos);

  // The log changed since (the terminal program appended to it): the list
  // starts at the first title, and the new stamp is recorded.
  patchCurrentTitle(cfgPath, 5);
  setMtime(log, 978307200);
  SessionRun third(dir, option::resume | option::noQuitQuery);
  EXPECT_EXIT(third(), ::testing::ExitedWithCode(0), "");
  std::string cfg = third.config();
  EXPECT_EQ(storedCurrentTitle(cfg), 0u);
  FindBuffer found;
  ASSERT_TRUE(findEntry(log, found));
  EXPECT_EQ(std::string(cfg.c_str() + cfg::resumeLogPath), log);
  EXPECT_EQ(wordAt(cfg, cfg::resumeLogDate), found.date);
  EXPECT_EQ(wordAt(cfg, cfg::resumeLogTime), found.time);

  // A file named on the command line never resumes, whatever the option says.
  patchCurrentTitle(cfgPath, 5);
  setMtime(log, 978307200);
  SessionRun named(dir, option::fileGiven | option::resume | option::noQuitQuery, log);
  EXPECT_EXIT(named(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(storedCurrentTitle(named.config()), 5u);  // untouched: no placement was tried
}

// The resume log is gone and another log is chosen in the selector: the
// remembered title belongs to the old log and is not kept for the new one.
TEST(SessionSequence, AnotherLogChosenInsteadOfTheResumeLogStartsAtTheFirstTitle) {
  test::TempDir dir;
  std::string gone = dir.write("gone.log", sampleLog());
  ::mkdir(dir.file("logs").c_str(), 0700);
  std::string other = dir.write("logs/other.log", sampleLog());
  SessionRun first(dir, option::fileGiven | option::noQuitQuery, gone);
  EXPECT_EXIT(first(), ::testing::ExitedWithCode(0), "");
  patchCurrentTitle(dir.path() + "/prog/KIRO.CFG", 5);
  std::remove(gone.c_str());

  // A notice says the resume log is not there; then the selector opens on
  // the current directory: "..", then other.log.
  const std::string logs = dir.file("logs");
  SessionRun second(dir, option::resume | option::noQuitQuery, "", [logs](ScriptedKeySource& k) {
    ASSERT_EQ(::chdir(logs.c_str()), 0);
    k.keys({KeyReturn, KeyDown, KeyReturn});
  });
  EXPECT_EXIT(second(), ::testing::ExitedWithCode(0), "");
  EXPECT_NE(second.screens().find("<< ログファイルが見つかりません >>"), std::string::npos);
  std::string cfg = second.config();
  EXPECT_EQ(std::string(cfg.c_str() + cfg::resumeLogPath), other);
  EXPECT_EQ(storedCurrentTitle(cfg), 0u);
}

TEST(SessionSequence, TheRewriteAnswerDecidesWhetherTheLogChanges) {
  const std::string original = sampleLog();
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    test::TempDir dir;
    std::string log = dir.write("sample.log", original);
    // DEL flags the first title, ESC quits, and the rewrite question gets
    // the answer.
    SessionRun run(dir, option::fileGiven | option::noQuitQuery, log, [answer](ScriptedKeySource& keys) {
      keys.key(KeyDel).key(KeyEsc).text(answer);
    });
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    std::string after = test::TempDir::read(log);
    if (*answer == 'n') {
      EXPECT_EQ(after, original);
    } else {
      EXPECT_LT(after.size(), original.size());
    }
    EXPECT_NE(::access(dir.file("KIRO.TMP").c_str(), F_OK), 0);
    FindBuffer found;
    ASSERT_TRUE(findEntry(log, found));
    EXPECT_EQ(wordAt(run.config(), cfg::resumeLogDate), found.date);
  }
}

// readDir holds the Shift JIS typed on the settings screen: the selector
// starts in the host directory of that name ("..", then the log there).
TEST(SessionSequence, TheSelectorStartsInReadDirTypedInJapanese) {
  test::TempDir dir;
  ::mkdir(dir.file("受信ログ").c_str(), 0700);
  std::string log = dir.write("受信ログ/in.log", sampleLog());
  ConfigRecord c = defaultConfig();
  std::strcpy(c.readDir, test::sjis("受信ログ/").c_str());
  const ConfigBytes bytes = encodeConfig(c);
  ::mkdir(dir.file("prog").c_str(), 0700);
  dir.write("prog/KIRO.CFG", std::string(bytes.begin(), bytes.end()));
  const std::string base = dir.path();
  SessionRun run(dir, option::noQuitQuery, "", [base](ScriptedKeySource& k) {
    ASSERT_EQ(::chdir(base.c_str()), 0);  // readDir is relative to it
    k.keys({KeyDown, KeyReturn});
  });
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(std::string(run.config().c_str() + cfg::resumeLogPath), log);
}

TEST(SessionSequence, WhatIsNotAListableLogLeadsToTheSelector) {
  struct Case {
    const char* name;
    std::function<std::string(const test::TempDir&)> make;
    const char* shown;  // a text the screens must hold ("" = none)
  } cases[] = {
      {"no messages", [](const test::TempDir& d) { return d.write("empty.log", "just some text\r\n"); },
       "<< メッセージを発見できませんでした >>"},
      {"a directory", [](const test::TempDir& d) {
         ::mkdir(d.file("logs").c_str(), 0700);
         return d.file("logs");
       }, ""},
      {"a FIFO", [](const test::TempDir& d) {
         ::mkfifo(d.file("fifo.log").c_str(), 0600);
         return d.file("fifo.log");
       }, "<< 通常のファイルではありません >>"},
      {"missing", [](const test::TempDir& d) { return d.file("gone.log"); }, "<< ログファイルが見つかりません >>"},
      // Taken as a directory by the path expansion; the selector still
      // starts on the current directory, not on a directory that is not there.
      {"missing, without an extension", [](const test::TempDir& d) { return d.file("gone"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::string path = c.make(dir);
    SessionRun run(dir, option::fileGiven, path);
    // ESC leaves the file selector: a normal end.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(run.config().size(), cfg::recordSize);
    EXPECT_EQ(run.config()[cfg::resumeLogPath], '\0');  // no log session took place
    if (*c.shown) {
      EXPECT_NE(run.screens().find(c.shown), std::string::npos) << run.screens();
    }
    EXPECT_EQ(run.screens().find("ディレクトリの指定に誤りがあります"), std::string::npos);
  }
}

// The reason a log could not be opened, as the notice before the selector
// gives it.
TEST(SessionSequence, ALogThatCannotBeOpenedIsToldByItsReason) {
  test::TempDir dir;
  const std::string file = dir.write("a.log", "text\r\n");
  ::mkfifo(dir.file("fifo.log").c_str(), 0600);
  struct Case {
    std::string path;
    Error error;
    const char* notice;
  } cases[] = {
      {dir.file("gone.log"), Error{ErrorCode::NotFound, ENOENT}, "<< ログファイルが見つかりません >>"},
      {file, Error{ErrorCode::AccessDenied, EACCES}, "<< ログファイルを読む権限がありません >>"},
      {dir.file("fifo.log"), Error{ErrorCode::AccessDenied, EACCES}, "<< 通常のファイルではありません >>"},
      {dir.path(), Error{ErrorCode::AccessDenied, EISDIR}, "<< 通常のファイルではありません >>"},
      {file, Error{ErrorCode::ReadFault, EIO}, "<< ログファイルを開けません >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(test::utf8(std::string(logOpenNotice(c.path, c.error))), c.notice);
  }
}

// A rewrite that cannot replace the log: its window says why, ESC goes back
// to the list with every deletion kept (leaving asks again), N leaves the
// log as it is, and the exit code says the log was not rewritten.
TEST(SessionSequence, ALogLeftUnrewrittenEndsWithItsOwnExitCode) {
  const std::string original = sampleLog();
  struct Case {
    const char* name;
    bool readOnly;  // else a KIRO.TMP of the user's stands in the log's directory
    const char* shown;
  } cases[] = {
      {"read-only log", true, "ログファイルが読み込み専用のため修正しません"},
      {"KIRO.TMP in the way", false, "KIRO.TMP が既にあるため修正しません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::string log = dir.write("sample.log", original);
    if (c.readOnly) {
      ASSERT_EQ(::chmod(log.c_str(), 0444), 0);
    } else {
      dir.write("KIRO.TMP", "the user's own");
    }
    // DEL, quit; a read-only log gets the window at once, any other the
    // question first (Y). ESC goes back to the list; quit again, and N.
    const bool readOnly = c.readOnly;
    SessionRun run(dir, option::fileGiven | option::noQuitQuery, log, [readOnly](ScriptedKeySource& keys) {
      keys.key(KeyDel).key(KeyEsc);
      if (!readOnly) keys.text("y");
      keys.key(KeyEsc).key(KeyEsc);
      if (!readOnly) keys.text("y");
      keys.text("n");
    });
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(exitLogNotRewritten), "");
    std::string screens = run.screens();
    std::size_t first = screens.find(c.shown);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(screens.find(c.shown, first + 1), std::string::npos) << "asked again after going back to the list";
    EXPECT_EQ(test::TempDir::read(log), original);
    if (!c.readOnly) {
      EXPECT_EQ(test::TempDir::read(dir.file("KIRO.TMP")), "the user's own");
    }
  }
}

TEST(SessionSequence, UnusableProgramDirectoryIsADiskFatalEnd) {
  test::TempDir dir;
  dir.write("prog", "a file where the directory should be");
  std::string log = dir.write("sample.log", sampleLog());
  SessionRun run(dir, option::fileGiven, log);
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "ディスクの致命的エラーにより終了しました");
  EXPECT_EQ(test::TempDir::read(dir.file("prog")), "a file where the directory should be");
}

TEST(SessionSequence, UsageAndVersionNeedNoTerminal) {
  struct Case {
    std::vector<std::string> words;
    int code;
    const char* err;
  } cases[] = {
      {{"-x"}, 1, "Usage      kiro [-option ...] [filename]"},
      {{"a.log", "b.log"}, 1, "Usage      kiro [-option ...] [filename]"},
      {{"-h"}, 1, "ＫＩＲＯ version 0.5"},
      {{"-?"}, 1, "2 ログファイルを修正できずに終了"},
      {{"--version"}, 0, ""},
      {{"a.log"}, 1, "must be a terminal"},  // standard output is captured here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "kiro");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    int code = runSession(static_cast<int>(argv.size() - 1), argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    if (c.code == 0) {
      EXPECT_EQ(out, "kiro version 0.5\n");
    }
  }
}

}  // namespace
}  // namespace kiro
