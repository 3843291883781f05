/*
 * Walks one message at a time; nextLine() yields nothing until start() has built a walk.
 */
#include "search/log_message_lines.h"

namespace kiro {

void LogMessageLines::start(const TitleRecord& record) {
  walk_.reset();
  walk_.emplace(reader_, record);
}

bool LogMessageLines::nextLine(std::string_view& line) {
  if (!walk_) return false;
  MessageLine l;
  while (walk_->next(l)) {
    switch (l.role) {
      case LineRole::Header:
      case LineRole::Title:
      case LineRole::Text:
        line = l.text();
        return true;
      default:
        // A terminator role ends the message; other roles are skipped.
        if (isTerminator(l.role)) return false;
        break;
    }
  }
  return false;
}

}  // namespace kiro
