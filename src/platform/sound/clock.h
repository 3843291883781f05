#pragma once

#include <cstdint>
#include <functional>

// The on-screen clock: 17 cells "YY/MM/DD HH:MM:SS" of local time, written
// into the text VRAM from the key-wait loop while it runs.
namespace kiro {

struct ClockTime {
  int year = 0;  // full year, e.g. 1999
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The time source; an empty function puts back the host's local time.
void setClockSource(std::function<ClockTime()> source);

// Starts the clock at (row, column) with attr and draws it at once.
void startClock(int row, int column, std::uint8_t attr);
// Stops it; its cells are not touched again until the next start.
void stopClock();
bool clockRunning();
// Redraws the clock cells when it runs (called by the key wait).
void tickClock();
// How long the key wait may block before the next tickClock, in
// milliseconds; -1 when the clock is stopped.
int clockTimeoutMs();

}  // namespace kiro
