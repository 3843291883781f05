#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Turning a message that carries an ish-encoded file back into the file,
// through the outside decoder: the message's text goes to the work file
// KIRO.ISH, the decoder runs on it, and the file the message announces
// tells whether it worked.
namespace kiro {

enum class IshResult : std::uint8_t {
  Decoded,         // "ish ファイルは正常に解凍されました"
  AlreadyDecoded,  // "ish ファイルは既に解凍されています": the decoder was not run
  Failed,          // "ish ファイルの解凍に失敗しました"
};

// The Shift JIS text of a result.
const char* ishResultText(IshResult r);

// The message as the viewer shows it: its display lines, the closing
// "----- [ End Of Message ] -----" line included, and whether they are the
// whole message. A text cut short must not decode half a file.
struct IshText {
  std::span<const std::string_view> lines;
  bool complete = true;
};

// The work file's contents: each display line followed by LF.
std::string ishWorkText(std::span<const std::string_view> lines);

// The name announced in `text`: the bytes after the first "<<< ", else after
// the first "--- ", up to the next blank or the end of that line; "" when
// neither marker is there.
std::string_view announcedIshName(std::string_view text);

// A name the decoder's result may be looked for by: not empty, not "." or
// "..", no '/', no control byte, and no '\' (a '\' that is the second byte
// of a Shift JIS character belongs to the character and is allowed).
bool isSafeIshName(std::string_view name);

// The decoder: $KIRO_ISH when set, else ish from PATH.
std::string ishProgram();

// decodeIsh: the announced name is found and checked (unsafe or missing:
// Failed, the decoder not run); an output file already there gives
// AlreadyDecoded; otherwise KIRO.ISH is made exclusively in the private
// work directory (mode 0600, never through a link), the decoder runs on it
// in the output directory (`ishDir` in the file system's bytes, cut at a
// NUL; empty = the current directory) with its standard input, output and
// error on /dev/null, and KIRO.ISH is removed again. Decoded when the
// announced file exists after the run (by its Shift JIS name or its UTF-8
// form).
IshResult decodeIsh(const IshText& text, std::string_view outputDir);

}  // namespace kiro
