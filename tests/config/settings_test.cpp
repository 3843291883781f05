/*
 * Runs the loading, merging, saving and tidying of settings against real files in a temporary
 * directory. A test typically puts a KIRO.CFG in place, calls loadSettings, changes
 * settings().config, saves, and compares the bytes on disk; injected faults last only as long as
 * their ScopedFaultPlan. Expected bytes come from defaultBytes or storedLayout rather than from
 * the encoder. Settings and program directory are global state, so the fixtures set them before a
 * load, and command-line options must be in the session by then because loadSettings merges them
 * with the file. FirstStart goes through the start-up order instead.
 */
#include "config/settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kept_files_fixture.h"
#include "config/id_book.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "platform/dos/system_paths.h"
#include "support/scoped_env.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

// Builds the expected new file by offset: zeros except for the bytes set here. Comparing with
// this, and not with encodeConfig's own output, is what lets a wrong offset in the encoder show.
std::string defaultBytes() {
  std::string b(cfg::recordSize, '\0');
  b[185] = '\x81';
  b[186] = '\x84';
  const char reserved[] = {0x0E, 0x0E, 0x0E, 0x0F, 0x0F, 0x08};
  // The six bytes fill offsets 262 to 267, directly before the three attribute bytes at 268 to
  // 270.
  std::memcpy(&b[262], reserved, 6);
  b[268] = 0x01;
  b[269] = 0x41;
  b[270] = 0x21;
  b[276] = 96;
  b[277] = 20;
  return b;
}

// The names in a directory, sorted ("." and ".." left out).
std::vector<std::string> entriesOf(const std::string& path) {
  // A directory that cannot be opened gives an empty list, the same result as a directory with
  // nothing in it.
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  // readdir gives names in no fixed order, so they are sorted before callers compare them with a
  // literal list.
  std::sort(names.begin(), names.end());
  return names;
}

// Points the program directory at the temporary one, so that loadSettings and saveSettings work on
// a KIRO.CFG the test can write and read back itself.
class SettingsFile : public test::KeptFilesTest {
 protected:
  void SetUp() override {
    // The base set-up goes first so that each test begins with reset settings and no critical
    // error left from an earlier one.
    KeptFilesTest::SetUp();
    // The program directory is kept with its trailing slash, the same form findProgramDir gives in
    // the FirstStart tests.
    programDir() = dir.path() + "/";
    cfgPath = dir.file("KIRO.CFG");
  }
  std::string cfgPath;
};

// With no KIRO.CFG present, loading creates it: the bytes, the owner-only mode and the record in
// memory must all agree with the defaults.
TEST_F(SettingsFile, FirstStartWritesTheDefaultRecord) {
  ASSERT_TRUE(loadSettings());
  EXPECT_EQ(test::TempDir::read(cfgPath), defaultBytes());
  struct stat st;
  ASSERT_EQ(::stat(cfgPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(settings().config, defaultConfig());
  EXPECT_EQ(settings().session.titleColumn, 0);
  // The encoding is the same bytes, so a round trip changes nothing.
  ConfigBytes enc = encodeConfig(defaultConfig());
  EXPECT_EQ(std::string(enc.begin(), enc.end()), defaultBytes());
}

// A file that is not exactly one record (a short one, or another program's
// file of that name) is read, its tail keeping the defaults, but never
// written: its bytes, those past the record included, stay as they are.
TEST_F(SettingsFile, AFileNotOneRecordLongIsReadButNeverWritten) {
  // 300 bytes end inside userCommands[0], which covers 278 to 308. Fields below 278 therefore come
  // from the file, while optMonochrome at 1086 keeps its default of 0.
  std::string head(300, 'A');
  // Byte 20 is the last of the 21-byte userHandle, so the handle reads as exactly twenty letters.
  head[20] = '\0';
  dir.write("KIRO.CFG", head);
  ASSERT_TRUE(loadSettings());
  const ConfigRecord& c = settings().config;
  EXPECT_STREQ(c.userHandle, std::string(20, 'A').c_str());
  EXPECT_EQ(c.linesPerPage, 'A');
  EXPECT_STREQ(c.userCommands[1], "");  // offset 309 is beyond the file
  EXPECT_EQ(c.optMonochrome, 0);
  // All four bytes at 258 to 261 are 'A', 41h, so the number is the same in whichever order they
  // are put together.
  EXPECT_EQ(c.currentTitle, 0x41414141u);
  EXPECT_EQ(settings().session.optionFlags, 0);
  Status saved = saveSettings();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, ErrorCode::BadInput);
  // Notices are Shift JIS in the program; test::utf8 turns them into the encoding of the literals
  // here.
  EXPECT_EQ(test::utf8(settingsSaveNotice(saved.error())), "KIRO.CFG の長さが違うため保存しません");
  // The comparison covers all 300 bytes, so neither a rewrite nor a padding to record length would
  // pass.
  EXPECT_EQ(test::TempDir::read(cfgPath), head);
}

TEST_F(SettingsFile, HostileBytesNeverLeaveAStringWithoutItsNul) {
  // The lengths cover an empty file, a single byte, a cut one byte into resumeLogPath (offset
  // 189), exactly one record, and a file that runs on far past it.
  for (std::size_t len : {std::size_t{0}, std::size_t{1}, std::size_t{190}, cfg::recordSize, std::size_t{5000}}) {
    SCOPED_TRACE(len);
    resetSettings();
    std::string bytes(len, '\xFF');
    dir.write("KIRO.CFG", bytes);
    ASSERT_TRUE(loadSettings());
    const ConfigRecord& c = settings().config;
    // Only a file that covers the whole record fills these fields to the end. The last byte of
    // each must then have been made the NUL, hence a length of width minus one: 20 for the 21-byte
    // userHandle.
    if (len >= cfg::recordSize) {
      EXPECT_EQ(std::strlen(c.userHandle), cfg::userHandleWidth - 1);
      EXPECT_EQ(std::strlen(c.resumeLogPath), cfg::resumeLogPathWidth - 1);
      EXPECT_EQ(std::strlen(c.userCommands[25]), cfg::userCommandWidth - 1);
      EXPECT_EQ(c.optTitleColumn, 0xFF);  // taken as stored
      EXPECT_EQ(settings().session.titleColumn, 0xFF);
      EXPECT_EQ(settings().session.optionFlags, 0);  // FFh is not 1
    }
    // resumeLogPath is the widest of the six fields, so its size serves as one upper bound for
    // them all.
    for (const char* field : {c.userHandle, c.pcvanId, c.readDir, c.editorPath, c.quoteMark, c.resumeLogPath})
      EXPECT_LT(std::strlen(field), sizeof c.resumeLogPath);
    // One record (or an empty file, which gets the defaults) is written;
    // any other length is left as it is.
    bool writable = len == cfg::recordSize || len == 0;
    EXPECT_EQ(bool(saveSettings()), writable);
    std::string after = test::TempDir::read(cfgPath);
    if (writable) {
      EXPECT_EQ(after.size(), cfg::recordSize);
    } else {
      EXPECT_EQ(after, bytes);
    }
  }
}

TEST_F(SettingsFile, TextFieldsEndAtTheirFirstNulWithZerosAfterIt) {
  std::string file = defaultBytes();
  // Ten bytes are copied: "abc", its NUL, "stale" and the literal's own NUL. The text behind the
  // first NUL stands for what an earlier, longer value left there.
  std::memcpy(&file[cfg::readDir], "abc\0stale", 10);
  std::memcpy(&file[cfg::quoteMark], "\x81\x84\0\x7F", 4);
  dir.write("KIRO.CFG", file);
  ASSERT_TRUE(loadSettings());
  const ConfigRecord& c = settings().config;
  // 3 characters and 28 zeros make up the full 31 bytes. Comparing by size and not as a C string
  // is what shows that "stale" has gone.
  EXPECT_EQ(std::string(c.readDir, sizeof c.readDir), std::string("abc") + std::string(28, '\0'));
  EXPECT_EQ(std::string(c.quoteMark, 4), std::string("\x81\x84\0\0", 4));
  ASSERT_TRUE(saveSettings());
  std::string saved = test::TempDir::read(cfgPath);
  EXPECT_EQ(saved.substr(cfg::readDir, cfg::dirWidth), std::string("abc") + std::string(28, '\0'));
  EXPECT_EQ(saved.substr(cfg::quoteMark, 4), std::string("\x81\x84\0\0", 4));
}

// Each case changes one byte of a default file and sets the session as the command line would. A
// flag is on if either source asks for it, but only the value 1 counts in the file. For the title
// column FFh in the session means no choice was made, and then the file's value is taken; a column
// of 0 is a real choice and wins over the file's 2.
TEST_F(SettingsFile, OptionsMergeFromBothSources) {
  struct Case {
    const char* name;
    std::uint8_t commandFlags;
    std::uint8_t commandColumn;
    std::size_t offset;
    std::uint8_t value;
    std::uint8_t flags;
    std::uint8_t column;
    std::uint8_t sortByName;
  } cases[] = {
      {"monochrome 2 stays off", 0, 0xFF, cfg::optMonochrome, 2, 0, 0, 0},
      {"monochrome 1", 0, 0xFF, cfg::optMonochrome, 1, option::monochrome, 0, 0},
      {"command line n, file 0", option::monochrome, 0xFF, cfg::optMonochrome, 0, option::monochrome, 0, 0},
      {"beep", 0, 0xFF, cfg::optBeepOff, 1, option::beepOff, 0, 0},
      {"quit query", 0, 0xFF, cfg::optNoQuitQuery, 1, option::noQuitQuery, 0, 0},
      {"resume", 0, 0xFF, cfg::optResume, 1, option::resume, 0, 0},
      {"pirket", 0, 0xFF, cfg::optPirketCursor, 1, option::pirketCursor, 0, 0},
      {"sort names", 0, 0xFF, cfg::optSortFileNames, 1, option::sortFileNames, 0, 1},
      {"file column", 0, 0xFF, cfg::optTitleColumn, 2, 0, 2, 0},
      {"t1 wins over the file", 0, 0, cfg::optTitleColumn, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetSettings();
    std::string bytes = defaultBytes();
    bytes[c.offset] = static_cast<char>(c.value);
    dir.write("KIRO.CFG", bytes);
    // These must be set after resetSettings, which would wipe them, and before loadSettings, which
    // merges them with the file's options.
    settings().session.optionFlags = c.commandFlags;
    settings().session.titleColumn = c.commandColumn;
    ASSERT_TRUE(loadSettings());
    EXPECT_EQ(settings().session.optionFlags, c.flags);
    EXPECT_EQ(settings().session.titleColumn, c.column);
    // The file selector keeps its own sort switch, which loading has to set along with the
    // sortFileNames flag.
    EXPECT_EQ(settings().session.selectorSortByName, c.sortByName);
  }
}

TEST_F(SettingsFile, FailuresEndTheStartWithoutTouchingTheUsersFiles) {
  // A critical error on the open.
  {
    dir.write("KIRO.CFG", "keep");
    // Only the first open fails. EIO has to end the load at once with a critical error, unlike a
    // refused open, after which the file is tried for reading.
    ScopedFaultPlan guard(FaultPlan{}.failNth(FaultOp::Open, 1, EIO));
    EXPECT_FALSE(loadSettings());
    EXPECT_EQ(criticalError().code, CriticalReadFault);
    EXPECT_EQ(test::TempDir::read(cfgPath), "keep");
  }
  // An unreadable file is not replaced by a new one (the open refused for
  // writing and for reading, as mode 000 does for anyone but root).
  resetSettings();
  {
    // Both opens have to fail here. With only the first one refused, loadSettings goes on with a
    // read-only file and succeeds, as the test of read-only files below shows.
    ScopedFaultPlan guard(FaultPlan{}.failNth(FaultOp::Open, 1, EACCES, true));
    EXPECT_FALSE(loadSettings());
    EXPECT_EQ(test::TempDir::read(cfgPath), "keep");
  }
  // A directory of that name.
  ::unlink(cfgPath.c_str());
  ::mkdir(cfgPath.c_str(), 0700);
  resetSettings();
  EXPECT_FALSE(loadSettings());
  ::rmdir(cfgPath.c_str());
  // The defaults cannot be written.
  resetSettings();
  {
    // The directory is empty by now, so loading tries to create the file and its first write meets
    // the full disk.
    ScopedFaultPlan guard(FaultPlan{}.failNth(FaultOp::Write, 1, ENOSPC));
    Status s = loadSettings();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().code, ErrorCode::DiskFull);
    // A failed load must not leave a handle behind: -1 marks that no KIRO.CFG is held open.
    EXPECT_EQ(settings().configFd, -1);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});  // nothing half-made
  }
  // A read error.
  resetSettings();
  dir.write("KIRO.CFG", defaultBytes());
  {
    ScopedFaultPlan guard(FaultPlan{}.failNth(FaultOp::Read, 1, EIO));
    EXPECT_FALSE(loadSettings());
    EXPECT_EQ(settings().configFd, -1);
  }
}

// Ending a log session stores the log's path and its modification time, packed into two 16-bit
// words as in a DOS directory entry, and saves the record.
TEST_F(SettingsFile, FinishLogSessionStoresPathAndStamp) {
  ASSERT_TRUE(loadSettings());
  std::string log = dir.write("a.log", "x");
  // UTIME_OMIT leaves the access time alone; only the second entry, the modification time, is set.
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  struct tm tm {};
  tm.tm_year = 99;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 58;
  // A negative value lets mktime work out whether summer time applies, so the fields stand for
  // local time in whatever zone the test runs.
  tm.tm_isdst = -1;
  times[1].tv_sec = std::mktime(&tm);
  ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), times, 0), 0);
  settings().config.currentTitle = 0x01020304;
  ASSERT_TRUE(finishLogSession(log));
  std::string saved = test::TempDir::read(cfgPath);
  EXPECT_EQ(std::string(saved.c_str() + cfg::resumeLogPath), log);
  // Seconds are stored halved and years count from 1980: 23:59:58 gives 29 in the low five bits
  // and BF7Dh in all, 1999-12-31 gives 19 in the year bits and 279Fh. The low byte comes first in
  // the file, so the four bytes are 7D BF 9F 27.
  std::uint16_t t = (23 << 11) | (59 << 5) | 29, d = (19 << 9) | (12 << 5) | 31;
  EXPECT_EQ(static_cast<std::uint8_t>(saved[254]), t & 0xFF);
  EXPECT_EQ(static_cast<std::uint8_t>(saved[255]), t >> 8);
  EXPECT_EQ(static_cast<std::uint8_t>(saved[256]), d & 0xFF);
  EXPECT_EQ(static_cast<std::uint8_t>(saved[257]), d >> 8);
  EXPECT_EQ(saved.substr(258, 4), "\x04\x03\x02\x01");

  // A path longer than the field is not stored cut.
  std::string longPath(1, '/');
  // The path is 1 + 70 + 6 = 77 characters, while the 65-byte field holds 64 and a NUL. The
  // session still ends successfully, but with an empty path and no time, so no shortened name can
  // lead to another file.
  longPath.append(70, 'd').append("/x.log");
  ASSERT_TRUE(finishLogSession(longPath));
  EXPECT_EQ(settings().config.resumeLogPath[0], '\0');
  EXPECT_EQ(settings().config.resumeLogTime, 0);
}

// A write-protect error puts a question to the user with one beep: "y" repeats the save, ESC gives
// it up. A full disk is passed straight back to the caller without a question. The faults hit only
// the first write, so a repeated save goes through.
TEST_F(SettingsFile, AFailedResumeSaveAsksForARetryOnlyAfterACriticalError) {
  ASSERT_TRUE(loadSettings());
  std::string log = dir.write("b.log", "x");
  HeadlessDisplay display;
  ScriptedKeySource keys;
  setKeySource(&keys);
  struct Case {
    const char* name;
    FaultPlan plan;
    const char* answer;
    int beeps;
    bool saved;
  } cases[] = {
      {"write-protected, retried", FaultPlan{}.failNth(FaultOp::Write, 1, EROFS), "y", 1, true},
      {"write-protected, given up", FaultPlan{}.failNth(FaultOp::Write, 1, EROFS), "\x1b", 1, false},
      {"disk full: no question, the caller's notice", FaultPlan{}.failNth(FaultOp::Write, 1, ENOSPC), "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path was cleared in memory at the end of the previous round, so this save takes it out
    // of the file too. Without it the path saved by the first case would still be there and the
    // later ones would seem to have stored it.
    ASSERT_TRUE(saveSettings());  // the record as loaded
    // An empty answer queues no key, which fits the case where nothing may be asked.
    keys.text(c.answer);
    int beepsBefore = display.beepCount();
    {
      ScopedFaultPlan guard(c.plan);
      Status st = finishLogSession(log);
      EXPECT_EQ(bool(st), c.saved);
      if (!st) {
        EXPECT_EQ(test::utf8(settingsSaveNotice(st.error())), "KIRO.CFG を保存できませんでした");
      }
    }

    // The display counts beeps over its whole life, so the difference is taken for each case.
    EXPECT_EQ(display.beepCount() - beepsBefore, c.beeps);
    std::string stored = test::TempDir::read(cfgPath);
    EXPECT_EQ(std::string(stored.c_str() + cfg::resumeLogPath) == log, c.saved);
    EXPECT_EQ(std::string(settings().config.resumeLogPath), log);  // memory keeps it either way
    std::memset(settings().config.resumeLogPath, 0, sizeof settings().config.resumeLogPath);
  }
  // The global key source points at the local `keys`, so it is taken back before that goes out of
  // scope.
  setKeySource(nullptr);
}

// Normally the three attributes come from the configuration record, here its defaults. With the
// monochrome option on, all three become E1h and the record's colours are passed over.
TEST_F(SettingsFile, ScreenAttributes) {
  applyScreenAttributes();
  EXPECT_EQ(settings().textAttr, 0x01);
  EXPECT_EQ(settings().accentAttr, 0x41);
  EXPECT_EQ(settings().titleAttr, 0x21);
  settings().session.optionFlags = option::monochrome;
  applyScreenAttributes();
  EXPECT_EQ(settings().textAttr, 0xE1);
  EXPECT_EQ(settings().accentAttr, 0xE1);
  EXPECT_EQ(settings().titleAttr, 0xE1);
}

}  // namespace
}  // namespace kiro

namespace kiro {
namespace {

// The stored layout written out field by field, independently of the code's
// constants: each field's offset, width and the bytes a new file holds.
struct StoredField {
  std::size_t offset;
  std::size_t width;
  std::string fresh;  // bytes of a new file; the rest of the field is zero
};

// Lists the fields in file order with no gaps, and is built once on first use. A change to the
// stored format has to be made here by hand as well as in the code under test.
const std::vector<StoredField>& storedLayout() {
  static const std::vector<StoredField> fields = [] {
    std::vector<StoredField> f = {
        {0, 21, ""},        // userHandle
        {21, 9, ""},        // pcvanId
        {30, 31, ""},       // readDir
        {61, 31, ""},       // writeDir
        {92, 31, ""},       // ishDir
        {123, 31, ""},      // responseDir
        {154, 31, ""},      // editorPath
        {185, 4, "\x81\x84"},  // quoteMark
        {189, 65, ""},      // resumeLogPath
        {254, 2, ""},       // resumeLogTime
        {256, 2, ""},       // resumeLogDate
        {258, 4, ""},       // currentTitle
        {262, 6, "\x0E\x0E\x0E\x0F\x0F\x08"},
        {268, 1, "\x01"},   // textAttr
        {269, 1, "\x41"},   // accentAttr
        {270, 1, "\x21"},   // titleAttr
        {271, 1, ""}, {272, 1, ""}, {273, 1, ""}, {274, 1, ""}, {275, 1, ""},
        {276, 1, "\x60"},   // linesPerPage 96
        {277, 1, "\x14"},   // leftMarginMm 20
    };
    // The 26 commands of 31 bytes start at 278. The last one starts at 278 + 31 * 25 = 1053 and
    // ends just before 1084, where the option bytes begin.
    for (std::size_t i = 0; i < 26; ++i) f.push_back({278 + 31 * i, 31, ""});
    // Seven single bytes, 1084 to 1090, close the record at 1091 bytes.
    for (std::size_t off = 1084; off <= 1090; ++off) f.push_back({off, 1, ""});
    return f;
  }();
  return fields;
}

std::string freshRecordFromLayout() {
  std::string b;
  for (const StoredField& f : storedLayout()) {
    // The running size must equal the next field's offset, so a gap or an overlap in the table
    // shows at the field where it begins. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    EXPECT_EQ(b.size(), f.offset) << "fields must follow each other";
    std::string field = f.fresh;
    // A field shorter than its width is filled up with zeros, so "\x81\x84" becomes the four bytes
    // 81 84 00 00.
    field.resize(f.width, '\0');
    b += field;
  }
  EXPECT_EQ(b.size(), 1091u);
  return b;
}

// Starts the program's settings in a directory two levels down that does not exist yet, found
// through KIRO_HOME as at a real start. The variable is put back when homeEnv is destroyed.
class FirstStart : public test::KeptFilesTest {
 protected:
  void SetUp() override {
    home = dir.path() + "/new/kiro";
    homeEnv.emplace("KIRO_HOME", home);
    KeptFilesTest::SetUp();
  }
  // What start-up does up to the opening screen: the program directory is
  // found and made, then KIRO.CFG and KIRO.ID are opened.
  void start() {
    // Forgetting the settings and closing KIRO.ID makes a second call in the same test act like a
    // new run that knows only what is on disk.
    resetSettings();
    closeIdBook();
    // The directory has to be known and made before the two files are opened, since both are
    // looked for inside it.
    programDir() = findProgramDir();
    ASSERT_TRUE(makeProgramDir());
    ASSERT_TRUE(loadSettings());
    ASSERT_TRUE(openIdBook());
  }
  static unsigned modeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and keeps the nine permission bits.
    return st.st_mode & 0777;
  }
  std::string home;
  std::optional<test::ScopedEnv> homeEnv;
};

TEST_F(FirstStart, MakesTheDirectoryAndBothFilesByteForByte) {
  start();
  EXPECT_EQ(programDir(), home + "/");
  EXPECT_EQ(modeOf(home), 0700u);
  EXPECT_EQ(test::TempDir::read(home + "/KIRO.CFG"), freshRecordFromLayout());
  EXPECT_EQ(test::TempDir::read(home + "/KIRO.ID"), std::string(226, '\0'));
  EXPECT_EQ(modeOf(home + "/KIRO.CFG"), 0600u);
  EXPECT_EQ(modeOf(home + "/KIRO.ID"), 0600u);
  // The next start reads them as they are and writes nothing new.
  start();
  ASSERT_TRUE(saveSettings());
  EXPECT_EQ(test::TempDir::read(home + "/KIRO.CFG"), freshRecordFromLayout());
  EXPECT_EQ(test::TempDir::read(home + "/KIRO.ID"), std::string(226, '\0'));
}

// Catches two fields swapped or shifted by a byte, which a file of mostly equal or zero bytes
// would not show.
TEST_F(FirstStart, EveryFieldIsReadFromItsOwnOffset) {
  // Each field of the file gets its own marker bytes; each member must show
  // exactly those, and a save must give the same bytes back.
  std::string file(1091, '\0');
  std::uint8_t marker = 1;
  for (const StoredField& f : storedLayout()) {
    // Text fields are 9 bytes or wider, with the 4-byte quoteMark as the exception, so that one is
    // picked by its offset. The 6-byte block at 262 and the numbers are raw and get markers in
    // every byte.
    bool text = f.width > 6 || f.offset == 185;  // strings: their last byte is the NUL
    std::size_t n = text ? f.width - 1 : f.width;
    // Marker bytes run 1 to 255: a zero would end a text field early.
    for (std::size_t i = 0; i < n; ++i) file[f.offset + i] = static_cast<char>(1 + (marker + i - 1) % 255);
    // Fields start with 1, 8, 15 and so on. As 7 and 256 have no common factor, no two fields in
    // the table begin with the same byte.
    marker = static_cast<std::uint8_t>(marker + 7);
  }
  ::mkdir(home.substr(0, home.rfind('/')).c_str(), 0700);
  ::mkdir(home.c_str(), 0700);
  // The file must be in place before start(), or loading would create a default one; hence the
  // directories are made by hand here.
  dir.write("new/kiro/KIRO.CFG", file);
  start();
  const ConfigRecord& c = settings().config;
  auto at = [&](std::size_t off) { return static_cast<std::uint8_t>(file[off]); };
  // Reads up to the first NUL, which is the zero left at the last byte of each text field.
  auto text = [&](std::size_t off) { return std::string(file.c_str() + off); };
  EXPECT_EQ(c.userHandle, text(0));
  EXPECT_EQ(c.pcvanId, text(21));
  EXPECT_EQ(c.readDir, text(30));
  EXPECT_EQ(c.writeDir, text(61));
  EXPECT_EQ(c.ishDir, text(92));
  EXPECT_EQ(c.responseDir, text(123));
  EXPECT_EQ(c.editorPath, text(154));
  EXPECT_EQ(c.quoteMark, text(185));
  EXPECT_EQ(c.resumeLogPath, text(189));
  EXPECT_EQ(c.resumeLogTime, at(254) | at(255) << 8);
  EXPECT_EQ(c.resumeLogDate, at(256) | at(257) << 8);
  EXPECT_EQ(c.currentTitle, std::uint32_t{at(258)} | at(259) << 8 | at(260) << 16 | std::uint32_t{at(261)} << 24);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.reserved), 6), file.substr(262, 6));
  // The pointers stand in file order, one byte each from 268 to 277, so the index added to 268 is
  // the field's offset.
  const std::uint8_t* bytes[] = {&c.textAttr,        &c.accentAttr,    &c.titleAttr,     &c.printerType,
                                 &c.paperSize,       &c.paperOrientation, &c.charSize,    &c.twoColumn,
                                 &c.linesPerPage,    &c.leftMarginMm};
  for (std::size_t i = 0; i < std::size(bytes); ++i) EXPECT_EQ(*bytes[i], at(268 + i)) << 268 + i;
  for (std::size_t i = 0; i < 26; ++i) EXPECT_EQ(c.userCommands[i], text(278 + 31 * i)) << i;
  const std::uint8_t* options[] = {&c.optBeepOff, &c.optSortFileNames, &c.optMonochrome, &c.optNoQuitQuery,
                                   &c.optResume,  &c.optPirketCursor,  &c.optTitleColumn};
  for (std::size_t i = 0; i < std::size(options); ++i) EXPECT_EQ(*options[i], at(1084 + i)) << 1084 + i;
  ASSERT_TRUE(saveSettings());
  // Comparing the whole file also covers the six reserved bytes, which must come through a save
  // unchanged.
  EXPECT_EQ(test::TempDir::read(home + "/KIRO.CFG"), file);
}

// One option byte is set at a time and the flags are compared as a whole, so a byte that turned on
// a second flag as well would fail.
TEST_F(FirstStart, EachOptionByteTurnsOnItsOwnFlag) {
  struct Case {
    std::size_t offset;
    std::uint8_t flag;
  } cases[] = {
      {1084, option::beepOff},     {1085, option::sortFileNames}, {1086, option::monochrome},
      {1087, option::noQuitQuery}, {1088, option::resume},        {1089, option::pirketCursor},
  };
  ::mkdir(home.substr(0, home.rfind('/')).c_str(), 0700);
  ::mkdir(home.c_str(), 0700);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.offset);
    std::string file = freshRecordFromLayout();
    file[k.offset] = 1;
    dir.write("new/kiro/KIRO.CFG", file);
    start();
    EXPECT_EQ(settings().session.optionFlags, k.flag);
    EXPECT_EQ(settings().session.selectorSortByName, k.offset == 1085 ? 1 : 0);
  }
}

// A save writes the whole record, field by field at its offset, into a new
// file of exactly 1091 bytes that takes the old one's place.
TEST_F(SettingsFile, SaveWritesEveryFieldAtItsOffsetInANewFile) {
  ASSERT_TRUE(loadSettings());
  ConfigRecord& c = settings().config;
  std::string handle = test::sjis("ハンドル");
  std::strcpy(c.userHandle, handle.c_str());
  std::strcpy(c.pcvanId, "PCS12345");
  std::strcpy(c.readDir, "/home/u/Logs/");
  std::strcpy(c.editorPath, "/usr/bin/Vim");
  c.resumeLogTime = 0x1234;
  c.currentTitle = 0x00012345;
  c.linesPerPage = 66;
  std::strcpy(c.userCommands[25], "ls -l $F");
  c.optResume = 1;
  ASSERT_TRUE(saveSettings());

  std::string want = freshRecordFromLayout();
  // Replaces as many bytes as it is given, so the record keeps its length and later offsets do not
  // move.
  auto put = [&](std::size_t off, std::string_view bytes) { want.replace(off, bytes.size(), bytes); };
  put(0, handle);
  put(21, "PCS12345");
  put(30, "/home/u/Logs/");
  put(154, "/usr/bin/Vim");
  put(254, "\x34\x12");
  // The length is given because the value 00012345h ends in a zero byte, and a plain literal would
  // be cut there to three bytes.
  put(258, std::string("\x45\x23\x01\x00", 4));
  put(276, "\x42");
  put(278 + 31 * 25, "ls -l $F");
  put(1088, "\x01");
  EXPECT_EQ(test::TempDir::read(cfgPath), want);
  struct stat st;
  ASSERT_EQ(::stat(cfgPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"KIRO.CFG"});
  // The handle kept open is the new file.
  struct stat held;
  ASSERT_EQ(::fstat(settings().configFd, &held), 0);
  // A save puts a new file in the old one's place. Equal inode numbers show that configFd was
  // moved to it and does not still hold the replaced file.
  EXPECT_EQ(held.st_ino, st.st_ino);

  // A file the user gave other permission bits keeps them.
  ::chmod(cfgPath.c_str(), 0640);
  ASSERT_TRUE(saveSettings());
  ASSERT_EQ(::stat(cfgPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(test::TempDir::read(cfgPath), want);
}

// Dot-file managers link configurations: the link stays and the file it
// leads to is replaced, but only a file that is one record long.
TEST_F(SettingsFile, ALinkStaysAndOnlyASettingsRecordBehindItIsWritten) {
  ::mkdir(dir.file("dotfiles").c_str(), 0700);
  std::string target = dir.write("dotfiles/kiro.cfg", defaultBytes());
  // The link is relative, so it is resolved from the directory that holds KIRO.CFG.
  ASSERT_EQ(::symlink("dotfiles/kiro.cfg", cfgPath.c_str()), 0);
  ASSERT_TRUE(loadSettings());
  std::strcpy(settings().config.userHandle, "me");
  ASSERT_TRUE(saveSettings());
  // readlink adds no NUL; the zeroed buffer and the one byte held back supply it.
  char link[64]{};
  ASSERT_GT(::readlink(cfgPath.c_str(), link, sizeof link - 1), 0);
  EXPECT_STREQ(link, "dotfiles/kiro.cfg");
  EXPECT_EQ(test::TempDir::read(target).substr(0, 3), std::string("me\0", 3));
  // The replacing file is the only one left in the target's directory, with no temporary file
  // beside it.
  EXPECT_EQ(entriesOf(dir.file("dotfiles")), std::vector<std::string>{"kiro.cfg"});

  // A link to some other text: read, but the save is refused and says so.
  resetSettings();
  std::string text;
  while (text.size() < 8893) text += "line of an unrelated text file\n";
  text.resize(8893);
  std::string other = dir.write("dotfiles/notes.txt", text);
  ::unlink(cfgPath.c_str());
  ASSERT_EQ(::symlink(other.c_str(), cfgPath.c_str()), 0);
  ASSERT_TRUE(loadSettings());
  Status saved = saveSettings();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, ErrorCode::BadInput);
  EXPECT_EQ(test::TempDir::read(other), text);
  struct stat lst;
  // lstat looks at the link itself, where stat would follow it to the text file.
  ASSERT_EQ(::lstat(cfgPath.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

// A save creates a new file, writes it, flushes it, renames it over the old one and then flushes
// the directory. Each case breaks one step up to the rename; the old bytes must remain and the new
// file must be gone. A write that stops after 100 of the 1091 bytes counts as a full disk.
TEST_F(SettingsFile, EveryFailingStepOfASaveLeavesTheOldFileAsItWas) {
  ASSERT_TRUE(loadSettings());
  std::strcpy(settings().config.userHandle, "old");
  ASSERT_TRUE(saveSettings());
  const std::string before = test::TempDir::read(cfgPath);
  struct Case {
    const char* name;
    FaultPlan plan;
    ErrorCode code;
  } cases[] = {
      {"new file refused", FaultPlan{}.failNth(FaultOp::Open, 1, EACCES), ErrorCode::AccessDenied},
      {"new file on a read-only disk", FaultPlan{}.failNth(FaultOp::Open, 1, EROFS), ErrorCode::WriteProtected},
      {"write fault", FaultPlan{}.failNth(FaultOp::Write, 1, EIO), ErrorCode::WriteFault},
      {"disk full", FaultPlan{}.failNth(FaultOp::Write, 1, ENOSPC), ErrorCode::DiskFull},
      {"short write", FaultPlan{}.shortWriteNth(1, 100), ErrorCode::DiskFull},
      {"flush of the new file", FaultPlan{}.failNth(FaultOp::Fsync, 1, EIO), ErrorCode::WriteFault},
      {"rename", FaultPlan{}.failNth(FaultOp::Rename, 1, EIO), ErrorCode::WriteFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record in memory must differ from the file, or a save that wrongly went through would
    // leave the same bytes and pass unseen.
    std::strcpy(settings().config.userHandle, "new");
    {
      ScopedFaultPlan guard(c.plan);
      Status st = saveSettings();
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().code, c.code);
    }
    EXPECT_EQ(test::TempDir::read(cfgPath), before);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"KIRO.CFG"});
    std::strcpy(settings().config.userHandle, "old");
  }
  // The directory's flush comes after the rename: the new file is in place,
  // whole, but the save is not known to last and says so.
  std::strcpy(settings().config.userHandle, "new");
  {
    // The first flush is that of the new file, the second that of the directory.
    ScopedFaultPlan guard(FaultPlan{}.failNth(FaultOp::Fsync, 2, EIO));
    EXPECT_FALSE(saveSettings());
  }
  std::string after = test::TempDir::read(cfgPath);
  EXPECT_EQ(after.size(), cfg::recordSize);
  EXPECT_EQ(after.substr(0, 4), std::string("new\0", 4));
  ASSERT_TRUE(saveSettings());
}

TEST_F(SettingsFile, AReadOnlyFileIsUsedAndItsSavesAreSkippedWithANotice) {
  struct Case {
    const char* name;
    unsigned mode;
    FaultPlan plan;  // for the open
  } cases[] = {
      {"no write bit", 0444, FaultPlan{}},
      {"the open for writing refused", 0600, FaultPlan{}.failNth(FaultOp::Open, 1, EACCES)},
      {"a read-only file system", 0600, FaultPlan{}.failNth(FaultOp::Open, 1, EROFS)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset also forgets that the notice was given, so each case counts as a new run and its
    // first finishLogSession fails again.
    resetSettings();
    std::string file = defaultBytes();
    // A value other than the default shows that the file was really read, and not replaced by
    // defaults in memory.
    file[cfg::optBeepOff] = 1;
    dir.write("KIRO.CFG", file);
    ::chmod(cfgPath.c_str(), c.mode);
    {
      ScopedFaultPlan guard(c.plan);
      ASSERT_TRUE(loadSettings());
    }
    // Being refused write access at the open is an ordinary condition, even for EROFS, and must
    // not leave a critical error behind.
    EXPECT_EQ(criticalError().kind, 0);
    EXPECT_TRUE(optionOn(option::beepOff));
    if (c.mode == 0600) ::chmod(cfgPath.c_str(), 0444);  // what the refused open stood for
    std::strcpy(settings().config.userHandle, "changed");
    Status saved = saveSettings();
    ASSERT_FALSE(saved);
    EXPECT_EQ(test::utf8(settingsSaveNotice(saved.error())), "KIRO.CFG は書込禁止のため保存しません");
    // The end of a log session says so once a run, not at every log.
    EXPECT_FALSE(finishLogSession(cfgPath));
    EXPECT_TRUE(finishLogSession(cfgPath));
    EXPECT_EQ(test::TempDir::read(cfgPath), file);
    ::chmod(cfgPath.c_str(), 0600);
  }
}

TEST(ConfigForm, TidyingAfterAnEditKeepsCaseAndEndsDirectoriesWithASlash) {
  ConfigRecord r = defaultConfig();
  std::strcpy(r.pcvanId, "pcs123ab");
  std::strcpy(r.readDir, "c:/Log");
  std::strcpy(r.writeDir, "/home/u/Out/");
  // The longest directory the form accepts still leaves room for the slash and the NUL.
  std::strcpy(r.ishDir, std::string(cfg::dirEditLength, 'd').c_str());
  std::memset(r.responseDir, 'r', cfg::dirWidth - 1);  // full: only a file can hold that
  std::strcpy(r.editorPath, "/usr/bin/Vim");
  const ConfigRecord before = r;
  tidyConfigAfterEdit(r);
  EXPECT_STREQ(r.pcvanId, "PCS123AB");
  EXPECT_STREQ(r.readDir, "c:/Log/");
  EXPECT_STREQ(r.writeDir, "/home/u/Out/");
  EXPECT_EQ(std::string(r.ishDir), std::string(cfg::dirEditLength, 'd') + "/");
  EXPECT_EQ(std::string(r.responseDir), std::string(cfg::dirWidth - 1, 'r'));
  EXPECT_STREQ(r.editorPath, "/usr/bin/Vim");
  // quoteMark follows editorPath in the record, and its bytes would change first if tidying wrote
  // past the end of the path.
  EXPECT_EQ(std::memcmp(r.quoteMark, before.quoteMark, sizeof r.quoteMark), 0);  // the next field untouched
  EXPECT_EQ(r.resumeLogPath[0], '\0');
  ConfigRecord empty = defaultConfig();
  tidyConfigAfterEdit(empty);
  EXPECT_EQ(empty, defaultConfig());  // empty directories stay empty
}

}  // namespace
}  // namespace kiro
