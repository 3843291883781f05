// The log rewrite against failing file calls: each write, the flush, the
// creation of KIRO.TMP and the rename fail in turn through the file
// services' fault seam, and the log must come out of every failure byte for
// byte as it was.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "../../tools/log_generator.h"
#include "platform/dos/fault_plan.h"
#include "session/log_rewrite.h"
#include "session/log_rewrite_fixture.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::RecordingUi;
using test::ScannedFile;
using test::TempDir;

// A generated log of about `size` bytes: several sink blocks, so that a
// rewrite makes several writes.
const std::string& generatedLog() {
  static const std::string bytes = [] {
    TempDir dir;
    std::string path = dir.file("gen.log");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    kirotools::Generator(7, 3u << 20, out, nullptr).run();
    std::fclose(out);
    return TempDir::read(path);
  }();
  return bytes;
}

// A few messages deleted and one cut, spread over the log: the kept runs
// between them make several copy steps.
void flagSome(TitleStore& store) {
  std::uint32_t n = store.fullCount();
  for (std::uint32_t i : {n / 5, n / 2, n - 1}) store.recordAt(i).flags |= FlagDeleted;
  store.recordAt(n / 3).flags |= FlagCut;
}

// What the rewrite gives without any fault.
const std::string& cleanRewrite() {
  static const std::string bytes = [] {
    TempDir dir;
    ScannedFile file(dir, generatedLog());
    flagSome(file.store);
    RecordingUi ui;
    if (!file.rewrite(ui)) return std::string();
    return TempDir::read(file.path);
  }();
  return bytes;
}

struct Outcome {
  Status status;
  RecordingUi ui;
  std::string log;
  bool tempLeft = false;
  int calls = 0;  // calls of the faulted kind the rewrite made
};

Outcome rewriteWith(const FaultPlan& plan, FaultOp op, int retries = 0) {
  TempDir dir;
  ScannedFile file(dir, generatedLog());
  EXPECT_TRUE(file.scanned());
  flagSome(file.store);
  Outcome o;
  o.ui.retries = retries;
  {
    ScopedFaultPlan guard(plan);
    o.status = file.rewrite(o.ui);
    o.calls = faultCallCount(op);
  }
  o.log = TempDir::read(file.path);
  o.tempLeft = test::exists(dir.file("KIRO.TMP"));
  return o;
}

TEST(LogRewriteFaults, TheCleanRewriteDropsSomething) {
  ASSERT_FALSE(cleanRewrite().empty());
  EXPECT_LT(cleanRewrite().size(), generatedLog().size());
}

// Writes are copies from the log file where the file system can copy
// between files, else plain writes of buffered bytes; a first write that
// fails with EXDEV turns the rewrite to the second way, so both are tried.
TEST(LogRewriteFaults, EachFailedWriteLeavesTheLogAsItWas) {
  struct Kind {
    const char* name;
    int err;  // 0: a short write
    bool critical;  // the critical-error prompt first, its abort then the cause
    bool buffered;
    RewriteNotice notice;
  } kinds[] = {
      {"disk full", ENOSPC, false, false, RewriteNotice::DiskFull},
      {"short write", 0, false, false, RewriteNotice::DiskFull},
      {"I/O error", EIO, true, false, RewriteNotice::IoError},
      {"write-protected", EROFS, true, false, RewriteNotice::WriteProtected},
      {"disk full, buffered", ENOSPC, false, true, RewriteNotice::DiskFull},
      {"short write, buffered", 0, false, true, RewriteNotice::DiskFull},
      {"I/O error, buffered", EIO, true, true, RewriteNotice::IoError},
  };
  for (const Kind& k : kinds) {
    int writes = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(k.name) + ", write " + std::to_string(n));
      FaultPlan plan;
      int nth = k.buffered ? n + 1 : n;
      if (k.buffered) plan.failNth(FaultOp::Write, 1, EXDEV);
      if (k.err)
        plan.failNth(FaultOp::Write, nth, k.err);
      else
        plan.shortWriteNth(nth, 100);
      Outcome o = rewriteWith(plan, FaultOp::Write);
      if (o.calls < nth) {
        // Past the last write: the rewrite went through.
        ASSERT_TRUE(o.status);
        EXPECT_EQ(o.log, cleanRewrite());
        break;
      }
      ASSERT_FALSE(o.status);
      EXPECT_EQ(o.log, generatedLog());
      EXPECT_FALSE(o.tempLeft);
      EXPECT_EQ(o.ui.beeps, 1);
      EXPECT_EQ(o.ui.prompts, k.critical ? 1 : 0);
      EXPECT_EQ(o.ui.notices, std::vector<RewriteNotice>{k.notice});
      EXPECT_FALSE(o.ui.progressOpen);
      EXPECT_FALSE(o.ui.progressOpenAtNotice);
      writes = n;
    }
    EXPECT_GE(writes, 3) << k.name;  // the log took several writes
  }
}

TEST(LogRewriteFaults, ARetriedWriteGoesOnWhereItStopped) {
  FaultPlan plan;
  plan.failNth(FaultOp::Write, 2, EIO);
  Outcome o = rewriteWith(plan, FaultOp::Write, 1);
  ASSERT_TRUE(o.status);
  EXPECT_EQ(o.ui.prompts, 1);
  EXPECT_EQ(o.log, cleanRewrite());
  EXPECT_FALSE(o.tempLeft);
}

// Each step after the copy fails in turn, with KIRO.TMP made unnamed and
// named only for the rename, and on a file system without unnamed files,
// where it is named from the start (the first unnamed create fails there).
TEST(LogRewriteFaults, AFailedFlushCreateOrRenameLeavesTheLogAsItWas) {
  struct Case {
    const char* name;
    FaultOp op;
    int nth;  // with KIRO.TMP unnamed until the rename
    int err;
    int prompts;
    std::vector<RewriteNotice> notices;
  } cases[] = {
      {"flush of KIRO.TMP, I/O error", FaultOp::Fsync, 1, EIO, 0, {RewriteNotice::IoError}},
      {"flush of KIRO.TMP, disk full", FaultOp::Fsync, 1, ENOSPC, 0, {RewriteNotice::DiskFull}},
      {"create, write-protected", FaultOp::Open, 1, EROFS, 1, {RewriteNotice::WriteProtected}},
      {"create, permission", FaultOp::Open, 1, EACCES, 0, {RewriteNotice::NoPermission}},
      {"naming KIRO.TMP, I/O error", FaultOp::Rename, 1, EIO, 1, {RewriteNotice::IoError}},
      {"naming KIRO.TMP, permission", FaultOp::Rename, 1, EACCES, 0, {RewriteNotice::NoPermission}},
      {"rename, I/O error", FaultOp::Rename, 2, EIO, 1, {RewriteNotice::IoError}},
      {"rename, permission", FaultOp::Rename, 2, EACCES, 0, {RewriteNotice::NoPermission}},
  };
  for (bool named : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (named ? ", named from the start" : ""));
      FaultPlan plan;
      int nth = c.nth;
      if (named) {
        // No link step: the rename is the first; the named create follows
        // the refused unnamed one.
        if (c.op == FaultOp::Rename && c.nth == 1) continue;
        if (c.op == FaultOp::Rename) nth = 1;
        if (c.op == FaultOp::Open) nth = 2;
        plan.failNth(FaultOp::Open, 1, EOPNOTSUPP);
      }
      plan.failNth(c.op, nth, c.err);
      Outcome o = rewriteWith(plan, c.op);
      ASSERT_FALSE(o.status);
      EXPECT_EQ(o.log, generatedLog());
      EXPECT_FALSE(o.tempLeft);
      EXPECT_EQ(o.ui.prompts, c.prompts);
      EXPECT_EQ(o.ui.notices, c.notices);
      EXPECT_FALSE(o.ui.progressOpen);
    }
  }
}

TEST(LogRewriteFaults, RetriedCreateAndRenameGoThrough) {
  for (FaultOp op : {FaultOp::Open, FaultOp::Rename}) {
    SCOPED_TRACE(op == FaultOp::Open ? "create" : "rename");
    FaultPlan plan;
    plan.failNth(op, 1, EIO);
    Outcome o = rewriteWith(plan, op, 1);
    ASSERT_TRUE(o.status);
    EXPECT_EQ(o.ui.prompts, 1);
    EXPECT_EQ(o.log, cleanRewrite());
    EXPECT_FALSE(o.tempLeft);
  }
}

// Once the rename is done the log is the new one; a directory that cannot
// be flushed does not make that a failure.
TEST(LogRewriteFaults, AFailedDirectoryFlushAfterTheRenameStillSucceeds) {
  FaultPlan plan;
  plan.failNth(FaultOp::Fsync, 2, EIO);
  Outcome o = rewriteWith(plan, FaultOp::Fsync);
  ASSERT_GE(o.calls, 2);
  ASSERT_TRUE(o.status);
  EXPECT_EQ(o.log, cleanRewrite());
  EXPECT_TRUE(o.ui.notices.empty());
}

}  // namespace
}  // namespace kiro
