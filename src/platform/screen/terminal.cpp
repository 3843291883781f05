#include "platform/screen/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kiro {
namespace {

// Everything the signal path touches is plain static data: the handlers
// only call write, tcsetattr, sigaction and raise.
struct TerminalState {
  volatile sig_atomic_t open = 0;
  volatile sig_atomic_t suspended = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  termios saved{};
  termios raw{};
  char enter[256] = {};
  std::size_t enterLen = 0;
  char leave[256] = {};
  std::size_t leaveLen = 0;
  char failure[160] = {};
  bool handlersInstalled = false;
  bool atexitDone = false;
};

TerminalState state;

constexpr char standardEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
constexpr char standardLeave[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

constexpr int fatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
                                SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Signals that end the program by default without being its business: a
// printer pipe whose command went away (SIGPIPE), a file-size or CPU limit,
// a stray timer or user signal. The terminal is given back before they end
// it; one the parent set to be ignored stays ignored.
constexpr int otherEndingSignals[] = {SIGPIPE, SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
constexpr int signalSlots = 65;
// What each signal did before the program's handler (a sanitizer's report,
// a core dump): it gets the signal once the terminal is given back.
struct sigaction previousActions[signalSlots];

// Its own loop, not the file services': signal handlers call it, so it must stay async-signal-safe.
void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void setModes(const char* extraEnable, std::size_t enableLen, const char* extraDisable, std::size_t disableLen) {
  std::size_t n = 0;
  std::memcpy(state.enter, standardEnter, sizeof standardEnter - 1);
  n = sizeof standardEnter - 1;
  std::size_t room = sizeof state.enter - n;
  if (enableLen > room) enableLen = room;
  std::memcpy(state.enter + n, extraEnable, enableLen);
  state.enterLen = n + enableLen;
  room = sizeof state.leave - (sizeof standardLeave - 1);
  if (disableLen > room) disableLen = room;
  std::memcpy(state.leave, extraDisable, disableLen);
  std::memcpy(state.leave + disableLen, standardLeave, sizeof standardLeave - 1);
  state.leaveLen = disableLen + sizeof standardLeave - 1;
}

// Gives the terminal back without changing `open` (the stop signal path).
void releaseTerminal() {
  writeAll(STDOUT_FILENO, state.leave, state.leaveLen);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &state.saved);
}

void takeTerminal() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &state.raw);
  writeAll(STDOUT_FILENO, state.enter, state.enterLen);
}

void (*volatile signalCleanup)() = nullptr;

void onFatalSignal(int sig, siginfo_t* info, void*) {
  // While a child program has the terminal, its CTRL+C and CTRL+\ are its
  // own business.
  if (state.suspended && (sig == SIGINT || sig == SIGQUIT)) return;
  int saved = errno;
  closeTerminal();
  if (signalCleanup) signalCleanup();
  struct sigaction next{};
  if (sig > 0 && sig < signalSlots) next = previousActions[sig];
  if (!(next.sa_flags & SA_SIGINFO) && next.sa_handler == SIG_IGN) next.sa_handler = SIG_DFL;
  sigaction(sig, &next, nullptr);
  errno = saved;
  // A fault happens again when the handler returns, now reaching the
  // previous handler with its real details; a sent signal is sent again.
  bool fault = (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) && info && info->si_code > 0;
  if (!fault) raise(sig);
}

void onResize(int) { state.resized = 1; }

void onStop(int) {
  int saved = errno;
  if (state.open && !state.suspended) releaseTerminal();
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  raise(SIGTSTP);
  errno = saved;
}

void installStopHandler();

void onContinue(int) {
  int saved = errno;
  installStopHandler();
  if (state.open && !state.suspended) {
    takeTerminal();
    state.continued = 1;
  }
  errno = saved;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void installStopHandler() { install(SIGTSTP, onStop, SA_RESTART); }

// A stack overflow raises SIGSEGV with no stack left to run a handler on:
// the handlers run on a stack of their own, so that the terminal is given
// back then too. One already set up (a sanitizer's) is kept.
alignas(16) char handlerStack[64 * 1024];

void installHandlerStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  stack_t ours{};
  ours.ss_sp = handlerStack;
  ours.ss_size = sizeof handlerStack;
  sigaltstack(&ours, nullptr);
}

void installHandlers() {
  if (state.handlersInstalled) return;
  state.handlersInstalled = true;
  installHandlerStack();
  for (int sig : fatalSignals) {
    struct sigaction sa{};
    sa.sa_sigaction = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigaction(sig, &sa, &previousActions[sig]);
  }
  for (int sig : otherEndingSignals) {
    struct sigaction sa{};
    sa.sa_sigaction = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    struct sigaction before{};
    if (sigaction(sig, nullptr, &before) != 0) continue;
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, &previousActions[sig]);
  }
  // No SA_RESTART: a key wait blocked in poll returns and presents the
  // redrawn screen at once.
  install(SIGWINCH, onResize, 0);
  install(SIGCONT, onContinue, 0);
  installStopHandler();
}

bool terminalSize(int& rows, int& columns) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  columns = ws.ws_col;
  return true;
}

AmbiguousWidth probedWidth = AmbiguousWidth::Narrow;
std::string probeReadAhead;

// The probe's glyph goes to row 2: a report of row 1 could be mistaken for
// a function key with modifiers (CSI 1 ; m R), one of row 2 cannot.
constexpr char probeQuery[] = "\x1b[2;1H\x1b[8m\u2500\x1b[0m\x1b[6n";
constexpr char probeErase[] = "\x1b[2;1H\x1b[2K\x1b[H";
constexpr std::string_view answerStart = "\x1b[2;";

struct ProbeAnswer {
  std::size_t at = std::string_view::npos;
  std::size_t length = 0;
  int column = 0;
};

// The report ESC [ 2 ; column R in what the terminal sent.
ProbeAnswer findProbeAnswer(std::string_view bytes) {
  for (std::size_t i = bytes.find(answerStart); i != std::string_view::npos; i = bytes.find(answerStart, i + 1)) {
    std::size_t j = i + answerStart.size();
    int column = 0;
    for (; j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9'; ++j) {
      if (column < 10000) column = column * 10 + (bytes[j] - '0');
    }
    if (j < bytes.size() && j > i + answerStart.size() && bytes[j] == 'R') return {i, j + 1 - i, column};
  }
  return {};
}

TerminalDisplay* terminalDisplay() {
  static TerminalDisplay display(STDOUT_FILENO, colourModeFromEnvironment());
  return &display;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd, ColourMode mode) : fd_(fd), renderer_(mode) {}

void TerminalDisplay::present(const TextScreen& screen, const GraphicsPlane& plane) {
  if (!state.open || state.suspended) return;
  if (state.resized) {
    state.resized = 0;
    int rows = 0, columns = 0;
    if (terminalSize(rows, columns)) renderer_.setTerminalSize(rows, columns);
    renderer_.invalidate();
  }
  if (state.continued) {
    state.continued = 0;
    renderer_.invalidate();
  }
  buffer_.clear();
  renderer_.render(screen, plane, buffer_);
  writeAll(fd_, buffer_.data(), buffer_.size());
}

void TerminalDisplay::beep() {
  if (state.open && !state.suspended) writeAll(fd_, "\a", 1);
}

void setExtraTerminalModes(std::string_view enable, std::string_view disable) {
  setModes(enable.data(), enable.size(), disable.data(), disable.size());
}

Status openTerminal() {
  if (state.open) return ok();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::snprintf(state.failure, sizeof state.failure, "standard input and output must be a terminal");
    return failWith(ErrorCode::NotReady);
  }
  int rows = 0, columns = 0;
  if (!terminalSize(rows, columns)) {
    std::snprintf(state.failure, sizeof state.failure, "the size of the terminal cannot be read");
    return failWith(ErrorCode::NotReady);
  }
  if (rows < 20 || columns < 80) {
    std::snprintf(state.failure, sizeof state.failure,
                  "the terminal must be at least 80 columns by 20 rows (it is %d by %d)", columns, rows);
    return failWith(ErrorCode::BadInput);
  }
  if (tcgetattr(STDIN_FILENO, &state.saved) != 0) {
    std::snprintf(state.failure, sizeof state.failure, "the terminal modes cannot be read");
    return failFromErrno();
  }
  if (state.enterLen == 0) setModes("", 0, "", 0);
  state.raw = state.saved;
  // CTRL+C, CTRL+S and CTRL+Q are keys of the program (ROLL UP, LEFT), not
  // signals or flow control.
  state.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  state.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  state.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  state.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  state.raw.c_cflag |= CS8;
  state.raw.c_cc[VMIN] = 1;
  state.raw.c_cc[VTIME] = 0;
  setScreenRows(rows < maxScreenRows ? rows : maxScreenRows);
  installHandlers();
  if (!state.atexitDone) {
    state.atexitDone = true;
    std::atexit(closeTerminal);
  }
  takeTerminal();
  state.suspended = 0;
  state.resized = 0;
  state.open = 1;
  if (std::optional<AmbiguousWidth> chosen = ambiguousWidthFromEnvironment()) {
    probedWidth = *chosen;
  } else {
    AmbiguousProbe probe = probeAmbiguousWidth(STDIN_FILENO, STDOUT_FILENO, ambiguousProbeTimeoutMs);
    probedWidth = probe.width;
    probeReadAhead += probe.readAhead;
  }
  TerminalDisplay* d = terminalDisplay();
  d->renderer().setTerminalSize(rows, columns);
  d->renderer().setAmbiguousWidth(probedWidth);
  d->invalidate();
  setDisplay(d);
  return ok();
}

const char* terminalFailureText() { return state.failure; }

std::optional<AmbiguousWidth> ambiguousWidthFromEnvironment() {
  const char* v = std::getenv("KIRO_AMBIGUOUS");
  if (!v) return std::nullopt;
  if (strcasecmp(v, "narrow") == 0) return AmbiguousWidth::Narrow;
  if (strcasecmp(v, "wide") == 0) return AmbiguousWidth::Wide;
  return std::nullopt;
}

AmbiguousProbe probeAmbiguousWidth(int in, int out, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  AmbiguousProbe probe;
  writeAll(out, probeQuery, sizeof probeQuery - 1);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string got;
  for (;;) {
    ProbeAnswer a = findProbeAnswer(got);
    if (a.at != std::string_view::npos) {
      probe.answered = true;
      // Written at column 1, the glyph leaves the cursor in column 2 when
      // it takes one cell and in column 3 when it takes two.
      probe.width = a.column == 3 ? AmbiguousWidth::Wide : AmbiguousWidth::Narrow;
      got.erase(a.at, a.length);
      break;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{in, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) continue;
    char buf[256];
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  probe.readAhead = std::move(got);
  writeAll(out, probeErase, sizeof probeErase - 1);
  return probe;
}

AmbiguousWidth terminalAmbiguousWidth() { return probedWidth; }

std::string takeTerminalReadAhead() {
  std::string ahead;
  ahead.swap(probeReadAhead);
  return ahead;
}

void setSignalCleanup(void (*cleanup)()) { signalCleanup = cleanup; }

void closeTerminal() {
  if (!state.open) return;
  state.open = 0;
  if (!state.suspended) releaseTerminal();
  state.suspended = 0;
}

void suspendTerminal() {
  if (!state.open || state.suspended) return;
  releaseTerminal();
  state.suspended = 1;
}

void resumeTerminal() {
  if (!state.open || !state.suspended) return;
  takeTerminal();
  state.suspended = 0;
  // The child may have resized the terminal; redraw everything in any case.
  state.resized = 1;
}

bool terminalOpen() { return state.open != 0; }

}  // namespace kiro
