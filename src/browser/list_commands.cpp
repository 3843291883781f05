/*
 * Turns title-list keys into commands through one constant table. Cursor, page and marking keys
 * run TitleList's own methods by way of member<>, while searches, narrowings and Exec run free
 * functions declared in other headers. Copy, cut, title output and the settings screens need a
 * different call, so small adapters here give them the signature a row takes. The need in a row
 * matters to the handlers: the narrowing commands read the record under the cursor without testing
 * for an empty list, so their rows must keep N::Titles.
 */
#include "browser/list_commands.h"

#include "browser/browser_texts.h"
#include "browser/child_commands.h"
#include "browser/list_search.h"
#include "config/config_file_screen.h"
#include "config/option_screen.h"
#include "config/user_command_screen.h"
#include "msgops/copy_cut.h"
#include "msgops/title_file.h"

namespace kiro {

namespace {

using N = ListNeed;
using Row = CommandRow<TitleList, ListNeed>;

// Copy, Cut and the title output: the page is redrawn with the cursor on
// the same row, the markers showing what changed.
CommandOutcome copy(TitleList& l) {
  // No result is examined here, so a copy that changed nothing still ends in a redraw.
  copyMarked(l.reader(), l.store(), l.logPath());
  return CommandOutcome::redraw();
}
CommandOutcome cut(TitleList& l) {
  cutMarked(l.reader(), l.store(), l.logPath());
  return CommandOutcome::redraw();
}
CommandOutcome titles(TitleList& l) {
  writeTitles(l.store(), l.logPath(), TitleOutputForm::Title);
  return CommandOutcome::redraw();
}
CommandOutcome tags(TitleList& l) {
  // Differs from titles only in the form passed to writeTitles.
  writeTitles(l.store(), l.logPath(), TitleOutputForm::Tag);
  return CommandOutcome::redraw();
}

// The configuration screens restore the list they covered.
template <void (*Screen)()>
CommandOutcome settingsScreen(TitleList&) {
  // The screen is a template argument, so each one gets a plain function of its own whose address
  // can stand in the constexpr rows. Nothing is redrawn afterwards, which relies on the screen
  // putting back what it covered.
  Screen();
  return CommandOutcome::stay();
}

// Copy and Cut set the second member of their refusal; Delete and title output leave it at its
// default.
constexpr Refusal noCopyMarks{browser_text::textNoCopyMarks, true};
constexpr Refusal noCutMarks{browser_text::textNoCutMarks, true};
constexpr Refusal noDeleteMarks{browser_text::textNoDeleteMarks};
constexpr Refusal noTitlesToWrite{browser_text::textNoTitlesToWrite};

// INS and every key not listed do nothing.
constexpr Row rows[] = {
    {KeyUp, N::Titles, {}, member<&TitleList::cursorUp>},
    {KeyDown, N::Titles, {}, member<&TitleList::cursorDown>},
    {KeyRollUp, N::Nothing, {}, member<&TitleList::nextPage>},
    {KeyRight, N::Nothing, {}, member<&TitleList::nextPage>},
    {KeyRollDown, N::Nothing, {}, member<&TitleList::previousPage>},
    {KeyLeft, N::Nothing, {}, member<&TitleList::previousPage>},
    {KeyHome, N::Titles, {}, member<&TitleList::firstTitle>},
    {KeyClr, N::Titles, {}, member<&TitleList::lastTitle>},
    {KeySpace, N::Titles, {}, member<&TitleList::markTitle>},
    {KeyDel, N::Titles, {}, member<&TitleList::deleteTitle>},
    {KeyShiftDown, N::Titles, {}, findNextFromList},
    {KeyShiftUp, N::Titles, {}, findPreviousFromList},
    {KeyReturn, N::Titles, {}, member<&TitleList::openTitle>},
    {KeyHelp, N::Nothing, {}, member<&TitleList::help>},
    {KeyEsc, N::Nothing, {}, member<&TitleList::quit>},
    {KeyF1, N::Nothing, {}, member<&TitleList::filer>},
    {KeyF2, N::Nothing, {}, execFromList},
    {KeyF3, N::Marks, noCopyMarks, copy},
    {KeyF4, N::Marks, noCutMarks, cut},
    {KeyF5, N::Marks, noDeleteMarks, member<&TitleList::deleteMarkedTitles>},
    {KeyF6, N::Titles, {}, grepFromList},
    {KeyF7, N::Nothing, {}, member<&TitleList::sort>},
    {KeyF8, N::Nothing, {}, member<&TitleList::mode>},
    {KeyF9, N::Normal, {}, member<&TitleList::normal>},
    {KeyF10, N::Nothing, {}, member<&TitleList::quit>},
    {KeyShiftF1, N::Nothing, {}, settingsScreen<startupOptionsScreen>},
    {KeyShiftF2, N::Nothing, {}, settingsScreen<configFileScreen>},
    {KeyShiftF3, N::Nothing, {}, settingsScreen<userCommandScreen>},
    {KeyShiftF4, N::TitlesToWrite, noTitlesToWrite, titles},
    {KeyShiftF5, N::TitlesToWrite, noTitlesToWrite, tags},
    {KeyShiftF6, N::Titles, {}, narrowByBoard},
    {KeyShiftF7, N::Titles, {}, narrowByKeyword},
    {KeyShiftF8, N::Titles, {}, narrowById},
    {KeyShiftF9, N::Titles, {}, narrowByDate},
    {KeyShiftF10, N::Titles, {}, narrowByThread},
};

// The user commands have no row of their own and come in through these two hooks. The first
// subtracts 'A' from its letter to get the command's index, 'C' giving 2, so it must be handed an
// upper-case letter.
constexpr ListCommandTable table = {rows, userCommandFromList, userCommandListFromList};

}  // namespace

const ListCommandTable& listCommands() { return table; }

}  // namespace kiro
