#pragma once

#include <string>

// The log being read and the paths around it: set by the session sequence,
// read by the title list (caption, count), the user commands ($F), the
// rewrite (logDir, logHandle) and the file selector (start, last name).
// Host paths, '/' separators.
namespace kiro {

struct LogSession {
  std::string logPath;          // full path of the log open now (or to open)
  std::string nextLogPath;      // the log chosen by the title list's file selector command
  std::string selectorStart;    // directory or pattern where the file selector starts
  std::string lastFileName;     // file name of the last log opened (the selector's cursor)
  std::string logDir;           // directory of logPath, with a trailing '/'
  std::string logCaption;       // "[ " + file name + " ]", Shift JIS bytes as stored
  std::string recordCountText;  // recordCount in decimal
  int logHandle = -1;           // open for reading and writing while the log is open
};

// The one log session.
LogSession& logSession();

}  // namespace kiro
