#include "msgops/output_target.h"

#include <cstring>

#include "config/settings.h"
#include "platform/dos/file_services.h"
#include "platform/dos/system_paths.h"
#include "platform/screen/sjis_unicode.h"
#include "ui/message_box.h"

namespace kiro {

OutputFileRequest outputFileRequest(std::string_view prompt, const std::string& logPath) {
  OutputFileRequest r;
  r.prompt = prompt;
  const ConfigRecord& c = settings().config;
  const std::string_view writeDir(c.writeDir, strnlen(c.writeDir, sizeof c.writeDir));
  r.directory = writeDir.empty() ? directoryOf(logPath) : sjisToUtf8(writeDir);
  addSlash(r.directory);
  r.refused = {logPath, programDir() + "KIRO.CFG", programDir() + "KIRO.ID"};
  return r;
}

void showOutputFailure(std::string_view text) { showNotice(widgetStyle(), NoticeBox{18, 61, 20}, text); }

}  // namespace kiro
