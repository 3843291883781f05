/*
 * Turns a Shift JIS setting into a UTF-8 host name, one character at a time, failing at the first
 * that does not convert; the directory form builds on the plain one and adds the closing slash.
 */
#include "config/setting_paths.h"

#include <cstdint>

#include "base/sjis_text.h"
#include "platform/dos/path_names.h"
#include "platform/screen/sjis_unicode.h"

namespace kiro {

Result<std::string> hostFormOfSetting(std::string_view field) {
  field = field.substr(0, field.find('\0'));
  std::string out;
  out.reserve(field.size() * 3 / 2);
  for (std::size_t i = 0; i < field.size(); ++i) {
    std::uint16_t code = static_cast<std::uint8_t>(field[i]);
    // The pair 0x82 0xA0 becomes 0x82A0; a lead byte at the end fails.
    if (isLeadByte(field[i])) {
      if (i + 1 >= field.size()) return failWith(ErrorCode::BadInput);
      code = static_cast<std::uint16_t>(code << 8 | static_cast<std::uint8_t>(field[++i]));
    }
    const char32_t c = sjisToUnicode(code);
    if (c == 0) return failWith(ErrorCode::BadInput);
    appendUtf8(out, c);
  }
  return out;
}

Result<std::string> hostDirOfSetting(std::string_view field) {
  auto dir = hostFormOfSetting(field);
  // An empty setting stays empty, since a lone slash would name the root.
  if (dir && !dir->empty()) addSlash(*dir);
  return dir;
}

}  // namespace kiro
