#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kiro {

class TitleStore;
class LogReader;

// What the title list hands back to the session when it ends.
enum class Continuation : std::uint8_t {
  Quit,    // end the program
  Switch,  // open nextLogPath next
};

inline constexpr std::uint8_t RewriteAnswerRewrite = 0;  // rewrite the log without deleted/cut messages
inline constexpr std::uint8_t RewriteAnswerLeave = 1;    // leave the log as it is

struct BrowserOutcome {
  std::uint8_t rewriteAnswer =
      RewriteAnswerLeave;  // 0 only when cutCount or deletedCount was not 0 and the user said yes
  Continuation continuation = Continuation::Quit;
  std::string nextLogPath;  // the chosen log when continuation is Switch
};

// How a rewrite the user asked for ended.
enum class RewriteEnd : std::uint8_t {
  Rewritten,     // the log was replaced by the copy without the messages
  BackToList,    // not rewritten: the user goes back to the list, every flag kept
  NotRewritten,  // not rewritten: the user leaves the log as it is
};

// The session's part of the rewrite question, which the list asks when
// messages were deleted or cut.
class RewriteHook {
 public:
  virtual ~RewriteHook() = default;
  // Before the question: when the log cannot be rewritten at all (the user
  // may not write it), says so and returns the user's choice (BackToList
  // or NotRewritten); nothing when the question is to be asked.
  virtual std::optional<RewriteEnd> refuseBeforeQuestion() = 0;
  // After Yes: the rewrite, with its notices and the user's choices when it
  // cannot replace the log.
  virtual RewriteEnd rewrite() = 0;
};

// Resume placement, decided by the session for the first log only. When
// `apply` is set (resume was on and no file was given on the command line),
// the session has looked the log up: `stampsMatch` tells whether its time
// and date equal resumeLogTime and resumeLogDate. The list then opens on
// currentTitle when the stamps match and it is a valid index, and sets
// currentTitle to 0 otherwise.
struct ResumePlacement {
  bool apply = false;
  bool stampsMatch = false;
};

// What the session has ready when the list starts: the scanned store, the
// reader open on the log, the log's full path (the Filer starts in its
// directory), the header caption "[ name ]", the record count in decimal
// and the rewrite. Without a hook, the answer to the rewrite question goes
// back in the outcome and nothing more is done.
struct BrowserInput {
  TitleStore& store;
  LogReader& reader;
  std::string logPath;
  std::string logCaption;
  std::string recordCountText;
  ResumePlacement resume;
  RewriteHook* rewrite = nullptr;
};

// The main screen while a log is open: resets the list state and the mark
// counters, clears the resume option, shows the titles and runs every key
// until the user quits or picks another log. Asks the rewrite question only
// when cutCount or deletedCount is not 0; with a hook, a yes runs the
// rewrite there, and a rewrite that ends BackToList (or ESC at the
// question) goes on with the list. Cannot fail.
BrowserOutcome runTitleBrowser(const BrowserInput& in);

}  // namespace kiro
