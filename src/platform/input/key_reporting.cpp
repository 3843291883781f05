/*
 * Matches TERM by prefix to decide whether the terminal gets the key requests, and registers the
 * on and off strings as a pair.
 */
#include "platform/input/key_reporting.h"

#include <cstdlib>

#include "platform/screen/terminal.h"

namespace kiro {

namespace {

bool understandsRequests(std::string_view term) {
  return !(term.empty() || term == "dumb" || term.starts_with("linux") || term.starts_with("vt") ||
           term.starts_with("con"));
}

}  // namespace

std::string_view keyReportingOn(std::string_view term) {
  return understandsRequests(term) ? "\x1b[>4;2m\x1b[>1u" : "";
}

std::string_view keyReportingOff(std::string_view term) {
  // Undoes the requests in reverse order: pops the pushed key flags, then sets modifyOtherKeys to
  // 0.
  return understandsRequests(term) ? "\x1b[<u\x1b[>4;0m" : "";
}

void requestKeyReporting() {
  const char* term = std::getenv("TERM");
  std::string_view t = term ? term : "";
  setExtraTerminalModes(keyReportingOn(t), keyReportingOff(t));
}

}  // namespace kiro
