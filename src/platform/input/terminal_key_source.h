#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "platform/input/key_source.h"

namespace kiro {

// Keys from the terminal: reads the bytes of a file descriptor (standard
// input) without blocking and runs them through decodeKey, timing the ESC
// timeout itself. When the terminal is gone (end of input, EIO) it raises
// SIGHUP, whose handler gives the terminal back and ends the program.
class TerminalKeySource : public KeySource {
 public:
  explicit TerminalKeySource(int fd = 0);

  std::optional<KeyEvent> peek(int timeoutMs) override;
  void pop() override;
  void flush() override;
  std::uint8_t heldModifiers() override { return 0; }

 private:
  using Clock = std::chrono::steady_clock;
  // Reads what is waiting (up to timeoutMs for the first byte); false when
  // nothing came.
  bool fill(int timeoutMs);
  // Decodes every complete key in bytes_ into keys_.
  void decodeAll(bool allowTimeout);

  int fd_;
  std::string bytes_;                // undecoded input
  Clock::time_point firstByteAt_{};  // when the first of bytes_ arrived
  Clock::time_point lastReadAt_{};
  std::deque<KeyEvent> keys_;
  bool hungUp_ = false;
};

}  // namespace kiro
