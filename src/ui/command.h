#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/input/key_code.h"
#include "ui/widget_style.h"

// The command protocol of the screens that run a key loop (the title list,
// the message viewer): a key table whose rows name a key, what the command
// needs before it may run, what a refused key shows, and the handler; and
// the one value every handler returns to say what the loop does next.
namespace kiro {

// What the key loop does after a command.
enum class Then : std::uint8_t {
  Stay,       // nothing more: the command drew what it changed
  Redraw,     // redraw the page (the list, or the message shown)
  MoveTo,     // the list cursor goes to `record`
  Open,       // show `record` in the viewer
  Back,       // leave the viewer for the title list
  Quit,       // end the program (the title list asks about the rewrite first)
  SwitchLog,  // leave the log for the one at `logPath`
};

struct CommandOutcome {
  Then then = Then::Stay;
  std::uint32_t record = 0;  // MoveTo, Open: an index of the title store
  std::string logPath;       // SwitchLog: the full host path of the next log

  static CommandOutcome stay() { return {}; }
  static CommandOutcome redraw() { return {Then::Redraw}; }
  static CommandOutcome moveTo(std::uint32_t record) { return {Then::MoveTo, record}; }
  static CommandOutcome open(std::uint32_t record) { return {Then::Open, record}; }
  static CommandOutcome back() { return {Then::Back}; }
  static CommandOutcome quit() { return {Then::Quit}; }
  static CommandOutcome switchLog(std::string path) { return {Then::SwitchLog, 0, std::move(path)}; }
};

// What a key whose command may not run shows: nothing, or a notice in the
// message box (Copy and Cut beep once more before theirs).
struct Refusal {
  const char* notice = nullptr;
  bool extraBeep = false;
};

// Shows a refusal (nothing for an empty one).
void showRefusal(const WidgetStyle& style, const Refusal& refusal);

// One key as a key loop receives it: a key code, a GRPH letter (Alt+letter,
// or F12 then a letter: the user commands), or the wish for the GRPH list
// (F12 with no letter yet).
struct CommandKey {
  KeyCode code = 0;
  char grphLetter = 0;  // 'A'..'Z'; code is then 0
  bool grphList = false;
};

// One row of a key table. `Need` is the screen's own set of preconditions;
// the context tells whether one is met (Context::meets).
template <class Context, class Need>
struct CommandRow {
  KeyCode key;
  Need need;
  Refusal refusal;
  CommandOutcome (*run)(Context&);
};

// A screen's key table and the two GRPH hooks.
template <class Context, class Need>
struct CommandTable {
  std::span<const CommandRow<Context, Need>> rows;
  CommandOutcome (*grphLetter)(Context&, char letter);
  CommandOutcome (*grphList)(Context&);
};

// Runs the command of `key`: the GRPH hooks, else the first row with the
// key, provided its need is met (otherwise its refusal is shown); a key
// without a row does nothing.
template <class Context, class Need>
CommandOutcome runCommand(const CommandTable<Context, Need>& table, Context& context, const CommandKey& key,
                          const WidgetStyle& style) {
  if (key.grphList) return table.grphList(context);
  if (key.grphLetter) return table.grphLetter(context, key.grphLetter);
  for (const CommandRow<Context, Need>& row : table.rows) {
    if (row.key != key.code) continue;
    if (!context.meets(row.need)) {
      showRefusal(style, row.refusal);
      return CommandOutcome::stay();
    }
    return row.run(context);
  }
  return CommandOutcome::stay();
}

// A handler that calls a member function of the context:
// {KeyUp, Need::Titles, {}, member<&TitleList::cursorUp>}.
template <auto Method, class Context>
CommandOutcome member(Context& context) {
  return (context.*Method)();
}

}  // namespace kiro
