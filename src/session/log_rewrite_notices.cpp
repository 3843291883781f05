#include "session/log_rewrite_notices.h"

#include <string_view>

#include "config/critical_prompt.h"
#include "config/settings.h"
#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"
#include "session/log_rewrite_texts.h"

namespace kiro {

namespace {

std::string_view noticeText(RewriteNotice n) {
  switch (n) {
    case RewriteNotice::DiskFull:
      return rewrite_text::diskFull;
    case RewriteNotice::Changed:
      return rewrite_text::changed;
    case RewriteNotice::TempExists:
      return rewrite_text::tempExists;
    case RewriteNotice::Failed:
      break;
  }
  return rewrite_text::failed;
}

class ScreenRewriteUi final : public RewriteUi {
 public:
  void showProgress() override {
    const Settings& s = settings();
    progress_ = textScreen().openWindow(WindowRect{25, 10, 54, 12, s.titleAttr});
    textScreen().putText(11, 27, static_cast<std::uint8_t>(s.accentAttr | 0x02), rewrite_text::progress);
  }
  void closeProgress() override { textScreen().closeWindow(progress_); }
  void failureBeep() override { beepUnlessOff(); }
  void showNotice(RewriteNotice n) override {
    // The disk-full notice stands at column 20 in a window from 18 to 61;
    // the others are centred the same way.
    std::string_view text = noticeText(n);
    int column = n == RewriteNotice::DiskFull ? 20 : static_cast<int>((80 - text.size()) / 2);
    const Settings& s = settings();
    WindowSave w =
        textScreen().openWindow(WindowRect{static_cast<std::uint8_t>(column - 2), 10,
                                           static_cast<std::uint8_t>(column + text.size() + 1), 12, s.titleAttr});
    textScreen().putText(11, column, s.accentAttr, text);
    readKey();
    textScreen().closeWindow(w);
  }
  bool askRetry() override { return criticalErrorPrompt(11, 20, settings().textAttr) == CriticalAnswer::Retry; }

 private:
  WindowSave progress_;
};

}  // namespace

RewriteNotice noticeFor(ErrorCode code) {
  switch (code) {
    case ErrorCode::DiskFull:
      return RewriteNotice::DiskFull;
    case ErrorCode::Changed:
      return RewriteNotice::Changed;
    case ErrorCode::Exists:
      return RewriteNotice::TempExists;
    default:
      return RewriteNotice::Failed;
  }
}

RewriteUi& screenRewriteUi() {
  static ScreenRewriteUi ui;
  return ui;
}

}  // namespace kiro
