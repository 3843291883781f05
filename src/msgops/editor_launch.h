#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ui/output_file_dialog.h"

// The response file for the user's editor (SHIFT+RETURN in the viewer):
// the subject line, the message quoted line by line and a closing "..",
// appended to the file the output-file dialog chose; then the editor on it.
namespace kiro {

// The text appended, Shift JIS with CR LF: "RE:" and the message's header
// line (or "RE:" alone where there is none: a Notice, an OslList, whose
// viewer text has no header of its own), each display line after
// `quoteMark`, then a blank line and "..".
std::string responseText(std::optional<std::string_view> headerLine, std::span<const std::string_view> lines,
                         std::string_view quoteMark);

// The editor's command text (the user's own shell text, in the file
// system's bytes): editorPath (a Shift JIS settings field) when it holds
// anything, else $VISUAL, else $EDITOR, else vi. BadInput when editorPath
// has no host form: no other editor is started in its place.
Result<std::string> chooseEditor(std::string_view editorPathField);

// The editor's command line: the editor, a blank and the file's name quoted
// as one word; a name starting with '-' is given as ./-name so that no
// editor takes it for an option.
std::string editorCommandLine(std::string_view editor, std::string_view fileName);

enum class EditorLaunch : std::uint8_t {
  Ran,          // the editor ran, whatever it did
  WriteFailed,  // the text could not be written or the file closed: "作業用ファイルを作成できません"
  NotStarted,   // no editor command, or the interpreter or the editor could not be started
                // (exit 126, 127): "エディタを起動できません"
};

// Appends `text` to the file the output-file dialog gave (at the place it
// positioned), closes it and runs the editor on its path with the terminal
// handed over (no pause after it). On either failure a file the dialog made
// is removed; one that was there before keeps what was appended.
EditorLaunch writeResponseAndEdit(OutputFile& file, std::string_view text, std::string_view editorPathField);

}  // namespace kiro
