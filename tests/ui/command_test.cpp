/*
 * Runs a small table of commands against a fake screen and checks which handler runCommand picks.
 * A key code leads to its first row, whose need is put to `meets`; the row's member then runs, or
 * its refusal shows. A GRPH letter or the GRPH list goes to the table's two lambdas instead.
 * Handlers append to `ran`, so each case can compare what ran as well as the outcome.
 */
#include "ui/command.h"

#include <string>

#include "ui_fixture.h"

namespace kiro::test {
namespace {

enum class Need : std::uint8_t { Nothing, Marks };

// A screen with one precondition, logging what ran.
struct Screen {
  // Must stay the first member: Screen{c.marked} fills it by position.
  bool marked = false;
  std::string ran;
  bool meets(Need n) const { return n == Need::Nothing || marked; }
  CommandOutcome copy() {
    ran += "copy ";
    return CommandOutcome::redraw();
  }
  CommandOutcome open() {
    ran += "open ";
    return CommandOutcome::open(7);
  }
};

constexpr CommandRow<Screen, Need> rows[] = {
    {KeyF3, Need::Marks, {"mark first", true}, member<&Screen::copy>},
    {KeyF5, Need::Marks, {"nothing marked"}, member<&Screen::copy>},
    {KeyF9, Need::Marks, {}, member<&Screen::copy>},
    {KeyReturn, Need::Nothing, {}, member<&Screen::open>},
    {KeyReturn, Need::Nothing, {}, member<&Screen::copy>},  // never reached: the first row wins
};
constexpr CommandTable<Screen, Need> table = {
    rows,
    [](Screen& s, char letter) {
      s.ran += std::string("grph ") + letter + " ";
      return CommandOutcome::stay();
    },
    [](Screen& s) {
      s.ran += "list ";
      return CommandOutcome::quit();
    },
};

using CommandTest = UiTest;

TEST_F(CommandTest, ARowRunsWhenItsNeedIsMetElseItsRefusalShows) {
  struct Case {
    const char* name;
    CommandKey key;
    bool marked;
    Then then;
    std::string ran;
    const char* notice;  // shown while it waited, or nullptr
    int beeps;
  };
  const Case cases[] = {
      {"met", {KeyF3}, true, Then::Redraw, "copy ", nullptr, 0},
      {"refused with a notice and an extra beep", {KeyF3}, false, Then::Stay, "", "mark first", 2},
      {"refused with a notice", {KeyF5}, false, Then::Stay, "", "nothing marked", 1},
      {"refused silently", {KeyF9}, false, Then::Stay, "", nullptr, 0},
      {"the outcome comes back", {KeyReturn}, false, Then::Open, "open ", nullptr, 0},
      {"a key without a row", {KeyF1}, true, Then::Stay, "", nullptr, 0},
      {"a GRPH letter", {0, 'Q'}, false, Then::Stay, "grph Q ", nullptr, 0},
      {"the GRPH list", {0, 0, true}, false, Then::Quit, "list ", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen{c.marked};
    // The frame of the notice before would otherwise still be here when F9, refused silently, is
    // checked.
    shown.clear();
    // A notice waits for a key; cases without one get none and must not wait.
    if (c.notice) keys.key(KeySpace);
    const int before = display.beepCount();
    const CommandOutcome o = runCommand(table, screen, c.key, style);
    EXPECT_EQ(o.then, c.then);
    EXPECT_EQ(screen.ran, c.ran);
    EXPECT_EQ(display.beepCount() - before, c.beeps);
    // Both notices contain "mark", so a case without one searches for that and must not find it.
    EXPECT_EQ(c.notice != nullptr, shown.find(c.notice ? c.notice : "mark") != std::string::npos);
    EXPECT_EQ(o.record, o.then == Then::Open ? 7u : 0u);
    EXPECT_EQ(keys.remaining(), 0u);
  }
}

}  // namespace
}  // namespace kiro::test
