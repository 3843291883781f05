#include "msgops/output_target.h"

#include "config/setting_paths.h"
#include "config/settings.h"
#include "platform/dos/path_names.h"
#include "platform/dos/system_paths.h"
#include "ui/message_box.h"

namespace kiro {

OutputFileRequest outputFileRequest(std::string_view prompt, const std::string& logPath, std::string_view dirSetting) {
  OutputFileRequest r;
  r.prompt = prompt;
  // A setting with no host form proposes the log's directory, as an unset one.
  auto dir = hostDirOfSetting(dirSetting);
  r.directory = dir && !dir->empty() ? std::move(*dir) : directoryOf(logPath);
  // A relative setting is taken from the current directory now: the dialog
  // puts a relative name behind the directory it shows, which must be whole.
  if (auto full = fullPathOf(r.directory)) r.directory = std::move(*full);
  addSlash(r.directory);
  r.refused = {logPath, programDir() + "KIRO.CFG", programDir() + "KIRO.ID"};
  return r;
}

OutputFileRequest outputFileRequest(std::string_view prompt, const std::string& logPath) {
  const ConfigRecord& c = settings().config;
  return outputFileRequest(prompt, logPath, std::string_view(c.writeDir, sizeof c.writeDir));
}

void showOutputFailure(std::string_view text) { showNotice(widgetStyle(), NoticeBox{18, 61, 20}, text); }

}  // namespace kiro
