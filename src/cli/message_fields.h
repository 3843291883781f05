#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "logindex/line_reader.h"
#include "logindex/title_record.h"

// What an export tells of a message beside its text: where it stands, who
// wrote it and when, on which board, under which number and title. Read
// from the message's header and title lines (the index keeps only their
// beginnings) and from its record.
namespace kiro {

// A date (and time, where the log gives one) as the log writes it, in the
// log's own local time.
struct PostTime {
  int year = 0;  // four digits: a two-digit year 70-99 is 19xx, 00-69 20xx
  int month = 0;
  int day = 0;
  bool hasTime = false;
  int hour = 0;
  int minute = 0;
};

struct MessageFields {
  LineKind kind = LineKind::BoardMessage;
  std::string board;                 // Shift JIS; empty where the kind has none
  std::optional<std::uint32_t> number;
  std::optional<std::uint16_t> commentTo;
  std::string id;                    // the writer's (sender's, registrant's) ID; may be empty
  std::string handle;                // Shift JIS; may be empty
  std::string subject;               // Shift JIS: the title as the log writes it, whole
  std::optional<PostTime> posted;
  std::uint32_t logOffset = 0;       // of the record's first line, as --tag's line number
  std::uint32_t lineNumber = 0;
};

// The fields of the message of `record`, read through `reader` (which it
// positions; the message is read again from its start afterwards).
MessageFields readMessageFields(LogReader& reader, const TitleRecord& record);

// The date "YY/MM/DD" at the start of `text`, and a time "HH:MM" after it
// past blanks; none when the date is not a date of the calendar.
std::optional<PostTime> parsePostTime(std::string_view text);

// The kind's name in the exports: "board", "library-entry", "library-file",
// "osl-list", "product-news", "mail" or "notice".
std::string_view kindName(LineKind kind);

}  // namespace kiro
