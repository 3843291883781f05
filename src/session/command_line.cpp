#include "session/command_line.h"

#include <cstring>

#include "config/log_session.h"
#include "config/settings.h"
#include "session/session_texts.h"

namespace kiro {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Takes `name` as the log file name; a second name is a usage error, since
// only one log can be opened and taking either silently would open the
// wrong one.
bool takeFileName(const char* name, std::string& fileName, bool& fileGiven) {
  if (fileGiven) return false;
  fileName = name;
  fileGiven = true;
  return true;
}

// One '-' word: its option, then anything behind it is a file name (as the
// original tail went on with a name right behind an option letter).
bool takeOption(const char* word, SessionSettings& s, std::string& fileName, bool& fileGiven) {
  const char* p = word + 1;
  switch (upper(*p)) {
    case 'B': s.optionFlags |= option::beepOff; break;
    case 'F':
      s.optionFlags |= option::sortFileNames;
      s.selectorSortByName = 1;
      break;
    case 'N': s.optionFlags |= option::monochrome; break;
    case 'Q': s.optionFlags |= option::noQuitQuery; break;
    case 'R': s.optionFlags |= option::resume; break;
    case 'S': s.optionFlags |= option::pirketCursor; break;
    case 'T':
      if (p[1] < '1' || p[1] > '3') return false;
      s.titleColumn = static_cast<std::uint8_t>(p[1] - '1');
      ++p;
      break;
    default: return false;  // H, ?, any other byte, or nothing behind the '-'
  }
  ++p;
  return *p == '\0' || takeFileName(p, fileName, fileGiven);
}

}  // namespace

CommandLineAction parseCommandLine(int argc, char** argv) {
  SessionSettings& s = settings().session;
  s.optionFlags = 0;
  s.titleColumn = TitleColumnUnset;
  std::string fileName;
  bool fileGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    if (std::strcmp(w, "--help") == 0) return CommandLineAction::Usage;
    if (std::strcmp(w, "--version") == 0) return CommandLineAction::Version;
    if (w[0] == '-') {
      if (!takeOption(w, s, fileName, fileGiven)) return CommandLineAction::Usage;
      continue;
    }
    // An empty word is a blank run on a DOS command tail: nothing.
    if (w[0] == '\0') continue;
    if (!takeFileName(w, fileName, fileGiven)) return CommandLineAction::Usage;
  }
  if (fileGiven) {
    s.optionFlags |= option::fileGiven;
    logSession().logPath = fileName;
  }
  return CommandLineAction::Run;
}

std::string_view usageText() { return session_texts::usage; }

std::string_view versionText() { return "kiro version 0.5\n"; }

}  // namespace kiro
