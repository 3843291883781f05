#include "platform/input/terminal_key_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/input/key_decoder.h"
#include "platform/screen/terminal.h"

namespace kiro {

TerminalKeySource::TerminalKeySource(int fd) : fd_(fd) {}

bool TerminalKeySource::fill(int timeoutMs) {
  if (hungUp_) {
    // The terminal is gone and SIGHUP did not end the program: wait quietly
    // instead of spinning.
    if (timeoutMs != 0) ::poll(nullptr, 0, timeoutMs < 0 ? 200 : timeoutMs);
    return false;
  }
  // Keys typed ahead that the start-up probe read with its answer come first.
  if (std::string ahead = fd_ == STDIN_FILENO ? takeTerminalReadAhead() : std::string(); !ahead.empty()) {
    lastReadAt_ = Clock::now();
    if (bytes_.empty()) firstByteAt_ = lastReadAt_;
    bytes_ += ahead;
    return true;
  }
  pollfd p{fd_, POLLIN, 0};
  int r = ::poll(&p, 1, timeoutMs);
  if (r <= 0) return false;  // timeout, or EINTR (a resize): the caller looks again
  char buf[4096];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  if (n <= 0) {
    hungUp_ = true;
    std::raise(SIGHUP);
    return false;
  }
  lastReadAt_ = Clock::now();
  if (bytes_.empty()) firstByteAt_ = lastReadAt_;
  bytes_.append(buf, static_cast<std::size_t>(n));
  return true;
}

void TerminalKeySource::decodeAll(bool allowTimeout) {
  bool consumed = false;
  while (!bytes_.empty()) {
    int elapsed = 0;
    if (allowTimeout)
      elapsed = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - firstByteAt_).count());
    DecodedKey d = decodeKey(bytes_, elapsed);
    if (d.status == DecodeStatus::NeedMore) break;
    if (d.status == DecodeStatus::Key) keys_.push_back(d.key);
    bytes_.erase(0, d.used);
    consumed = true;
  }
  // What is left came with the latest read at the earliest.
  if (consumed && !bytes_.empty()) firstByteAt_ = lastReadAt_;
}

std::optional<KeyEvent> TerminalKeySource::peek(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    decodeAll(true);
    if (!keys_.empty()) return keys_.front();
    int wait = timeoutMs < 0 ? -1 : 0;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int>(std::max<long long>(left, 0));
    }
    if (!bytes_.empty()) {
      // Part of a sequence: wait at most until its ESC timeout runs out.
      auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - firstByteAt_).count();
      int escLeft = static_cast<int>(std::max<long long>(EscTimeoutMs - since, 0)) + 1;
      wait = wait < 0 ? escLeft : std::min(wait, escLeft);
    }
    bool got = fill(wait);
    if (!got && bytes_.empty() && timeoutMs >= 0 && Clock::now() >= deadline) return std::nullopt;
    if (!got && !bytes_.empty() && timeoutMs >= 0 && Clock::now() >= deadline) {
      decodeAll(true);
      if (!keys_.empty()) return keys_.front();
      return std::nullopt;
    }
  }
}

void TerminalKeySource::pop() {
  if (!keys_.empty()) keys_.pop_front();
}

void TerminalKeySource::flush() {
  while (fill(0)) {
  }
  decodeAll(true);
  // Keys typed ahead go; bytes of a sequence or character still arriving
  // stay, to be decoded whole.
  keys_.clear();
}

}  // namespace kiro
