#pragma once

#include <cstdint>

// The few reader and classifier calls the viewer makes, in one place.
namespace kiro {

class LogReader;

struct LogLine {
  char bytes[4097];      // the line with its CR LF, NUL-terminated
  std::uint32_t length;  // bytes of the line, its LF included
};

// The next line of the log; false at the end of the log or on a line too
// long for the reader (both end a message text).
bool nextLogLine(LogReader& reader, LogLine& line);
void seekLog(LogReader& reader, std::uint32_t offset);

// A header or a service prompt: where a message ends.
bool endsMessage(const LogLine& line);

// Sets the classifier's library-list state as the scan had it on the lines
// after a header of `kind`: on inside a library list (its "#" number lines
// are headers of their own), off after any other header.
void classifyAsAfterHeader(std::uint8_t kind);

}  // namespace kiro
