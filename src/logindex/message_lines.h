#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "logindex/line_classifier.h"
#include "logindex/line_reader.h"
#include "logindex/title_record.h"

// The one reading of a message in the log. Given a record, MessageLines
// hands out the log's lines from the record's first line on, each with its
// role in the message, and stops at the line that ends it. Which lines make
// up a message, where the service's paging artefacts stand and where the
// message ends is decided here and nowhere else: the viewer, the rewrite,
// Copy and Cut, the $C and $M work files, grep and the keyword narrowing
// all read messages through it and differ only in what they do with each
// role.
//
//   MessageLines walk(logReader(), record);
//   MessageLine l;
//   while (walk.next(l)) {
//     if (isTerminator(l.role)) break;       // not part of the message
//     if (isPaging(l.role)) continue;        // counters, prompts, answers
//     use(l.line.view());                    // CR LF included
//   }
//   // walk.end() says why the walk stopped.
//
// What the kinds look like, and the roles their lines get:
//   - Board messages, library files and entries, product news and mail: the
//     Header, the Title lines the index's fields come from (two for a board
//     message, three for a library file, five for a mail), then Text. A
//     long message comes in screens; each screen but the last ends with a
//     PageCounter, the AfterCounter line under it (a rule), the PagePrompt
//     and the user's Answer. A counter is recognised only there: the second
//     line before a service prompt, with '/' at byte 3, digits at bytes 2
//     and 6, digits or blanks at bytes 1 and 5 (page in bytes 1-2, count in
//     5-6). The last screen's counter (lastPage) and its AfterCounter are
//     followed by the End prompt. A header or a service prompt where the
//     answer should stand ends the message instead.
//   - OslList: from the header, Lead lines (the menu, the prompt, the
//     command, the category and column heading, blank lines), then the list
//     lines as Text; between pages the service prompt (PagePrompt) and the
//     user's Answer (the command and blank lines after it); a line with '.'
//     at byte 4 goes on with the list, anything else is the End.
//   - Notice: from the header (the profile prompt), Lead lines (the blank
//     lines before the first longer line), then the notice Text; the page
//     prompt "リターンキーを押して下さい" is a PagePrompt, the short lines
//     after it Answers, and the next text line joinsPrevious (the service
//     split it). "お知らせを表示しますか" or a service prompt is the End.
// Every kind ends at a header (NextHeader), at a service prompt or closing
// question (End), at a run of 0x1A inside the log (EndMark), or at the end
// of the log; the terminating line is handed out last and is not part of
// the message. Lines of any length and lines ended by LF alone are read as
// any other.
//
// The classifier's library-list state is the walk's own: on exactly for a
// LibraryEntry (the entry's next "#" line is the next entry), whatever was
// read before. Lines are handed out as views into the reader (zero-copy);
// only the few lines held back to decide whether a counter stands before a
// prompt are copied.
namespace kiro {

enum class LineRole : std::uint8_t {
  Header,        // the message's first line (for OslList and Notice: "ＯＳＬ" or the profile prompt)
  Lead,          // OslList and Notice from the header: the lines before the record's first line
  Title,         // the fixed lines under a header that the index's fields come from
  Text,          // the message's own text (for OslList the list lines, blank ones included)
  PageCounter,   // the service's counter under a screen of a long message
  AfterCounter,  // the line under a counter
  PagePrompt,    // the service prompt or page prompt between two screens
  Answer,        // the user's answer to a page prompt (and, in lists and notices, the blank lines after it)
  // The line that ends the message; it is not part of it, and it is the
  // last line a walk hands out.
  End,         // a service prompt, a notice's closing question, or the line after a list that does not go on with it
  NextHeader,  // a header: the next message starts here
  EndMark,     // a run of 0x1A bytes inside the log: no message runs past it
};

// True for the roles of the line that ends a message.
constexpr bool isTerminator(LineRole r) { return r >= LineRole::End; }
// True for the service's paging artefacts inside a message.
constexpr bool isPaging(LineRole r) {
  return r == LineRole::PageCounter || r == LineRole::AfterCounter || r == LineRole::PagePrompt ||
         r == LineRole::Answer;
}

struct MessageLine {
  LineView line;             // the line as the log holds it, CR LF included; valid until the next call of next()
  std::uint32_t offset = 0;  // its file offset
  LineRole role = LineRole::Text;
  bool joinsPrevious = false;  // Notice Text: continues the text line before the page prompt
  bool lastPage = false;       // PageCounter: the counter of the last screen

  // The line without its CR LF (or LF alone).
  std::string_view text() const;
};

// Why a walk stopped.
enum class WalkEnd : std::uint8_t {
  Walking,      // next() has not returned false yet
  Ended,        // at the terminating line (handed out last)
  EndOfLog,     // the log ended inside the message
  OutOfMemory,  // no memory for a line that crosses the reader's window
  Limit,        // a line reaches past the walk's byte limit
};

// Where a walk must stop whatever the lines say.
struct WalkBounds {
  // A line that starts here (the next record's header) ends the walk as a
  // NextHeader, whatever the classifier says of it.
  std::uint32_t stopAt = 0xFFFFFFFFu;
  // No line at or reaching past this offset is read (the bytes a scan saw):
  // the walk stops there with Limit.
  std::uint64_t limit = ~std::uint64_t{0};
  // About how many bytes the walk will read, where the caller knows (0: it
  // does not): the reader's first read asks for that many.
  std::uint32_t expectBytes = 0;
};

class MessageLines {
 public:
  enum class From : std::uint8_t {
    FirstLine,  // the record's first line (logOffset): the header, or for OslList and Notice the first list or notice
                // line
    Header,     // the header line (TitleStore::headerOffset): for OslList and Notice the Lead lines come first
  };
  // Walks `record` from its first line; positions `reader` there.
  MessageLines(LogReader& reader, const TitleRecord& record, WalkBounds bounds = {});
  // Walks a message of `kind` whose header or first line (`from`) stands
  // at `offset`; positions `reader` there.
  MessageLines(LogReader& reader, LineKind kind, std::uint32_t offset, From from, WalkBounds bounds = {});

  MessageLines(const MessageLines&) = delete;
  MessageLines& operator=(const MessageLines&) = delete;

  // The next line and its role; false once the walk has stopped (end()
  // says why). After a terminator role, the next call returns false.
  bool next(MessageLine& out);

  WalkEnd end() const { return end_; }
  LineKind kind() const { return kind_; }

 private:
  enum class Phase : std::uint8_t {
    Header,
    Title,
    Body,
    PagedAnswer,
    OslLead,
    OslLeadBlanks,
    OslList,
    OslAnswer,
    OslAfterAnswer,
    NoticeLead,
    NoticeLeadAnswer,
    NoticeBody,
  };

  // A line read and not yet handed out.
  struct Slot {
    LineView line;
    std::uint32_t offset = 0;
    bool classified = false;
    bool header = false;  // a header, or the line at Bounds::stopAt
    bool prompt = false;  // isCommandPrompt
    bool mark = false;    // a line of 0x1A bytes
    bool decided = false;
    LineRole role = LineRole::Text;
    std::string own;  // the bytes, once the line is held across a read
  };

  Slot& at(std::uint32_t k) { return slots_[(first_ + k) % slots_.size()]; }
  bool have(std::uint32_t n);
  bool readOne();
  void classify(Slot& s);
  bool endsHere(Slot& s, LineRole& role);
  void decide(Slot& s, bool& joins);
  void decideHeader(Slot& s);
  void decidePaged(Slot& s);
  bool counterBeforePrompt(Slot& s);
  void decideOsl(Slot& s);
  void decideNotice(Slot& s);

  LogReader& reader_;
  LineKind kind_;
  WalkBounds bounds_;
  Phase phase_;
  ClassifierState state_;
  std::uint32_t titleLeft_ = 0;
  bool noticeSeenLong_ = false;
  bool joinPending_ = false;
  bool lastPage_ = false;
  WalkEnd end_ = WalkEnd::Walking;
  WalkEnd readerEnd_ = WalkEnd::Walking;
  bool terminated_ = false;
  std::array<Slot, 3> slots_;
  std::uint32_t first_ = 0;
  std::uint32_t count_ = 0;
};

}  // namespace kiro
