#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "msgops/output_buffer.h"
#include "ui/output_file_dialog.h"

// Copy and Cut (f3 and f4 of the title list): the marked messages appended
// to a file the user names, in the order of the list; Cut also flags them
// cut, so that the log rewrite at the end of the session removes them.
//
// Each message is read through the message walker and written by kind:
//   - a notice: its text lines, each ended by CR LF, a line that the
//     service split at a page prompt joined again, the whole notice however
//     long, without the page prompts and the closing question;
//   - a software list: its list lines as the log holds them, over every
//     page, without the prompts and commands between the pages;
//   - every other kind: the header, the title lines and the text as the log
//     holds them, without the service's page counters, the rule under each,
//     the prompts and the answers.
// Nothing separates one message from the next, and no end mark is written.
namespace kiro {

class LogReader;
class TitleStore;

enum class CopyMode : std::uint8_t { Copy, Cut };

// Appends the messages of every marked record of the whole store (records
// hidden by a narrowing included) in store order to `file`, and closes it.
// Cut flushes the file to the disk (fsync, and its directory when the file
// is new) before the close.
//
// Success: every record written; Copy clears their marks, Cut also flags
// them cut (the counters kept in step). Failure: the write's error
// (DiskFull for a short write), or OutOfMemory when the reader had no
// memory for a long line. Cut then flags nothing and every mark stays; Copy
// clears the marks of the records whose bytes were all written before the
// failure, and the record being written and all later ones keep theirs (a
// failed close clears none). The part already written stays in the file.
// `bufferBytes`: what is gathered before each write (tests make it small).
Status copyMarkedTo(LogReader& reader, TitleStore& store, OutputFile file, CopyMode mode,
                    std::size_t bufferBytes = OutputBuffer::defaultCapacity);

// Copy and Cut read the next messages ahead on a thread of their own while
// they write the ones before (the thread has ended when copyMarkedTo
// returns). Tests: false copies as where no thread can be had.
void useCopyReadAhead(bool on);

// The commands: the output-file dialog ("コピー先ファイル名を指定して下さい" or
// "カット先ファイル名を指定して下さい") at writeDir or the log's directory, then
// copyMarkedTo; a failure is shown in a notice. The title list calls them
// only when markedCount() is not 0, and redraws its page afterwards.
void copyMarked(LogReader& reader, TitleStore& store, const std::string& logPath);
void cutMarked(LogReader& reader, TitleStore& store, const std::string& logPath);

}  // namespace kiro
