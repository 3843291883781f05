#pragma once

#include <cstdint>

// Fault injection for tests. Every call of the file services (file_io.h
// and the others) counts its calls per kind; a plan makes the n-th call of
// a kind (1-based, counted from the moment the plan is set) fail with a
// chosen errno instead of reaching the system, exactly as if the system had
// reported it (so the errno is mapped, the critical-error record filled,
// and a writeText reason chosen the same way). A production run never sets a plan.
//
//   FaultPlan plan;
//   plan.failNth(FaultOp::Write, 3, ENOSPC);   // the third write: disk full
//   plan.failNth(FaultOp::Rename, 1, EIO);     // the first rename
//   ScopedFaultPlan guard(plan);               // cleared when guard goes
//
// A write fault may also be a short write: `shortWriteNth` makes the n-th
// write store only `bytes` bytes and report that count (the way a full disk
// shows on MS-DOS).
namespace kiro {

// Stat: fstat, stat, lstat and realpath. Attributes: changing a file's
// owner or permission bits. A copy between files (copyFileRange) counts as a
// Write. Close: closeFileChecked, where a close must not fail unseen.
enum class FaultOp : std::uint8_t { Open, Read, Write, Fsync, Rename, Delete, Stat, Attributes, Close, Count };

struct FaultPlan {
  struct Rule {
    FaultOp op = FaultOp::Open;
    int nth = 0;        // 1-based call number of this kind; 0 = unused rule
    int err = 0;        // errno to report; 0 with shortBytes >= 0 = short write
    long shortBytes = -1;
    bool repeat = false;  // also every later call of the kind
  };
  static constexpr int maxRules = 8;
  Rule rules[maxRules]{};
  int ruleCount = 0;

  // Makes the n-th call of `op` fail with `err`; `repeat` fails every call
  // from the n-th on. Returns *this for chaining.
  FaultPlan& failNth(FaultOp op, int nth, int err, bool repeat = false);
  // Makes the n-th write store only `bytes` bytes (no errno).
  FaultPlan& shortWriteNth(int nth, long bytes);
};

// Installs `plan` (a copy) and zeroes the call counters.
void setFaultPlan(const FaultPlan& plan);
// Removes any plan; calls reach the system again.
void clearFaultPlan();
// Calls of `op` made since the last setFaultPlan/clearFaultPlan.
int faultCallCount(FaultOp op);

// Sets a plan for a scope.
class ScopedFaultPlan {
 public:
  explicit ScopedFaultPlan(const FaultPlan& plan) { setFaultPlan(plan); }
  ~ScopedFaultPlan() { clearFaultPlan(); }
  ScopedFaultPlan(const ScopedFaultPlan&) = delete;
  ScopedFaultPlan& operator=(const ScopedFaultPlan&) = delete;
};

// Used by the file services: counts a call of `op` and returns the errno to
// inject (0 = let the call through). For writes, `shortBytes` is set to the
// byte count of an injected short write, else -1.
int takeFault(FaultOp op, long* shortBytes = nullptr);

}  // namespace kiro
