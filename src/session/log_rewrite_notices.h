#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/dos/critical_error.h"

// What the log rewrite shows: its progress window, the critical-error
// prompt, and the window that tells why a rewrite did not replace the log
// and asks what now, behind an interface so that tests can record them;
// and the one loop that retries a step after a critical error.
namespace kiro {

// Why a rewrite did not replace the log.
enum class RewriteNotice : std::uint8_t {
  DiskFull,        // "ディスクの容量不足のため処理を中断します"
  NoPermission,    // KIRO.TMP cannot be made or renamed in the log's directory
  ReadOnly,        // the user may not write the log
  WriteProtected,  // a read-only file system
  IoError,         // an input/output error, a device not ready
  Changed,         // the log is not the file that was scanned
  HeldOpen,        // another program holds the log open for writing
  TempExists,      // a file named KIRO.TMP stands in the log's directory
  TempLeftOver,    // ... one a rewrite left behind, which no program is writing
  TempInUse,       // ... one another KIRO is writing now
  OutOfMemory,
  Failed,          // any other failure
};

// The notice for a failure with `code` that says no more than its code.
RewriteNotice noticeFor(ErrorCode code);

struct RewriteFailure {
  RewriteNotice notice = RewriteNotice::Failed;
  Error error{};
  std::string path;     // KIRO.TMP's path (TempExists, TempLeftOver, TempInUse), else the log's
  int writerPid = 0;    // HeldOpen: the program that holds the log
  std::string writerName;
};

// The failure window's second line (Shift JIS, at most 63 cells): who
// holds the log, how to remove the KIRO.TMP that is in the way, what to do
// about a changed log, or the system's reason; empty when there is none.
std::string failureDetail(const RewriteFailure& failure);

// What the user chose after a rewrite that did not replace the log.
enum class RewriteChoice : std::uint8_t {
  Retry,           // try the whole rewrite again
  BackToList,      // the title list again, marks and deletions as they were
  LeaveUnchanged,  // go on leaving the log, which stays as it is
};

// What the rewrite shows; screenRewriteUi() draws it on the text screen,
// tests put their own.
class RewriteUi {
 public:
  virtual ~RewriteUi() = default;
  // The "只今、ログファイルを修正中" window (columns 25 to 54, rows 10 to 12).
  virtual void showProgress() = 0;
  // Closes that window.
  virtual void closeProgress() = 0;
  // The beep that goes with a failure (unless beepOff).
  virtual void failureBeep() = 0;
  // The cause (and what the user can do about it) in a framed window, and
  // the choice: Y or RETURN retry, N leave the log unchanged, ESC back to
  // the list.
  virtual RewriteChoice afterFailure(const RewriteFailure& failure) = 0;
  // The critical-error prompt for the recorded critical error at row 11,
  // column 20 in textAttr: true = retry.
  virtual bool askRetry() = 0;
};

// The screen form of RewriteUi.
RewriteUi& screenRewriteUi();

// Runs `step` (a call returning Status through the file services) until it
// succeeds or fails without a critical error. After a critical error the
// progress window gives way to the critical-error prompt: retry runs the
// step again (it must start over from its own beginning), abort returns the
// failure and sets `prompted`, since the prompt has told the user already.
template <class Step>
Status retryAfterCriticalError(RewriteUi& ui, bool& prompted, Step step) {
  for (;;) {
    clearCriticalError();
    Status s = step();
    if (s || criticalError().kind == 0) return s;
    ui.failureBeep();
    ui.closeProgress();
    if (!ui.askRetry()) {
      prompted = true;
      return s;
    }
    ui.showProgress();
  }
}

}  // namespace kiro
