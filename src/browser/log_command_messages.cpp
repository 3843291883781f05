/*
 * Builds message texts from the log and writes them to a file descriptor for user commands. Both
 * class methods get their text from commandTextOf, which walks the record's lines anew on each
 * call.
 */
#include "browser/log_command_messages.h"

#include "browser/message_text.h"
#include "logindex/message_lines.h"
#include "logindex/title_store.h"
#include "platform/dos/file_io.h"

namespace kiro {

std::string commandTextOf(LogReader& reader, const TitleRecord& record) {
  std::string out;
  MessageLines walk(reader, record);
  if (record.lineKind() == LineKind::Notice) {
    std::vector<std::string> lines = displayLinesOf(walk);
    // The list cannot be empty here, because displayLinesOf appends the end line even to a message
    // without text.
    lines.pop_back();  // the viewer's end line
    for (const std::string& l : lines) out.append(l).append("\r\n");
    return out;
  }
  const bool withPaging = record.lineKind() != LineKind::OslList;
  MessageLine l;
  while (walk.next(l)) {
    if (isTerminator(l.role)) break;
    if (isPaging(l.role) && !withPaging) continue;
    // Takes the line as the walk holds it, so no CR LF is added as it is for a Notice.
    out.append(l.line.view());
  }
  return out;
}

Status LogCommandMessages::writeContextMessage(int fd) {
  if (context_ == noContext) return failWith(ErrorCode::NotFound);
  return writeAll(fd, commandTextOf(reader_, store_.recordAt(context_)));
}

Status LogCommandMessages::writeMarkedMessages(int fd) {
  // Runs to fullCount so that hidden titles are included; with no marks nothing is written and the
  // result is still ok.
  for (std::uint32_t i = 0; i < store_.fullCount(); ++i) {
    const TitleRecord& r = store_.recordAt(i);
    if (r.flags & FlagMarked) KIRO_TRY(writeAll(fd, commandTextOf(reader_, r)));
  }
  return ok();
}

}  // namespace kiro
