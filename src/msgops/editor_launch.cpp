/*
 * Builds the quoted reply text, appends text to an already opened output file and runs an editor
 * on that file. writeResponseAndEdit drives the sequence: it writes and closes first, then takes
 * the command from chooseEditor, joins the path to it through editorCommandLine and runs the line
 * in a ChildSession. responseText stands apart; its result gets here only as the caller's text
 * argument.
 */
#include "msgops/editor_launch.h"

#include "config/setting_paths.h"
#include "msgops/child_session.h"
#include "msgops/command_macros.h"
#include "platform/dos/child_process.h"
#include "platform/dos/file_io.h"
#include "platform/dos/system_paths.h"

namespace kiro {

std::string responseText(std::optional<std::string_view> headerLine, std::span<const std::string_view> lines,
                         std::string_view quoteMark) {
  std::string out = "RE:";
  if (headerLine) out.append(*headerLine);
  out.append("\r\n");
  const std::string_view mark = fieldText(quoteMark);
  for (std::string_view line : lines) {
    out.append(mark).append(line).append("\r\n");
  }
  out.append("\r\n..\r\n");
  return out;
}

Result<std::string> chooseEditor(std::string_view editorPathField) {
  std::string_view field = fieldText(editorPathField);
  // A field of blanks and tabs alone counts as unset; the same test passes over a blank VISUAL or
  // EDITOR.
  if (field.find_first_not_of(" \t") != std::string_view::npos) return hostFormOfSetting(field);
  for (const char* name : {"VISUAL", "EDITOR"}) {
    std::string v = getEnv(name);
    if (v.find_first_not_of(" \t") != std::string::npos) return v;
  }
  return std::string("vi");
}

std::string editorCommandLine(std::string_view editor, std::string_view fileName) {
  std::string name(fileName);
  if (!name.empty() && name[0] == '-') name.insert(0, "./");
  // The editor text goes in unquoted, so "vi -R" stays a command and its option.
  std::string line(editor);
  line.push_back(' ');
  line.append(shellQuote(name));
  return line;
}

EditorLaunch writeResponseAndEdit(OutputFile& file, std::string_view text, std::string_view editorPathField) {
  Status written = writeAll(file.fd.get(), text);
  // Ownership leaves the file object so that the descriptor is closed once, here, with its result
  // checked, even after a failed write.
  int fd = file.fd.release();
  Status closed = closeFileChecked(fd);
  if (!written || !closed) {
    if (file.created) deleteFile(file.path);
    return EditorLaunch::WriteFailed;
  }
  Result<std::string> editor = chooseEditor(editorPathField);
  // Starting as a failure sends a missing editor command down the NotStarted path below.
  Result<int> r = failWith(ErrorCode::BadInput);
  if (editor) {
    ChildSession session;
    r = session.run(editorCommandLine(*editor, file.path));
  }
  // 126 and 127 are the shell's own: the editor is not executable, or not there.
  if (!r || *r == 126 || *r == 127) {
    if (file.created) deleteFile(file.path);
    return EditorLaunch::NotStarted;
  }
  return EditorLaunch::Ran;
}

}  // namespace kiro
