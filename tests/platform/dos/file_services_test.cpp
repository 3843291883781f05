/*
 * Checks the DOS-style services together: opening, creating, writing and renaming files, searching
 * directories, packing times, measuring free space and splitting paths. Most tests work on real
 * files in a temporary directory, and failures that are hard to provoke come from a fault plan
 * that makes a chosen call fail. A failure can show in two places, the returned status and the
 * shared `criticalError()` record, and the tests check that device faults reach both while
 * ordinary errors stay out of the record. The record, the fault plan and the current directory are
 * shared by the whole process, so each is put back by the fixture or by the test that changes it.
 */
#include "platform/dos/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

class FileServices : public ::testing::Test {
 protected:
  // An earlier test may have left a device fault in the record, which would break the checks that
  // expect it to be empty.
  void SetUp() override { clearCriticalError(); }
  // Clears the plan even if a test ends early, so its faults do not reach the next test.
  void TearDown() override { clearFaultPlan(); }
  test::TempDir dir;
};

TEST_F(FileServices, WriteTextReportsEachFailureReason) {
  struct Case {
    const char* name;
    FaultPlan plan;
    // Running out of space, reaching a quota and a short write share one status. A write fault or
    // write protection gives `CriticalError`, and the remaining errno tried, EBADF, gives
    // `SystemError`.
    WriteTextStatus expected;
    // `kind` is 1 when a critical error was recorded and 0 otherwise; with 0 the code is expected
    // to be 0 too.
    std::uint8_t kind;
    std::uint8_t code;
    // The bytes left in the file. The short write lets 2 of the 3 bytes through, so "ab" stays
    // there although the call reports a failure.
    std::string stored;
  } cases[] = {
      {"written", FaultPlan{}, WriteTextStatus::Ok, 0, 0, "abc"},
      {"disk full", FaultPlan{}.failNth(FaultOp::Write, 1, ENOSPC), WriteTextStatus::DiskFull, 0, 0, ""},
      {"quota", FaultPlan{}.failNth(FaultOp::Write, 1, EDQUOT), WriteTextStatus::DiskFull, 0, 0, ""},
      {"short write", FaultPlan{}.shortWriteNth(1, 2), WriteTextStatus::DiskFull, 0, 0, "ab"},
      {"write fault", FaultPlan{}.failNth(FaultOp::Write, 1, EIO), WriteTextStatus::CriticalError, 1,
       CriticalWriteFault, ""},
      {"write-protected", FaultPlan{}.failNth(FaultOp::Write, 1, EROFS), WriteTextStatus::CriticalError, 1,
       CriticalWriteProtected, ""},
      {"other error", FaultPlan{}.failNth(FaultOp::Write, 1, EBADF), WriteTextStatus::SystemError, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a file of its own, so the bytes read back cannot come from an earlier case.
    std::string path = dir.file(std::string("w-") + c.name);
    auto fd = createFile(path, CreateMode::Truncate);
    ASSERT_TRUE(fd);
    criticalError().kind = 9;  // writeText clears the record itself
    {
      // The plan covers the write alone; creating the file before and closing it after are not
      // disturbed.
      ScopedFaultPlan guard(c.plan);
      // The view is 7 bytes long with a NUL in the middle. Writing stops at the NUL, so 3 bytes
      // are stored, as for a DOS text that ends there.
      EXPECT_EQ(writeText(*fd, std::string_view("abc\0def", 7)), c.expected);
    }
    EXPECT_EQ(criticalError().kind, c.kind);
    EXPECT_EQ(criticalError().code, c.code);
    if (c.kind) {
      EXPECT_EQ(criticalError().directory, dir.path() + "/");
    }
    // `closeFile` overwrites its argument with -1, so it is given a copy.
    int f = *fd;
    closeFile(f);
    EXPECT_EQ(test::TempDir::read(path), c.stored);
  }
}

TEST_F(FileServices, CriticalErrorsComeFromTheHostErrnos) {
  struct Case {
    int err;
    bool writing;
    // The expected critical code, or -1 if the errno is not one. Lack of space, a missing file and
    // denied access fall under -1, since they are reported through the ordinary status.
    int code;
  } cases[] = {
      {EROFS, true, CriticalWriteProtected}, {ENXIO, false, CriticalNotReady}, {ENODEV, false, CriticalNotReady},
      {ENOMEDIUM, false, CriticalNotReady},  {EIO, true, CriticalWriteFault},  {EIO, false, CriticalReadFault},
      {ENOSPC, true, -1},                    {EDQUOT, true, -1},               {EFBIG, true, -1},
      {ENOENT, false, -1},                   {EACCES, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    // The same EIO appears twice in the table: with `writing` set it is a write fault, without it
    // a read fault.
    EXPECT_EQ(criticalCodeFromErrno(c.err, c.writing), c.code);
    clearCriticalError();
    // The return value tells whether anything was recorded. The path is cut to its directory with
    // the slash kept: "/media/disk/file.log" leaves "/media/disk/".
    EXPECT_EQ(recordCriticalError(c.err, c.writing, "/media/disk/file.log"), c.code >= 0);
    EXPECT_EQ(criticalError().kind, c.code >= 0 ? 1 : 0);
    if (c.code >= 0) {
      EXPECT_EQ(criticalError().code, c.code);
      EXPECT_EQ(criticalError().directory, "/media/disk/");
    }
  }
}

TEST_F(FileServices, OpenRefusesWhatIsNotAPlainFileWithoutBlocking) {
  std::string fifo = dir.file("pipe");
  // Nobody opens the other end of this pipe, so a blocking open for reading would never return.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string real = dir.write("real", "x");
  std::string link = dir.file("link");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

  auto d = openFile(dir.path(), OpenMode::Read, OpenOptions{.regularOnly = true});
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().code, ErrorCode::AccessDenied);
  auto p = openFile(fifo, OpenMode::Read, OpenOptions{.regularOnly = true});
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().code, ErrorCode::AccessDenied);
  // The link leads to a plain file, so it is the link itself that is refused here.
  auto l = openFile(link, OpenMode::ReadWrite, OpenOptions{.noFollow = true});
  ASSERT_FALSE(l);
  EXPECT_EQ(l.error().code, ErrorCode::AccessDenied);
  auto missing = openFile(dir.file("none"), OpenMode::Read);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
  // None of the four failures above is a device fault, so the record must still be as the fixture
  // left it.
  EXPECT_EQ(criticalError().kind, 0);

  // The same link opens when following is allowed, because the type check looks at its target.
  auto followed = openFile(link, OpenMode::Read, OpenOptions{.regularOnly = true});
  ASSERT_TRUE(followed);
  int f = *followed;
  closeFile(f);
}

TEST_F(FileServices, ExclusiveCreateNeverReplacesANameOrFollowsALink) {
  std::string target = dir.write("target", "keep");
  std::string link = dir.file("KIRO.TMP");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  // An exclusive create fails on any existing name, a link included, and does not go through to
  // the target.
  auto viaLink = createFile(link, CreateMode::Exclusive);
  ASSERT_FALSE(viaLink);
  EXPECT_EQ(viaLink.error().code, ErrorCode::Exists);
  auto existing = createFile(target, CreateMode::Exclusive);
  ASSERT_FALSE(existing);
  EXPECT_EQ(existing.error().code, ErrorCode::Exists);
  // Proves that neither attempt truncated the file, through the link or by its own name.
  EXPECT_EQ(test::TempDir::read(target), "keep");

  auto made = createFile(dir.file("new"), CreateMode::Exclusive, 0600);
  ASSERT_TRUE(made);
  struct stat st;
  ASSERT_EQ(::fstat(*made, &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int f = *made;
  closeFile(f);
  EXPECT_EQ(f, -1);
}

TEST_F(FileServices, FaultPlanCountsCallsPerKind) {
  std::string a = dir.write("a", "1");
  FaultPlan plan;
  // Each kind has its own counter starting at 1. The open and rename faults strike once, at the
  // second and first call; the final `true` makes the fsync fault last from the second call on.
  plan.failNth(FaultOp::Open, 2, EACCES).failNth(FaultOp::Rename, 1, EIO).failNth(FaultOp::Fsync, 2, EIO, true);
  ScopedFaultPlan guard(plan);
  auto first = openFile(a, OpenMode::ReadWrite);
  ASSERT_TRUE(first);
  auto second = openFile(a, OpenMode::ReadWrite);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, ErrorCode::AccessDenied);
  EXPECT_EQ(second.error().sysErrno, EACCES);
  // The third open works again, as that fault was for one call.
  auto third = openFile(a, OpenMode::ReadWrite);
  ASSERT_TRUE(third);

  EXPECT_TRUE(syncFile(*first));
  EXPECT_FALSE(syncFile(*first));
  EXPECT_FALSE(syncDirectory(dir.path()));  // repeat: every fsync from the second on
  // The count includes the calls that were made to fail: two on the file and one on the directory.
  EXPECT_EQ(faultCallCount(FaultOp::Fsync), 3);

  // Makes sure the record checked below comes from the rename.
  clearCriticalError();
  Status r = renameFile(a, dir.file("b"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ErrorCode::WriteFault);
  EXPECT_EQ(criticalError().code, CriticalWriteFault);
  EXPECT_EQ(test::TempDir::read(a), "1");  // the injected rename did nothing
  // The fault was for the first rename, so this second one reaches the file system and moves the
  // file.
  EXPECT_TRUE(renameFile(a, dir.file("b")));
  EXPECT_EQ(test::TempDir::read(dir.file("b")), "1");
  int f1 = *first, f3 = *third;
  closeFile(f1);
  closeFile(f3);
}

TEST_F(FileServices, ReadWriteSeekAndSizeRoundTrip) {
  auto fd = createFile(dir.file("rw"), CreateMode::Truncate);
  ASSERT_TRUE(fd);
  ASSERT_TRUE(writeAll(*fd, "hello world"));
  auto size = fileSize(*fd);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 11u);
  // Skips "hello " (6 of the 11 bytes), so 5 remain to be read.
  ASSERT_TRUE(seekFile(*fd, 6));
  char buf[16] = {};
  auto n = readFile(*fd, buf, sizeof buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(buf, *n), "world");
  {
    ScopedFaultPlan guard(FaultPlan{}.shortWriteNth(1, 3));
    Status s = writeAll(*fd, "abcdef");
    ASSERT_FALSE(s);
    // A partial write is treated as a full disk: 3 of the 6 bytes go in and `writeAll` fails.
    EXPECT_EQ(s.error().code, ErrorCode::DiskFull);
  }
  {
    ScopedFaultPlan guard(FaultPlan{}.failNth(FaultOp::Read, 1, EIO));
    // The seek succeeds under the plan, since the fault is set for reads.
    ASSERT_TRUE(seekFile(*fd, 0));
    auto bad = readFile(*fd, buf, 4);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, ErrorCode::ReadFault);
    EXPECT_EQ(criticalError().code, CriticalReadFault);
  }
  UniqueFd owned(*fd);
  EXPECT_TRUE(owned);
}

// The search state lives in `buf`, so the same buffer must go to each following call. The names
// are sorted because the host's order is not fixed, and a failed start simply gives an empty list.
std::vector<std::string> findAll(const std::string& pattern) {
  std::vector<std::string> names;
  FindBuffer buf;
  for (Status s = findFirstFile(pattern, buf); s; s = findNextFile(buf)) names.push_back(buf.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FileServices, FindFollowsThePatternRules) {
  dir.write("a.log", "1");
  dir.write("b.LOG", "22");
  dir.write("readme", "");
  dir.write(".hidden", "");
  dir.write("x[1].log", "");
  ::mkdir(dir.file("sub").c_str(), 0700);
  std::string d = dir.path() + "/";
  using V = std::vector<std::string>;
  // "*" and "*.*" give the same names, dot entries and hidden files included. Matching respects
  // letter case, so "A.LOG" does not find "a.log", and "x[1].log" is matched literally and not as
  // a character set.
  struct Case {
    const char* pattern;
    V names;
  } cases[] = {
      {"*", V{".", "..", ".hidden", "a.log", "b.LOG", "readme", "sub", "x[1].log"}},
      {"*.*", V{".", "..", ".hidden", "a.log", "b.LOG", "readme", "sub", "x[1].log"}},
      {"*.log", V{"a.log", "x[1].log"}},
      {"?.LOG", V{"b.LOG"}},
      {"x[1].log", V{"x[1].log"}},
      {"A.LOG", V{}},
      {"sub", V{"sub"}},
      {"nothing*", V{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(findAll(d + c.pattern), c.names);
  }
  FindBuffer buf;
  ASSERT_TRUE(findFirstFile(d + "b.LOG", buf));
  // The size is in bytes: the file holds "22".
  EXPECT_EQ(buf.size, 2u);
  EXPECT_EQ(buf.attribute & AttrDirectory, 0);
  EXPECT_NE(buf.attribute & AttrArchive, 0);
  ASSERT_TRUE(findFirstFile(d + "sub", buf));
  EXPECT_NE(buf.attribute & AttrDirectory, 0);
  ASSERT_TRUE(findFirstFile(d + ".hidden", buf));
  EXPECT_NE(buf.attribute & AttrHidden, 0);
  std::vector<std::string> root = findAll("/*");
  EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);  // the root has no parent entry
  // A missing directory is an error with a code of its own, which `findAll` would have hidden.
  Status none = findFirstFile(d + "nosuchdir/*", buf);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, ErrorCode::NotFound);
}

TEST(DosDateTime, PacksLocalTimeInTwoSecondSteps) {
  struct tm tm {};
  tm.tm_year = 1996 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 59;
  // A negative value makes mktime decide about daylight saving time for that date.
  tm.tm_isdst = -1;
  std::uint16_t time = 0, date = 0;
  toDosDateTime(std::mktime(&tm), time, date);
  // Five bits of hours, six of minutes and five of half seconds: 59 seconds are stored as 29.
  EXPECT_EQ(time, (13 << 11) | (45 << 5) | 29);
  // The year is stored as 1996 - 1980 = 16, the month as 1 for January.
  EXPECT_EQ(date, (16 << 9) | (1 << 5) | 15);
  toDosDateTime(0, time, date);  // before 1980
  EXPECT_EQ(time, 0);
  // The epoch lies before the earliest date the format can express, so 1 January 1980 comes out,
  // with year bits of 0.
  EXPECT_EQ(date, (1 << 5) | 1);
}

TEST(DiskFree, GivesBytesAndFailsForAMissingPath) {
  auto free64 = diskFree64("/");
  ASSERT_TRUE(free64);
  auto free32 = diskFree("/");
  ASSERT_TRUE(free32);
  // Larger amounts are held at the 32-bit maximum; wrapping would make a big disk look almost
  // full.
  EXPECT_EQ(*free32, *free64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : *free64);
  auto missing = diskFree("/no/such/dir");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
}

TEST(PathPieces, SplitAndPad) {
  struct Case {
    const char* path;
    const char* dir;
    // The directory keeps its slash, so joining both pieces gives the path back. Without a slash
    // the directory is empty, and after a final slash the name is.
    const char* name;
  } cases[] = {{"/a/b/c.log", "/a/b/", "c.log"}, {"c.log", "", "c.log"}, {"/", "/", ""}, {"/a/", "/a/", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(directoryOf(c.path), c.dir);
    EXPECT_EQ(fileNameOf(c.path), c.name);
  }
  std::string p = "/x";
  addSlash(p);
  EXPECT_EQ(p, "/x/");
  // A second call changes nothing, so callers need not check for a slash first.
  addSlash(p);
  EXPECT_EQ(p, "/x/");
  removeTrailingSlash(p);
  EXPECT_EQ(p, "/x");
  p = "/";
  // The root keeps its slash; without it the path would be empty and no longer mean the root.
  removeTrailingSlash(p);
  EXPECT_EQ(p, "/");

  EXPECT_EQ(padFileName("readme.txt"), "readme  .txt");
  EXPECT_EQ(padFileName("MAKEFILE"), "MAKEFILE    ");
  // The dots of ".." are not taken as the start of an extension.
  EXPECT_EQ(padFileName(".."), "..          ");
  EXPECT_EQ(padFileName("averylongname.html"), "averylon.htm");
  // A double-byte character is never cut in two: 7 bytes of "ab" + three
  // two-byte characters leave the last one out.
  EXPECT_EQ(padFileName("ab\x82\xA0\x82\xA2\x82\xA4\x82\xA6.txt"), "ab\x82\xA0\x82\xA2\x82\xA4.txt");
}

TEST_F(FileServices, DeleteIgnoresErrorsAndCurrentDirEndsWithSlash) {
  deleteFile(dir.file("never-there"));
  std::string f = dir.write("gone", "x");
  deleteFile(f);
  EXPECT_NE(::access(f.c_str(), F_OK), 0);
  // The current directory belongs to the whole process, so it is remembered here and restored at
  // the end.
  auto here = currentDir();
  ASSERT_TRUE(here);
  EXPECT_EQ(here->back(), '/');
  ASSERT_TRUE(changeDir(dir.path()));
  auto now = currentDir();
  ASSERT_TRUE(now);
  // realpath needs room for PATH_MAX bytes, which is 4096 on Linux.
  char real[4096];
  ASSERT_TRUE(::realpath(dir.path().c_str(), real));
  // The system reports the current directory with links resolved, so the temporary path is
  // resolved as well before comparing.
  EXPECT_EQ(*now, std::string(real) + "/");
  ASSERT_TRUE(changeDir(*here));
}

}  // namespace
}  // namespace kiro
