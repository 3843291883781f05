#include "session/session_sequence.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "base/sjis_text.h"
#include "browser/title_browser.h"
#include "config/id_book.h"
#include "config/log_session.h"
#include "config/setting_paths.h"
#include "config/settings.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "platform/dos/directory_listing.h"
#include "platform/dos/file_io.h"
#include "platform/dos/file_status.h"
#include "platform/dos/kept_files.h"
#include "platform/dos/path_expand.h"
#include "platform/dos/path_names.h"
#include "platform/dos/system_paths.h"
#include "platform/input/keyboard.h"
#include "platform/screen/display.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/clock.h"
#include "selector/file_selector.h"
#include "session/command_line.h"
#include "session/fatal_end.h"
#include "session/log_rewrite.h"
#include "session/opening_screen.h"
#include "session/session_texts.h"
#include "session/startup.h"
#include "session/stderr_text.h"
#include "ui/message_box.h"
#include "ui/text_fit.h"

namespace kiro {
namespace {

class ScreenScanProgress : public ScanProgress {
 public:
  void showScanNotice(std::string_view logPath) override {
    TextScreen& ts = textScreen();
    const Settings& s = settings();
    ts.putText(scanNoticeRow, scanNoticeColumn, static_cast<std::uint8_t>(s.accentAttr | AttrBlink), scanNoticeText);
    std::string shown = hostTextForScreen(logPath);
    shown.resize(fitText(shown, 80));
    ts.putText(scanPathRow, scanPathColumn(shown.size()), s.textAttr, shown);
    presentScreen();
  }
};

// The notice of a log the program cannot list, on a cleared screen, until
// a key; `below` (the log's path, say) on the row under the text, centred.
void showLogNotice(std::string_view text, std::string_view below = {}) {
  TextScreen& ts = textScreen();
  const Settings& s = settings();
  ts.clearScreen();
  ts.putText(8, 20, s.accentAttr, text);
  if (!below.empty()) {
    std::string shown = shortenToCells(below, 78);
    ts.putText(9, (80 - textCells(shown)) / 2, s.textAttr, shown);
  }
  ts.putText(10, 27, s.textAttr, session_texts::pressAnyKey);
  beepUnlessOff();
  readAnswerKey();  // keys typed before the notice came do not dismiss it
  ts.clearScreen();
}

std::string currentDirPattern() {
  auto cwd = currentDir();
  return (cwd ? *cwd : std::string("/")) + "*";
}

// Whether `dir` (a directory part, "" for the current one) names a
// directory that is there.
bool isDirectory(const std::string& dir) {
  FindBuffer found;
  return findEntry(dir.empty() ? std::string(".") : dir, found) && (found.attribute & AttrDirectory);
}

// Set when the user left a log whose deleted or cut messages are still in
// it because the rewrite was refused or failed: the exit code says so.
bool logLeftUnrewritten = false;

int normalEnd() {
  closeSettings();
  closeIdBook();
  shutdown();
  return logLeftUnrewritten ? exitLogNotRewritten : 0;
}

// The rewrite as the title list runs it when the user leaves a log with
// deleted or cut messages.
class SessionRewrite final : public RewriteHook {
 public:
  SessionRewrite(const Result<ScannedLog>& scanned, const std::string& logPath, int logFd, LogReader& reader,
                 TitleStore& store)
      : scanned_(scanned), logPath_(logPath), logFd_(logFd), reader_(reader), store_(store) {}

  std::optional<RewriteEnd> refuseBeforeQuestion() override {
    RewriteUi& ui = screenRewriteUi();
    RewriteFailure readOnly{RewriteNotice::ReadOnly, Error{ErrorCode::AccessDenied, EACCES}, logPath_, 0, {}};
    for (;;) {
      // The file behind any link is the one the rewrite would replace.
      Result<std::string> target = resolvePath(logPath_);
      if (mayWriteFile(target ? *target : logPath_)) return std::nullopt;
      ui.failureBeep();
      switch (ui.afterFailure(readOnly)) {
        case RewriteChoice::Retry: continue;
        case RewriteChoice::BackToList: return RewriteEnd::BackToList;
        case RewriteChoice::LeaveUnchanged: return leftAsItWas();
      }
    }
  }

  RewriteEnd rewrite() override {
    // Without the scanned size, identity and hash the rewrite cannot tell
    // a changed log: it is not run, and the user is told so.
    if (!scanned_) {
      RewriteUi& ui = screenRewriteUi();
      RewriteFailure failed{RewriteNotice::Failed, scanned_.error(), logPath_, 0, {}};
      for (;;) {
        ui.failureBeep();
        RewriteChoice c = ui.afterFailure(failed);
        if (c == RewriteChoice::BackToList) return RewriteEnd::BackToList;
        if (c == RewriteChoice::LeaveUnchanged) return leftAsItWas();
      }
    }
    RewriteResult r = rewriteLog(*scanned_, logFd_, reader_, store_);
    if (r.end == RewriteEnd::NotRewritten) return leftAsItWas();
    return r.end;
  }

 private:
  RewriteEnd leftAsItWas() {
    logLeftUnrewritten = true;
    return RewriteEnd::NotRewritten;
  }

  const Result<ScannedLog>& scanned_;
  const std::string& logPath_;
  int logFd_;
  LogReader& reader_;
  TitleStore& store_;
};

enum class Step { Choose, Select, Open };

class SessionLoop {
 public:
  [[noreturn]] void run();

 private:
  Step choose();
  Step select();
  Step open();
  void closeLog();

  LogSession& log_ = logSession();
  bool firstLog_ = true;
};

// Which log comes first: the one named on the command line, the resume log,
// or the file selector at readDir, KIRO or the current directory.
Step SessionLoop::choose() {
  if (optionOn(option::fileGiven)) {
    std::string path = log_.logPath;
    if (!expandPath(path)) {
      log_.selectorStart = currentDirPattern();
      return Step::Select;
    }
    log_.logPath = path;
    // expandPath turns a directory (and a name with no extension that is
    // not there) into a pattern. An existing directory is where the
    // selector starts; a name that is not there opens nothing, and the
    // selector starts on the current directory as for any log that cannot
    // be opened.
    if (path.back() == '*' || fileNameOf(path).find_first_of("*?") != std::string::npos) {
      log_.selectorStart = isDirectory(directoryOf(path)) ? path : currentDirPattern();
      return Step::Select;
    }
    return Step::Open;
  }
  if (optionOn(option::resume)) {
    // An empty or stale record fails at the open, which brings the
    // selector up on the current directory.
    log_.logPath = settings().config.resumeLogPath;
    return Step::Open;
  }
  // readDir, else KIRO, else the current directory; a directory that is
  // not there (a setting from another machine) or has no host form is
  // passed over.
  log_.selectorStart = currentDirPattern();
  const ConfigRecord& c = settings().config;
  Result<std::string> readDir = hostDirOfSetting(std::string_view(c.readDir, sizeof c.readDir));
  for (std::string start : {readDir ? *readDir : std::string(), envLogDir()}) {
    if (start.empty() || !expandPath(start)) continue;
    if (isDirectory(directoryOf(start))) {
      log_.selectorStart = start;
      break;
    }
  }
  return Step::Select;
}

// The file selector: the log chosen there is opened next; ESC ends the
// program normally, running out of memory fatally.
Step SessionLoop::select() {
  const Settings& s = settings();
  std::string start = log_.selectorStart;
  if (start.empty()) start = currentDirPattern();
  auto chosen = runFileSelector(start, log_.lastFileName, s.session.selectorSortByName != 0, s.textAttr, s.accentAttr);
  if (!chosen) {
    if (selectorFailure(chosen.error()) == SelectorFailure::Escaped) {
      std::exit(normalEnd());
    }
    fatalEnd(memoryFatalMessage());  // it closes KIRO.CFG and KIRO.ID
  }
  log_.logPath = *chosen;
  return Step::Open;
}

void SessionLoop::closeLog() {
  logReader().closeReadBuffer();
  closeFile(log_.logHandle);
}

// One log from opening to closing: the read window, the scan, the title list,
// the rewrite when asked for, the resume record; then the next log, the
// selector when this one cannot be read, or the end.
Step SessionLoop::open() {
  Settings& s = settings();
  // The log is only read: the rewrite replaces it by a new file. A
  // directory, a device or a FIFO is not a log. A log that cannot be opened
  // gets a notice with the reason (an empty resume record, which names
  // none, gets none), and the selector opens on the current directory.
  auto fd = log_.logPath.empty() ? Result<int>(failWith(ErrorCode::NotFound))
                                 : openFile(log_.logPath, OpenMode::Read, OpenOptions{.regularOnly = true});
  if (!fd) {
    if (!log_.logPath.empty()) showLogNotice(logOpenNotice(log_.logPath, fd.error()), hostTextForScreen(log_.logPath));
    log_.selectorStart = currentDirPattern();
    return Step::Select;
  }
  log_.logHandle = *fd;
  LogReader& reader = logReader();
  // The scan's reader shows the hasher every chunk it reads, from the
  // first one on.
  ScanHasher hasher;
  reader.observeFills(&hasher);
  Status opened = reader.openReadBuffer(log_.logHandle);
  if (!opened) reader.observeFills(nullptr);
  if (Status r = opened; !r) {
    if (r.error().code == ErrorCode::OutOfMemory) {
      closeFile(log_.logHandle);
      fatalEnd(memoryFatalMessage());
    }
    closeFile(log_.logHandle);
    if (r.error().code == ErrorCode::TooLarge) {
      showLogNotice(session_texts::tooLarge);
      log_.selectorStart = directoryOf(log_.logPath) + "*";
    } else {
      log_.selectorStart = currentDirPattern();
    }
    return Step::Select;
  }

  log_.logDir = directoryOf(log_.logPath);
  if (!log_.logDir.empty()) {
    std::string dir = log_.logDir;
    removeTrailingSlash(dir);
    (void)changeDir(dir);
  }
  log_.lastFileName = fileNameOf(log_.logPath);
  log_.logCaption = "[ " + hostTextForScreen(log_.lastFileName) + " ]";

  ScreenScanProgress progress;
  TitleStore& store = titleStore();
  const bool found = static_cast<bool>(scanLog(reader, store, &progress, hostTextForScreen(log_.logPath)));
  reader.observeFills(nullptr);
  if (!found) {
    reader.closeReadBuffer();
    showLogNotice(session_texts::noMessages);
    closeFile(log_.logHandle);
    log_.selectorStart = log_.logDir + "*";
    return Step::Select;
  }
  log_.recordCountText = formatDecimal(store.recordCount());
  auto scanned = recordScannedLog(log_.logPath, log_.logHandle, reader, hasher);
  startClock(2, 62, s.textAttr);

  SessionRewrite rewrite(scanned, log_.logPath, log_.logHandle, reader, store);
  BrowserInput in{store, reader, log_.logPath, log_.logCaption, log_.recordCountText, {}, &rewrite};
  // Resume places the list only for the first log, and only when that log
  // is the one the resume record names. Any other log (chosen in the
  // selector because the resume log could not be opened) counts as a
  // changed one: the remembered title is dropped, so that it is not saved
  // again as a position in this log.
  if (firstLog_ && optionOn(option::resume) && !optionOn(option::fileGiven)) {
    in.resume.apply = true;
    FindBuffer found;
    in.resume.stampsMatch = log_.logPath == s.config.resumeLogPath && findEntry(log_.logPath, found) &&
                            found.time == s.config.resumeLogTime && found.date == s.config.resumeLogDate;
  }
  firstLog_ = false;
  BrowserOutcome outcome = runTitleBrowser(in);

  // The list ran the rewrite (KIRO.TMP renamed over the log) when the user
  // asked for it, or the log stays as it was; either way the sequence goes
  // on.
  stopClock();
  textScreen().clearScreen();
  drawOpeningScreen();

  store.freeStore();
  closeLog();
  if (Status saved = finishLogSession(log_.logPath); !saved)
    showMessageBox(widgetStyle(), settingsSaveNotice(saved.error()));

  if (outcome.continuation == Continuation::Quit) std::exit(normalEnd());
  log_.nextLogPath = outcome.nextLogPath;
  log_.logPath = log_.nextLogPath;
  return Step::Open;
}

void SessionLoop::run() {
  Step step = choose();
  for (;;) {
    switch (step) {
      case Step::Choose: step = choose(); break;
      case Step::Select: step = select(); break;
      case Step::Open: step = open(); break;
    }
  }
}

}  // namespace

std::string_view logOpenNotice(const std::string& path, const Error& e) {
  if (e.code == ErrorCode::NotFound) return session_texts::logNotFound;
  // A directory, a FIFO or a device fails as a refusal too: what stands at
  // the path tells them from a file the user may not read.
  FindBuffer found;
  if (findEntry(path, found) && (found.attribute & AttrArchive) == 0) return session_texts::logNotRegular;
  if (e.code == ErrorCode::AccessDenied) return session_texts::logNoPermission;
  return session_texts::logCannotOpen;
}

void runSessionBody() {
  // fatalEnd closes KIRO.CFG and KIRO.ID, whichever are open.
  if (!loadSettings()) fatalEnd(diskFatalMessage(), settingsProblem());
  if (!openIdBook()) fatalEnd(diskFatalMessage(), idBookProblem());
  drawOpeningScreen();
  SessionLoop loop;
  loop.run();
}

int runSession(int argc, char** argv) {
  // The command line is read first, so that -h and --version answer
  // without a terminal; nothing has been taken over yet at a usage error.
  switch (parseCommandLine(argc, argv)) {
    case CommandLineAction::Usage:
      writeBannerToStderr();
      writeStderrText(usageText());
      return 1;
    case CommandLineAction::Version: {
      std::string_view v = versionText();
      ssize_t n = ::write(1, v.data(), v.size());
      return n == static_cast<ssize_t>(v.size()) ? 0 : 1;
    }
    case CommandLineAction::Run: break;
  }
  // NO_COLOR asks for what option n gives.
  if (noColorRequested()) settings().session.optionFlags |= option::monochrome;
  if (!startUp()) return 1;
  runSessionBody();
}

}  // namespace kiro
