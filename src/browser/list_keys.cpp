#include <iterator>

#include "browser/title_list.h"
#include "platform/input/key_code.h"

namespace kiro {

namespace {

using Handler = ListAction (TitleList::*)();

struct ListBinding {
  KeyCode key;
  Handler handler;
};

// The title list's keys. Exec (f2), Grep (f6), Option, Config
// and User (SHIFT+f1..f3), the narrowing keys (SHIFT+f6..f10) and the
// searches (SHIFT+UP, SHIFT+DOWN) belong to components of their own and do
// nothing here yet; INS and every key not listed do nothing.
constexpr ListBinding bindings[] = {
    {KeyUp, &TitleList::cursorUp},
    {KeyDown, &TitleList::cursorDown},
    {KeyRollUp, &TitleList::nextPage},
    {KeyRight, &TitleList::nextPage},
    {KeyRollDown, &TitleList::previousPage},
    {KeyLeft, &TitleList::previousPage},
    {KeyHome, &TitleList::firstTitle},
    {KeyClr, &TitleList::lastTitle},
    {KeySpace, &TitleList::markTitle},
    {KeyDel, &TitleList::deleteTitle},
    {KeyReturn, &TitleList::openTitle},
    {KeyHelp, &TitleList::help},
    {KeyEsc, &TitleList::quit},
    {KeyF1, &TitleList::filer},
    {KeyF3, &TitleList::copyMarked},
    {KeyF4, &TitleList::cutMarked},
    {KeyF5, &TitleList::deleteMarkedTitles},
    {KeyF7, &TitleList::sort},
    {KeyF8, &TitleList::mode},
    {KeyF9, &TitleList::normal},
    {KeyF10, &TitleList::quit},
    {KeyShiftF4, &TitleList::titleOutput},
    {KeyShiftF5, &TitleList::titleOutput},
};

}  // namespace

ListAction dispatchListKey(TitleList& list, std::uint16_t key) {
  // SPACE, ESC and RETURN are told by their character codes.
  if (charCode(key) == ' ' && scanCode(key) != ScanText) key = KeySpace;
  if (charCode(key) == 0x1B) key = KeyEsc;
  if (charCode(key) == 0x0D && scanCode(key) == ScanReturn) key = KeyReturn;
  for (const ListBinding& b : bindings)
    if (b.key == key) return (list.*b.handler)();
  return ListAction::Stay;
}

}  // namespace kiro
