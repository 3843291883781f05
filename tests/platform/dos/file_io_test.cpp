/*
 * Checks the file calls on real files in a temporary directory, with host failures injected by a
 * fault plan. Two outcomes are followed side by side: the status a call returns and the shared
 * `criticalError()` record, which is filled for device failures such as a write fault but not for
 * a full disk or a missing file. The record outlives the call that filled it, so it is cleared
 * before each test, and again within a test where a fresh result matters. Fault plans are scoped
 * to a block so that setup and read-back run without faults.
 */
#include "platform/dos/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override { clearCriticalError(); }
  void TearDown() override { clearFaultPlan(); }
  test::TempDir dir;
};

TEST_F(FileIo, WriteTextReportsEachFailureReason) {
  struct Case {
    const char* name;
    FaultPlan plan;
    WriteTextStatus expected;
    std::uint8_t kind;
    std::uint8_t code;
    // What the file holds afterwards. A failed write leaves nothing, while the short write keeps
    // the 2 of 3 bytes that got through and still counts as a full disk.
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
    std::string path = dir.file(std::string("w-") + c.name);
    auto fd = createFile(path, CreateMode::Truncate);
    ASSERT_TRUE(fd);
    // No case expects kind 9, so a record left uncleared fails the check below.
    criticalError().kind = 9;  // writeText clears the record itself
    {
      ScopedFaultPlan guard(c.plan);
      // The explicit length of 7 carries the NUL inside the view; the text ends there, so "abc" is
      // stored and "def" is not.
      EXPECT_EQ(writeText(*fd, std::string_view("abc\0def", 7)), c.expected);
    }
    EXPECT_EQ(criticalError().kind, c.kind);
    EXPECT_EQ(criticalError().code, c.code);
    if (c.kind) {
      // `writeText` is given a descriptor and no path, yet the record must name the directory of
      // the file, with its slash.
      EXPECT_EQ(criticalError().directory, dir.path() + "/");
    }
    int f = *fd;
    closeFile(f);
    EXPECT_EQ(test::TempDir::read(path), c.stored);
  }
}

TEST_F(FileIo, CriticalErrorsComeFromTheHostErrnos) {
  // A code of -1 means the errno is no critical error. EIO depends on the direction: a write fault
  // when writing, a read fault when reading.
  struct Case {
    int err;
    bool writing;
    int code;
  } cases[] = {
      {EROFS, true, CriticalWriteProtected}, {ENXIO, false, CriticalNotReady}, {ENODEV, false, CriticalNotReady},
      {ENOMEDIUM, false, CriticalNotReady},  {EIO, true, CriticalWriteFault},  {EIO, false, CriticalReadFault},
      {ENOSPC, true, -1},                    {EDQUOT, true, -1},               {EFBIG, true, -1},
      {ENOENT, false, -1},                   {EACCES, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(criticalCodeFromErrno(c.err, c.writing), c.code);
    // For a code of -1 nothing is recorded, so without this the kind of the previous case would
    // still be there.
    clearCriticalError();
    EXPECT_EQ(recordCriticalError(c.err, c.writing, "/media/disk/file.log"), c.code >= 0);
    EXPECT_EQ(criticalError().kind, c.code >= 0 ? 1 : 0);
    if (c.code >= 0) {
      EXPECT_EQ(criticalError().code, c.code);
      EXPECT_EQ(criticalError().directory, "/media/disk/");
    }
  }
}

TEST_F(FileIo, OpenRefusesWhatIsNotAPlainFileWithoutBlocking) {
  std::string fifo = dir.file("pipe");
  // The pipe has no writer, so an ordinary blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string real = dir.write("real", "x");
  std::string link = dir.file("link");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

  // POSIX lets a directory be opened for reading, so the refusal needs a check of the file type
  // and not just a failed open.
  auto d = openFile(dir.path(), OpenMode::Read, OpenOptions{.regularOnly = true});
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().code, ErrorCode::AccessDenied);
  auto p = openFile(fifo, OpenMode::Read, OpenOptions{.regularOnly = true});
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().code, ErrorCode::AccessDenied);
  auto l = openFile(link, OpenMode::ReadWrite, OpenOptions{.noFollow = true});
  ASSERT_FALSE(l);
  EXPECT_EQ(l.error().code, ErrorCode::AccessDenied);
  auto missing = openFile(dir.file("none"), OpenMode::Read);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
  // These refusals are ordinary errors and leave the critical error record empty.
  EXPECT_EQ(criticalError().kind, 0);

  // `regularOnly` judges what the link leads to; without `noFollow` a link to a plain file is
  // accepted.
  auto followed = openFile(link, OpenMode::Read, OpenOptions{.regularOnly = true});
  ASSERT_TRUE(followed);
  int f = *followed;
  closeFile(f);
}

TEST_F(FileIo, ExclusiveCreateNeverReplacesANameOrFollowsALink) {
  std::string target = dir.write("target", "keep");
  std::string link = dir.file("KIRO.TMP");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  // The name is taken by the link itself, so the call fails without touching the file behind it.
  auto viaLink = createFile(link, CreateMode::Exclusive);
  ASSERT_FALSE(viaLink);
  EXPECT_EQ(viaLink.error().code, ErrorCode::Exists);
  auto existing = createFile(target, CreateMode::Exclusive);
  ASSERT_FALSE(existing);
  EXPECT_EQ(existing.error().code, ErrorCode::Exists);
  EXPECT_EQ(test::TempDir::read(target), "keep");

  auto made = createFile(dir.file("new"), CreateMode::Exclusive, 0600);
  ASSERT_TRUE(made);
  struct stat st;
  ASSERT_EQ(::fstat(*made, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int f = *made;
  closeFile(f);
  // `closeFile` sets the caller's variable to -1, so the old number is not left behind for reuse.
  EXPECT_EQ(f, -1);
}

TEST_F(FileIo, FaultPlanCountsCallsPerKind) {
  std::string a = dir.write("a", "1");
  FaultPlan plan;
  // Numbers count from 1 within each kind of call: the second open fails while the first and third
  // work, and the rename count is not moved by the opens.
  plan.failNth(FaultOp::Open, 2, EACCES).failNth(FaultOp::Rename, 1, EIO).failNth(FaultOp::Fsync, 2, EIO, true);
  ScopedFaultPlan guard(plan);
  auto first = openFile(a, OpenMode::ReadWrite);
  ASSERT_TRUE(first);
  auto second = openFile(a, OpenMode::ReadWrite);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, ErrorCode::AccessDenied);
  // The host's errno is kept beside the translated code.
  EXPECT_EQ(second.error().sysErrno, EACCES);
  auto third = openFile(a, OpenMode::ReadWrite);
  ASSERT_TRUE(third);

  EXPECT_TRUE(syncFile(*first));
  EXPECT_FALSE(syncFile(*first));
  EXPECT_FALSE(syncDirectory(dir.path()));  // repeat: every fsync from the second on
  // Failed calls count too, and syncing a directory counts as an fsync: one success and two
  // failures make 3.
  EXPECT_EQ(faultCallCount(FaultOp::Fsync), 3);

  clearCriticalError();
  Status r = renameFile(a, dir.file("b"));
  ASSERT_FALSE(r);
  // A rename changes the disk, so EIO is reported as a write fault, and the record agrees.
  EXPECT_EQ(r.error().code, ErrorCode::WriteFault);
  EXPECT_EQ(criticalError().code, CriticalWriteFault);
  EXPECT_EQ(test::TempDir::read(a), "1");  // the injected rename did nothing
  EXPECT_TRUE(renameFile(a, dir.file("b")));
  EXPECT_EQ(test::TempDir::read(dir.file("b")), "1");
  int f1 = *first, f3 = *third;
  closeFile(f1);
  closeFile(f3);
}

TEST_F(FileIo, ReadWriteSeekAndSizeRoundTrip) {
  auto fd = createFile(dir.file("rw"), CreateMode::Truncate);
  ASSERT_TRUE(fd);
  ASSERT_TRUE(writeAll(*fd, "hello world"));
  auto size = fileSize(*fd);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 11u);
  // Offset 6 is just past "hello ", leaving 5 bytes; reading fewer than the 16 asked for is no
  // error.
  ASSERT_TRUE(seekFile(*fd, 6));
  char buf[16] = {};
  auto n = readFile(*fd, buf, sizeof buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(buf, *n), "world");
  {
    ScopedFaultPlan guard(FaultPlan{}.shortWriteNth(1, 3));
    // Three of six bytes are accepted, and `writeAll` reports that as a full disk.
    Status s = writeAll(*fd, "abcdef");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().code, ErrorCode::DiskFull);
  }
  {
    ScopedFaultPlan guard(FaultPlan{}.failNth(FaultOp::Read, 1, EIO));
    // The file position is at the end after the writes, so it is moved back first; the injected
    // fault applies to reads and leaves the seek alone.
    ASSERT_TRUE(seekFile(*fd, 0));
    auto bad = readFile(*fd, buf, 4);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, ErrorCode::ReadFault);
    EXPECT_EQ(criticalError().code, CriticalReadFault);
  }
  UniqueFd owned(*fd);
  EXPECT_TRUE(owned);
}

TEST_F(FileIo, DeleteIgnoresErrors) {
  // There is no result to check: deleting a missing name must simply pass without effect.
  deleteFile(dir.file("never-there"));
  std::string f = dir.write("gone", "x");
  deleteFile(f);
  EXPECT_NE(::access(f.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace kiro
