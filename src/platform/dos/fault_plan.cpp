/*
 * Holds the active fault plan and a call counter for each FaultOp in one shared state. takeFault
 * counts a call and then looks for a rule that applies to it. Setting or clearing a plan zeroes
 * the counters, so rule numbers start from that moment.
 */
#include "platform/dos/fault_plan.h"

namespace kiro {
namespace {

constexpr int opCount = static_cast<int>(FaultOp::Count);

struct FaultState {
  FaultPlan plan;
  bool active = false;
  int calls[opCount]{};
};

FaultState& state() {
  static FaultState s;
  return s;
}

}  // namespace

FaultPlan& FaultPlan::failNth(FaultOp op, int nth, int err, bool repeat) {
  if (ruleCount < maxRules) rules[ruleCount++] = Rule{op, nth, err, -1, repeat};
  return *this;
}

FaultPlan& FaultPlan::shortWriteNth(int nth, long bytes) {
  // A negative count becomes 0, because -1 in shortBytes marks a rule that is no short write.
  if (ruleCount < maxRules) rules[ruleCount++] = Rule{FaultOp::Write, nth, 0, bytes < 0 ? 0 : bytes, false};
  return *this;
}

void setFaultPlan(const FaultPlan& plan) {
  FaultState& s = state();
  s.plan = plan;
  s.active = true;
  for (int& c : s.calls) c = 0;
}

void clearFaultPlan() {
  FaultState& s = state();
  s.plan = FaultPlan{};
  s.active = false;
  for (int& c : s.calls) c = 0;
}

int faultCallCount(FaultOp op) { return state().calls[static_cast<int>(op)]; }

int takeFault(FaultOp op, long* shortBytes) {
  if (shortBytes) *shortBytes = -1;
  FaultState& s = state();
  // Calls are counted without a plan too, which keeps faultCallCount meaningful.
  int n = ++s.calls[static_cast<int>(op)];
  if (!s.active) return 0;
  // The first matching rule in the order added wins.
  for (int i = 0; i < s.plan.ruleCount; ++i) {
    const FaultPlan::Rule& r = s.plan.rules[i];
    if (r.op != op || r.nth <= 0) continue;
    if (n == r.nth || (r.repeat && n > r.nth)) {
      if (r.shortBytes >= 0 && r.err == 0) {
        if (shortBytes) *shortBytes = r.shortBytes;
        return 0;
      }
      return r.err;
    }
  }
  return 0;
}

}  // namespace kiro
