/*
 * Binds each key of the message viewer to a command in one constant table. A row holds the key,
 * what it needs, what a refused key shows, and the function to run, which takes the viewer and
 * returns a CommandOutcome. The viewer's own methods go in through member<>, while the chain,
 * find, print and child commands are free functions named directly. Of the rows here only f7
 * states a need, so the other commands are reached without a check by the table.
 */
#include "browser/viewer_commands.h"

#include "browser/child_commands.h"
#include "browser/viewer_print.h"
#include "browser/viewer_search.h"
#include "config/id_book_window.h"
#include "logindex/title_store.h"

namespace kiro {

namespace {

using N = ViewerNeed;
using Row = CommandRow<MessageViewer, ViewerNeed>;

// f7: the ID book on the message's writer; the window restores what it
// covered.
CommandOutcome idBook(MessageViewer& v) {
  // The AuthorId need in this command's row is the only check on the writer's ID; bound to a key
  // without it, the window would open on any record.
  idBookWindow(v.store().recordAt(v.index()));
  return CommandOutcome::stay();
}

// Every key not listed (f1 to f6 among them) does nothing.
constexpr Row rows[] = {
    {KeyUp, N::Nothing, {}, member<&MessageViewer::scrollDown>},
    {KeyDown, N::Nothing, {}, member<&MessageViewer::scrollUp>},
    {KeyRollUp, N::Nothing, {}, member<&MessageViewer::pageForward>},
    {KeyRight, N::Nothing, {}, member<&MessageViewer::pageForward>},
    {KeyRollDown, N::Nothing, {}, member<&MessageViewer::pageBack>},
    {KeyLeft, N::Nothing, {}, member<&MessageViewer::pageBack>},
    {KeyHome, N::Nothing, {}, member<&MessageViewer::toTop>},
    {KeyClr, N::Nothing, {}, member<&MessageViewer::toEnd>},
    {KeySpace, N::Nothing, {}, member<&MessageViewer::mark>},
    {KeyDel, N::Nothing, {}, member<&MessageViewer::markDeleted>},
    {KeyEsc, N::Nothing, {}, member<&MessageViewer::leave>},
    {KeyReturn, N::Nothing, {}, member<&MessageViewer::leave>},
    {KeyShiftReturn, N::Nothing, {}, editResponse},
    {KeyHelp, N::Nothing, {}, member<&MessageViewer::help>},
    {KeyF7, N::AuthorId, {}, idBook},
    {KeyF8, N::Nothing, {}, decodeShownIsh},
    {KeyF9, N::Nothing, {}, printShownMessage},
    {KeyF10, N::Nothing, {}, member<&MessageViewer::quit>},
    {KeyShiftF6, N::Nothing, {}, jumpFromViewer},
    {KeyShiftF7, N::Nothing, {}, backFromViewer},
    {KeyShiftF8, N::Nothing, {}, commentFromViewer},
    {KeyShiftF9, N::Nothing, {}, nextCommentFromViewer},
    {KeyShiftF10, N::Nothing, {}, rootFromViewer},
    {KeyShiftDown, N::Nothing, {}, findNextFromViewer},
    {KeyShiftUp, N::Nothing, {}, findPreviousFromViewer},
};

// The two hooks serve the user commands, which have no rows of their own above.
constexpr ViewerCommandTable table = {rows, userCommandFromViewer, userCommandListFromViewer};

}  // namespace

// The reference is to a constant with static storage, so a caller may keep it.
const ViewerCommandTable& viewerCommands() { return table; }

}  // namespace kiro
