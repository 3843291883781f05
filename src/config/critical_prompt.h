#pragma once

#include <cstdint>

// The program's own retry question for a recorded critical error (the
// MS-DOS abort/retry/fail message is never shown).
namespace kiro {

enum class CriticalAnswer : bool { Retry, Abort };

// Beeps (always), opens a 50 x 4 window with frame attribute attr whose
// text starts at (row, column), shows the message for the recorded
// critical-error code and "「Y」で再試行、「ESC」で強制終了します  [ Y ]",
// asks yes or no at (row + 1, column + 42): Y or RETURN retries, N or ESC
// aborts. Closes the window.
CriticalAnswer criticalErrorPrompt(int row, int column, std::uint8_t attr);

}  // namespace kiro
