/*
 * Carries a title output from the dialog to the closing notice: the file is chosen, written and
 * closed, and success is told only after both the write and the close went well. Giving no file in
 * the dialog ends it before the progress window is made.
 */
#include "msgops/title_file.h"

#include <optional>

#include "config/settings.h"
#include "logindex/title_store.h"
#include "msgops/msgops_texts.h"
#include "msgops/output_target.h"
#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"
#include "ui/message_box.h"
#include "ui/progress_window.h"

namespace kiro {

void writeTitles(const TitleStore& store, const std::string& logPath, TitleOutputForm form) {
  Result<OutputFile> file =
      runOutputFileDialog(widgetStyle(), outputFileRequest(msgops_text::textTitlePrompt, logPath));
  if (!file) return;
  const WidgetStyle style = widgetStyle();
  std::optional<ProgressWindow> progress;
  progress.emplace(style, 20, 59, 23, msgops_text::textWritingTitles);
  const std::string tagPath = form == TitleOutputForm::Tag ? tagPathText(logPath) : std::string();
  Status s = writeTitleOutput(file->fd.get(), store, store.recordCount(), form, settings().session.titleColumn,
                              tagPath);
  // Ownership is given up first, so that the descriptor is closed once, here, where the result can
  // be checked.
  int fd = file->fd.release();
  // A close that fails may have lost what the writes handed over.
  Status closed = closeFileChecked(fd);
  if (s) s = closed;
  if (!s) {
    // The progress window is taken down before the failure notice is drawn.
    progress.reset();
    showOutputFailure(msgops_text::textDiskFull);
    if (file->created) deleteFile(file->path);
    return;
  }
  // Without a standing progress window the ending needs a notice box of its own.
  if (!progress->isOpen()) {
    showNotice(style, NoticeBox{20, 59, 23}, msgops_text::textTitlesDone);
    return;
  }
  textScreen().putText(11, 23, style.accentAttr, msgops_text::textTitlesDone);
  messageBeep(style);
  readAnswerKey();
}

}  // namespace kiro
