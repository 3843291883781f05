#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "logindex/title_record.h"
#include "logindex/title_store.h"
#include "msgops/output_buffer.h"

// The line formats of the title-list outputs, one line per record: Title
// (the display line alone) and Tag (log path, line number and the display
// line, for editors that jump to a file's line). Pure functions of a record,
// shared by the title list's Title and Tag keys and by `kiro --list`.
namespace kiro {

enum class TitleOutputForm : std::uint8_t { Title, Tag };

// Bytes of the title text of one line at most (a titleLine's 77).
inline constexpr std::size_t titleTextMax = 77;
// Bytes of a Tag prefix beyond the log path: blank, 10 digits, ':'.
inline constexpr std::size_t tagPrefixExtra = 12;

// Room one whole output line needs (prefix, title text, CR LF) for this log
// path; the Title form needs less.
constexpr std::size_t outputLineCapacity(std::string_view logPath) {
  return logPath.size() + tagPrefixExtra + titleTextMax + 2;
}

// True when the record is written: neither cut nor deleted.
bool isOutputRecord(const TitleRecord& r);

// The title text of r by the title column setting (0 board name, 1 ID,
// 2 date; any other value as 0) into out, which has titleTextMax bytes;
// returns its length (no NUL, no CR LF). With the ID or date column, a
// record without one gets its titleLine whole, label included, as the title
// list shows it.
std::size_t formatTitleText(const TitleRecord& r, std::uint8_t titleColumn, char* out);

// The log path as a Tag prefix names it. An ordinary path stays as it is,
// for the editors' tag jumps; one holding a control byte (a newline would
// split the line, an escape would reach whatever shows the file) is put in
// double quotes with C escapes: \" \\ \t \n \r, and \ooo in octal for the
// other control bytes and DEL. The Tag writers pass the path through this
// before formatTagPrefix.
std::string tagPathText(std::string_view logPath);

// The Tag prefix into out (room for logPath.size() + tagPrefixExtra): the
// log path, one blank, lineNumber in decimal without leading zeros, ':'.
// Returns its length.
std::size_t formatTagPrefix(std::string_view logPath, std::uint32_t lineNumber, char* out);

// One whole output line of `form` into out (outputLineCapacity(logPath)
// bytes): the Tag prefix when asked for, the title text, CR LF. Returns its
// length. The caller leaves out records that isOutputRecord refuses.
std::size_t formatOutputLine(TitleOutputForm form, const TitleRecord& r, std::uint8_t titleColumn,
                             std::string_view logPath, char* out);

// The same line as a string.
std::string outputLine(TitleOutputForm form, const TitleRecord& r, std::uint8_t titleColumn,
                       std::string_view logPath);

// The Title or Tag output itself, the one writer of both the title list's
// keys and `kiro --list`: the line of each of the first `count` records of
// the store (the list's order and selection) that isOutputRecord takes,
// gathered into large writes to fd. `tagPath` is the log path as the Tag
// prefix names it (tagPathText). Fails as writeAll; the lines before the
// failure may have been written.
Status writeTitleOutput(int fd, const TitleStore& store, std::uint32_t count, TitleOutputForm form,
                        std::uint8_t titleColumn, std::string_view tagPath);

// The same output of records handed over by a scan as it finds them
// (scanLogTo), so that writing the lines needs no index of the whole log.
// The lines are formatted and written on a thread of the sink's own while
// the scan goes on (where no thread can be had, at once on the caller's).
// Signals stay with the caller's thread, except those a write raises
// (SIGPIPE, SIGXFSZ), which act as they would on it.
class TitleOutputSink final : public TitleSink {
 public:
  // `tagPath` as for writeTitleOutput; the sink keeps a copy.
  TitleOutputSink(int fd, TitleOutputForm form, std::uint8_t titleColumn, std::string_view tagPath);
  TitleOutputSink(const TitleOutputSink&) = delete;
  TitleOutputSink& operator=(const TitleOutputSink&) = delete;
  // Ends the thread; lines not written by finish are dropped.
  ~TitleOutputSink() override;

  // Room in one of a few slots of about half a megabyte, waiting while
  // the thread is behind by all of them.
  Result<TitleRecord*> room(std::uint32_t& capacity) override;
  // Hands the slot to the thread. Fails once a write has failed (the
  // lines after it are dropped).
  Status take(std::uint32_t count) override;
  // Writes every line taken and what is gathered; fails as writeAll, with
  // the first failure met.
  Status finish();
  // True once the sink has failed (a write, or no memory for its room;
  // not the scan's failures), and that failure.
  bool failed() const;
  Error error() const;

 private:
  class Writer;

  // The lines of `count` records into out_, then the records zeroed for
  // the next use of their room (the record after them too, which the scan
  // may have begun and abandoned).
  Status format(TitleRecord* records, std::uint32_t count, std::uint32_t capacity);

  OutputBuffer out_;
  TitleOutputForm form_;
  std::uint8_t titleColumn_;
  std::string tagPath_;
  std::unique_ptr<Writer> writer_;  // null until the first room, or without a thread
  std::unique_ptr<TitleRecord[]> own_;  // the room lent without a thread
  bool triedThread_ = false;
  bool failed_ = false;  // a failure of format on the caller's thread
  Error error_{};
};

}  // namespace kiro
