#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/log_zone.h"
#include "cli/message_body.h"
#include "cli/message_fields.h"
#include "msgops/shell_text.h"

// The two record formats of `kiro --export`, in UTF-8 through the screen's
// character table: a mail per message in an mbox, or a JSON object per
// message, one a line.
namespace kiro {

enum class ExportFormat : std::uint8_t { Mbox, Jsonl };

// The mail domain of the addresses made from IDs: reserved, so that no
// address in an export reaches anyone.
inline constexpr std::string_view exportMailDomain = "pc-van.invalid";

// One mail in mboxrd form: the From_ line, the headers (From from the ID and
// the handle, Subject, Date in the log's zone, the MIME headers, and
// X-Kiro-Kind, -Board, -Number, -Comment-To, -Log-Offset, -Log-Line), an
// empty line, the body (the lines of `kiro --cat`, every line that begins
// with ">"s and "From " given one more ">"), and the empty line that ends
// it. Header texts that are not plain ASCII go as RFC 2047 words. A body
// with a line too long for a mail (998 bytes) or a CR in it goes
// quoted-printable. `controls` says what the body's control bytes become.
void appendMboxMessage(std::string& out, const MessageFields& f, const CatLines& body, const LogZone& zone,
                       ControlBytes controls);

// One JSON object and LF: "index" (the number --cat takes), "kind",
// "board", "number", "commentTo", "id", "handle", "date" (ISO 8601 in the
// log's zone; the day alone where the log gives no time), "subject",
// "offset" and "line" (of the record's first line in the log), and "body"
// (the lines of `kiro --cat`, each ended by LF). A field the message does
// not have is null. Control characters are escaped, so that the line is
// safe on a terminal too.
void appendJsonLine(std::string& out, std::uint32_t index, const MessageFields& f, const CatLines& body,
                    const LogZone& zone);

// `text` (UTF-8) as an unstructured header's value: as it is when it is
// short printable ASCII that cannot be read as an encoded word, otherwise
// as RFC 2047 "=?UTF-8?B?...?=" words of whole characters, folded onto
// lines of their own.
std::string headerValue(std::string_view utf8);

}  // namespace kiro
