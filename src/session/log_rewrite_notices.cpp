/*
 * Turns the outcome of a failed log rewrite into what the user sees and answers. An error code
 * becomes a notice, the notice picks the cause line and, with the failure's path, writer or error,
 * the detail line, and the screen class draws both and maps the key pressed to a choice. Callers
 * that know more than the code, such as the read-only check before the question, fill in the
 * notice themselves. The progress window is the only state kept between calls.
 */
#include "session/log_rewrite_notices.h"

#include <string_view>

#include "config/critical_prompt.h"
#include "config/settings.h"
#include "platform/dos/child_process.h"
#include "platform/dos/file_io.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/text_screen.h"
#include "session/log_rewrite_texts.h"
#include "ui/question.h"
#include "ui/text_fit.h"

namespace kiro {

namespace {

// The switch has no default label, so a compiler that checks enum switches can point out a notice
// added without a text; Failed leaves the switch for the general text.
std::string_view noticeText(RewriteNotice n) {
  switch (n) {
    case RewriteNotice::DiskFull: return rewrite_text::diskFull;
    case RewriteNotice::NoPermission: return rewrite_text::noPermission;
    case RewriteNotice::ReadOnly: return rewrite_text::readOnly;
    case RewriteNotice::WriteProtected: return rewrite_text::writeProtected;
    case RewriteNotice::IoError: return rewrite_text::ioError;
    case RewriteNotice::Changed: return rewrite_text::changed;
    case RewriteNotice::HeldOpen: return rewrite_text::heldOpen;
    case RewriteNotice::TempExists: return rewrite_text::tempExists;
    case RewriteNotice::TempLeftOver: return rewrite_text::tempLeftOver;
    case RewriteNotice::TempInUse: return rewrite_text::tempInUse;
    case RewriteNotice::OutOfMemory: return rewrite_text::outOfMemory;
    case RewriteNotice::Failed: break;
  }
  return rewrite_text::failed;
}

// The failure window: columns 6 to 73, rows 9 to 14; the cause on row 10,
// what can be done about it on row 11, the choices on row 13.
constexpr int windowLeft = 6, windowRight = 73, textColumn = 8;
// 73 - 1 - 8 = 64 cells. A prefix is taken off this first: after one of 10 cells, 54 remain for
// the path or command.
constexpr int textCellsWide = windowRight - 1 - textColumn;

}  // namespace

// The second line of the failure window, Shift JIS: who holds the log, how
// to remove a KIRO.TMP, or the system's reason.
std::string failureDetail(const RewriteFailure& f) {
  switch (f.notice) {
    case RewriteNotice::HeldOpen: {
      // A writer the system would not show (another user's, another
      // container's) has no name here.
      if (f.writerPid == 0) return std::string(rewrite_text::writerPrefix) + "?";
      // The pid is shown even without a name: pid 812 with an empty name gives "? (pid 812)" after
      // the prefix.
      std::string who = f.writerName.empty() ? std::string("?") : hostTextForScreen(f.writerName);
      return std::string(rewrite_text::writerPrefix) + who + " (pid " + std::to_string(f.writerPid) + ")";
    }
    case RewriteNotice::TempExists:
    case RewriteNotice::TempLeftOver: {
      std::string hint(rewrite_text::removeHint);
      // Only the command is shortened, so a long path never pushes out the hint. Quoting comes
      // before the conversion because the shell needs the host's form of the path.
      return hint + shortenToCells("rm " + hostTextForScreen(shellQuote(f.path)), textCellsWide - textCells(hint));
    }
    case RewriteNotice::TempInUse: return std::string(rewrite_text::waitHint);
    case RewriteNotice::Changed: return std::string(rewrite_text::reopenHint);
    case RewriteNotice::ReadOnly: {
      std::string prefix(rewrite_text::logPrefix);
      return prefix + shortenToCells(hostTextForScreen(f.path), textCellsWide - textCells(prefix));
    }
    default:
      // The system's own words for what went wrong, when it said anything.
      if (f.error.sysErrno == 0 && f.error.code == ErrorCode::Io) return {};
      // An errno of 0 with any code but Io still gets a reason here, OutOfMemory for example.
      return std::string(errorReason(f.error));
  }
}

// ReadOnly, HeldOpen, TempLeftOver and TempInUse never come from here, since a code alone cannot
// prove them: Exists gives the cautious TempExists.
RewriteNotice noticeFor(ErrorCode code) {
  switch (code) {
    case ErrorCode::DiskFull: return RewriteNotice::DiskFull;
    case ErrorCode::AccessDenied: return RewriteNotice::NoPermission;
    case ErrorCode::WriteProtected: return RewriteNotice::WriteProtected;
    case ErrorCode::NotReady:
    case ErrorCode::WriteFault:
    case ErrorCode::ReadFault: return RewriteNotice::IoError;
    case ErrorCode::Changed: return RewriteNotice::Changed;
    case ErrorCode::Exists: return RewriteNotice::TempExists;
    case ErrorCode::OutOfMemory: return RewriteNotice::OutOfMemory;
    default: return RewriteNotice::Failed;
  }
}

namespace {

class ScreenRewriteUi final : public RewriteUi {
 public:
  void showProgress() override {
    const Settings& s = settings();
    // Holds one window, so each show needs its close before the next. retryAfterCriticalError
    // closes it before asking and shows it again only on retry; after an abort it is already
    // closed.
    progress_ = textScreen().openWindow(WindowRect{25, 10, 54, 12, s.titleAttr});
    textScreen().putText(11, 27, static_cast<std::uint8_t>(s.accentAttr | 0x02), rewrite_text::progress);
  }
  void closeProgress() override { textScreen().closeWindow(progress_); }
  void failureBeep() override { beepUnlessOff(); }
  RewriteChoice afterFailure(const RewriteFailure& f) override {
    const Settings& s = settings();
    TextScreen& ts = textScreen();
    WindowSave w = ts.openWindow(WindowRect{windowLeft, 9, windowRight, 14, s.titleAttr});
    ts.putText(10, textColumn, s.accentAttr, noticeText(f.notice));
    ts.putText(11, textColumn, s.textAttr, failureDetail(f));
    ts.putText(13, textColumn, s.textAttr, rewrite_text::choices);
    // Keys typed before the window came do not answer it.
    const Reply reply = readYesNoCancel(widgetStyle());
    // Closed before the choice is returned: a retry may open the progress window on rows 10 to 12,
    // which this one covers.
    ts.closeWindow(w);
    if (reply == Reply::Yes) return RewriteChoice::Retry;
    // Any reply but Yes and No goes back to the list, the choice that settles nothing.
    return reply == Reply::No ? RewriteChoice::LeaveUnchanged : RewriteChoice::BackToList;
  }
  // Asks about the critical error recorded last, so it must run before clearCriticalError starts
  // the next attempt.
  bool askRetry() override { return criticalErrorPrompt(11, 20, settings().textAttr) == CriticalAnswer::Retry; }

 private:
  WindowSave progress_;
};

}  // namespace

// One object for the whole program, built at the first call, so that closeProgress finds the
// window an earlier showProgress saved.
RewriteUi& screenRewriteUi() {
  static ScreenRewriteUi ui;
  return ui;
}

}  // namespace kiro
