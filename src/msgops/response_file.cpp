/*
 * Asks for a file name on one edit line and turns it into an open descriptor placed where the next
 * write belongs. The asking loop goes round until a name opens or the edit ends without being
 * accepted. Opening tries an existing file first and makes one only when none is found.
 */
#include "msgops/response_file.h"

#include "base/sjis_text.h"
#include "msgops/child_texts.h"
#include "platform/dos/file_services.h"
#include "platform/input/edit_field.h"
#include "platform/input/line_editor.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/text_screen.h"

namespace kiro {
namespace {

constexpr std::size_t nameWidth = 54;

}  // namespace

Result<ResponseFile> openResponseFile(const std::string& name) {
  ResponseFile f;
  f.name = name;
  auto fd = openFile(name, OpenMode::ReadWrite, OpenOptions{.regularOnly = true});
  if (!fd && fd.error().code == ErrorCode::NotFound) {
    auto made = createFile(name, CreateMode::Exclusive);
    if (!made) return Fail{made.error()};
    f.fd = *made;
    f.created = true;
    return f;
  }
  if (!fd) return Fail{fd.error()};
  // Owned from here, so that a failing size, seek or read leaves no descriptor open.
  UniqueFd owned(*fd);
  auto size = fileSize(owned.get());
  if (!size) return Fail{size.error()};
  std::uint64_t at = *size;
  // In a file of 100 bytes the byte at 99 is looked at: if it is 0x1A, writing starts at 99 and
  // replaces it, else at 100. An empty file has no byte to look at.
  if (at > 0) {
    char last = 0;
    KIRO_TRY(seekFile(owned.get(), at - 1));
    auto n = readFile(owned.get(), &last, 1);
    if (!n) return Fail{n.error()};
    if (*n == 1 && last == 0x1A) --at;
  }
  KIRO_TRY(seekFile(owned.get(), at));
  f.fd = owned.release();
  return f;
}

std::optional<ResponseFile> askResponseFile(const WidgetStyle& style, const std::string& defaultDir) {
  TextScreen& s = textScreen();
  WindowSave w = s.openWindow(WindowRect{10, 10, 69, 14, style.titleAttr});
  s.putText(11, 13, style.accentAttr, child_text::editFilePrompt);
  char buffer[nameWidth + 1] = {};
  auto shown = utf8ToSjis(defaultDir);
  // A directory that does not convert or is longer than the field leaves the line empty, not cut
  // short.
  if (shown && shown->size() <= nameWidth) copyText(buffer, sizeof buffer, *shown);
  EditField field;
  field.row = 13;
  field.column = 13;
  field.attr = style.textAttr;
  field.width = nameWidth;
  const ExitKeyTable saved = exitEnabled();
  // The key table is shared, so the saved one is put back after the loop, which is left only by
  // break.
  exitEnabled().setOnly({ExitKey::Esc});
  std::optional<ResponseFile> chosen;
  for (;;) {
    s.clearCells(13, 13, 56, style.textAttr);
    s.putText(13, 13, style.textAttr, buffer);
    if (editLine(field, buffer, 0, CursorStart::AtEnd) != EditResult::Accepted) break;
    const std::string name = sjisToUtf8(buffer);
    if (!name.empty() && name.back() != '/') {
      if (auto f = openResponseFile(name)) {
        chosen = std::move(*f);
        break;
      }
    }
    messageBeep(style);
  }
  exitEnabled() = saved;
  s.closeWindow(w);
  return chosen;
}

}  // namespace kiro
