#include "platform/sound/clock.h"

namespace kiro {

void setClockSource(std::function<ClockTime()>) {}
void startClock(int, int, std::uint8_t) {}
void stopClock() {}
bool clockRunning() { return false; }
void tickClock() {}
int clockTimeoutMs() { return -1; }

}  // namespace kiro
