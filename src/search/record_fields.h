#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "logindex/title_record.h"

// What the chains and the narrowing read back from a title record: the
// board name and the message number stand in titleLine, not in fields of
// their own.
namespace kiro {

// Bytes 09h-0Dh and 20h.
constexpr bool isWhiteByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The board name: titleLine up to its first white space, at most 10 bytes.
std::string_view boardName(const TitleRecord& r);

// True when titleLine begins with `board` followed by white space: a board
// whose name merely begins with the same letters is another board.
bool onBoard(const TitleRecord& r, std::string_view board);

// The message number: titleLine from byte 10 on, past white space, up to
// the next white space, all decimal digits. None when it does not read so,
// or reads as 0 or more than 65535 (no message is numbered 0, and
// commentTo holds 16 bits).
std::optional<std::uint16_t> messageNumber(const TitleRecord& r);

// A text field (authorId, postDate) up to its first white space or NUL.
std::string_view fieldToken(const char* field, std::size_t size);

}  // namespace kiro
