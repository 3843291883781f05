#pragma once

#include <cstdint>

#include "base/result.h"
#include "platform/dos/critical_error.h"

// What the log rewrite shows: its progress window, its failure notices and
// the critical-error prompt, behind an interface so that tests can record
// them; and the one loop that retries a step after a critical error.
namespace kiro {

// The notices a rewrite can end with.
enum class RewriteNotice : std::uint8_t {
  DiskFull,     // "ディスクの容量不足のため処理を中断します"
  Changed,      // the log is not the file that was scanned
  TempExists,   // a file named KIRO.TMP stands in the log's directory
  Failed,       // any other failure (a failed flush or rename, no memory)
};

// The notice for a rewrite that failed with `code`.
RewriteNotice noticeFor(ErrorCode code);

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
  // A framed notice on rows 10 to 12 in accentAttr and a key wait.
  virtual void showNotice(RewriteNotice notice) = 0;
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
