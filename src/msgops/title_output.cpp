#include "msgops/title_output.h"

#include <cstring>

#include "base/sjis_text.h"
#include "logindex/title_store.h"
#include "msgops/output_buffer.h"

namespace kiro {

namespace {

// Columns of titleLine that the ID or the date stands over: the board name
// or kind label, with the blank behind it.
constexpr std::size_t labelColumns = 10;

// Fields are read only up to their own width, whatever their last byte: a
// record is bytes, and the output must never run into the next field.
std::size_t fieldLength(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
}

}  // namespace

bool isOutputRecord(const TitleRecord& r) { return (r.flags & (FlagCut | FlagDeleted)) == 0; }

std::size_t formatTitleText(const TitleRecord& r, std::uint8_t titleColumn, char* out) {
  std::size_t lineLen = fieldLength(r.titleLine, titleTextMax);
  const char* column = nullptr;
  std::size_t columnLen = 0;
  if (titleColumn == 1) {
    column = r.authorId;
    columnLen = fieldLength(r.authorId, labelColumns);
  } else if (titleColumn == 2) {
    column = r.postDate;
    columnLen = fieldLength(r.postDate, labelColumns);
  }
  if (columnLen == 0) {
    // Board name column, or a record without an ID or date: the list shows
    // the record's own label, so the output does too.
    std::memcpy(out, r.titleLine, lineLen);
    return lineLen;
  }
  std::memcpy(out, column, columnLen);
  std::size_t restLen = lineLen > labelColumns ? lineLen - labelColumns : 0;
  std::memcpy(out + columnLen, r.titleLine + labelColumns, restLen);
  return columnLen + restLen;
}

std::string tagPathText(std::string_view logPath) {
  auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  bool plain = true;
  for (char c : logPath) plain = plain && !isControl(c);
  if (plain) return std::string(logPath);
  std::string out = "\"";
  for (char c : logPath) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (isControl(c)) {
          auto b = static_cast<unsigned char>(c);
          out += '\\';
          out += static_cast<char>('0' + (b >> 6));
          out += static_cast<char>('0' + ((b >> 3) & 7));
          out += static_cast<char>('0' + (b & 7));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::size_t formatTagPrefix(std::string_view logPath, std::uint32_t lineNumber, char* out) {
  std::memcpy(out, logPath.data(), logPath.size());
  std::size_t n = logPath.size();
  out[n++] = ' ';
  char digits[11];
  std::size_t d = formatDecimal(lineNumber, digits);
  std::memcpy(out + n, digits, d);
  n += d;
  out[n++] = ':';
  return n;
}

std::size_t formatOutputLine(TitleOutputForm form, const TitleRecord& r, std::uint8_t titleColumn,
                             std::string_view logPath, char* out) {
  std::size_t n = form == TitleOutputForm::Tag ? formatTagPrefix(logPath, r.lineNumber, out) : 0;
  n += formatTitleText(r, titleColumn, out + n);
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}

std::string outputLine(TitleOutputForm form, const TitleRecord& r, std::uint8_t titleColumn,
                       std::string_view logPath) {
  std::string s(outputLineCapacity(logPath), '\0');
  s.resize(formatOutputLine(form, r, titleColumn, logPath, s.data()));
  return s;
}

Status writeTitleOutput(int fd, const TitleStore& store, std::uint32_t count, TitleOutputForm form,
                        std::uint8_t titleColumn, std::string_view tagPath) {
  OutputBuffer out(fd);
  const std::size_t room = outputLineCapacity(tagPath);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TitleRecord& r = store.recordAt(i);
    if (!isOutputRecord(r)) continue;
    KIRO_TRY(out.appendFormatted(room, [&](char* at) { return formatOutputLine(form, r, titleColumn, tagPath, at); }));
  }
  return out.flush();
}

}  // namespace kiro
