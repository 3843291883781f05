/*
 * Formats the time as 17 characters and writes them into the text screen's cells. The functions
 * share clockState: starting fills it and draws, ticking redraws from it while it runs, and the
 * timeout tells the waiting loop how long to sleep in between. Stopping clears only the running
 * flag.
 */
#include "platform/sound/clock.h"

#include <time.h>

#include <cstdio>
#include <utility>

#include "platform/screen/text_screen.h"

namespace kiro {
namespace {

struct ClockState {
  bool running = false;
  int row = 0;
  int column = 0;
  std::uint8_t attr = 0;
  std::function<ClockTime()> source;
};

ClockState clockState;

ClockTime localNow() {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

ClockTime now() { return clockState.source ? clockState.source() : localNow(); }

// The 17 cells: the attribute first, then the characters, as the PC-98
// handler wrote them; the year has two digits.
void drawClock() {
  ClockTime t = now();
  // Adding 100 before the second modulo brings negative values into 0..99 too: 1999 gives 99 and
  // -1 gives 99. Every field is thus two digits, and the text is always the 17 characters the loop
  // copies.
  auto two = [](int v) { return ((v % 100) + 100) % 100; };
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", two(t.year), two(t.month), two(t.day),
                two(t.hour), two(t.minute), two(t.second));
  TextScreen& screen = textScreen();
  screen.setAttributes(clockState.row, clockState.column, 17, clockState.attr);
  std::uint16_t offset = TextScreen::cellOffset(clockState.row, clockState.column);
  for (int i = 0; i < 17; ++i) {
    screen.characterWord(static_cast<std::uint16_t>(offset + i * 2)) = static_cast<std::uint8_t>(text[i]);
  }
}

}  // namespace

void setClockSource(std::function<ClockTime()> source) { clockState.source = std::move(source); }

void startClock(int row, int column, std::uint8_t attr) {
  clockState.row = row;
  clockState.column = column;
  clockState.attr = attr;
  clockState.running = true;
  drawClock();
}

void stopClock() { clockState.running = false; }

bool clockRunning() { return clockState.running; }

void tickClock() {
  if (clockState.running) drawClock();
}

int clockTimeoutMs() {
  if (!clockState.running) return -1;
  // A custom source need not change with the host's second, so it is polled.
  if (clockState.source) return 250;
  timespec ts{};
  // 250 ms into a second this gives 1000 - 250 + 5 = 755; the result stays within 6..1005.
  clock_gettime(CLOCK_REALTIME, &ts);
  // Wake just after the next second begins.
  return static_cast<int>(1000 - ts.tv_nsec / 1000000) + 5;
}

}  // namespace kiro
