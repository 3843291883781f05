#include "cli/message_body.h"

#include "browser/message_text.h"

namespace kiro {

void CatLines::load(LogReader& reader, const TitleRecord& record) {
  readMessage(reader, record);
  title_ = titleRowOf(record);
  // The loader's last line is its end line, which only the screen needs.
  const std::uint32_t n = messageText().lineCount;
  displayLines_ = n > 0 ? n - 1 : 0;
}

std::string_view CatLines::operator[](std::uint32_t i) const {
  if (i == 0) return title_;
  return messageText().line(i - 1);
}

}  // namespace kiro
