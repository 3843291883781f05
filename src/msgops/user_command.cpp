/*
 * Takes one command entry from text to child process. The text and its macros are checked first,
 * so an entry refused there touches no file. The work files it needs are then filled, their paths
 * go into the expanded line, and a ChildSession runs it. The WorkFiles object is declared before
 * the session and so outlives it, which keeps the files in place while the child runs.
 */
#include "msgops/user_command.h"

#include <unistd.h>

#include <vector>

#include "msgops/command_macros.h"
#include "platform/dos/file_io.h"
#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

// The work files one command made; removed when it goes, whatever happened.
class WorkFiles {
 public:
  ~WorkFiles() {
    for (const std::string& p : made_) deleteFile(p);
  }
  // Makes workDir/name afresh and fills it through `fill`.
  template <class Fill>
  Result<std::string> make(const char* name, Fill fill) {
    if (workDir().empty()) return failWith(ErrorCode::NotFound);
    std::string path = workFilePath(name);
    deleteFile(path);  // one a command before could not remove; the directory is ours alone
    auto fd = createFile(path, CreateMode::Exclusive, 0600, OpenOptions{.noFollow = true});
    if (!fd) return Fail{fd.error()};
    // Noted before the fill, so a file whose fill or close fails is still deleted by the
    // destructor.
    made_.push_back(path);
    UniqueFd owned(*fd);
    KIRO_TRY(fill(owned.get()));
    // Released first so that UniqueFd does not close it again; closing by hand lets an error
    // reported only at close fail the command.
    int raw = owned.release();
    if (::close(raw) != 0) return failFromErrno(true);
    return path;
  }

 private:
  std::vector<std::string> made_;
};

}  // namespace

CommandRun runUserCommand(std::string_view entry, const UserCommandContext& context) {
  std::string_view text = fieldText(entry);
  if (text.find_first_not_of(" \t") == std::string_view::npos) return CommandRun::Dropped;
  auto use = macrosUsed(text);
  if (!use) return CommandRun::Dropped;
  if ((use->message || use->marked) && !context.messages) return CommandRun::Dropped;

  WorkFiles files;
  std::string messageFile, markedFile;
  if (use->message) {
    auto p = files.make(userCommandWorkFile, [&](int fd) { return context.messages->writeContextMessage(fd); });
    if (!p) return CommandRun::Dropped;
    messageFile = *p;
  }
  if (use->marked) {
    // With both files wanted the names must differ, since make deletes whatever already has the
    // name.
    const char* name = use->message ? userCommandSecondWorkFile : userCommandWorkFile;
    auto p = files.make(name, [&](int fd) { return context.messages->writeMarkedMessages(fd); });
    if (!p) return CommandRun::Dropped;
    markedFile = *p;
  }

  MacroValues values;
  values.logPath = context.logPath;
  values.lineNumber = context.lineNumber;
  values.tempDir = tempDir();
  values.messageFile = messageFile;
  values.markedFile = markedFile;
  auto line = expandCommandMacros(text, values);
  if (!line) return CommandRun::Dropped;

  ChildSession session;
  Result<int> r = session.run(*line);
  session.waitForAnyKey();
  // Only a failed start matters here: a command that exits with 1 still counts as Ran.
  return r ? CommandRun::Ran : CommandRun::NotStarted;
}

}  // namespace kiro
