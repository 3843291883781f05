#include "browser/viewer_keys.h"

#include <iterator>

#include "browser/browser_common.h"

namespace kiro {

namespace {

using Handler = std::optional<ViewerExit> (*)(MessageViewer&);

struct ViewerBinding {
  KeyCode key;
  Handler handler;
};

std::optional<ViewerExit> stay() { return std::nullopt; }

// The viewer's keys. The ID book (f7), the decoder (f8), printing (f9),
// the editor (SHIFT+RETURN) and the chains (SHIFT+f6..f10) belong to
// components of their own and do nothing here yet.
constexpr ViewerBinding bindings[] = {
    {KeyUp,
     [](MessageViewer& v) {
       v.scrollDown();
       return stay();
     }},
    {KeyDown,
     [](MessageViewer& v) {
       v.scrollUp();
       return stay();
     }},
    {KeyRollUp,
     [](MessageViewer& v) {
       v.pageForward();
       return stay();
     }},
    {KeyRight,
     [](MessageViewer& v) {
       v.pageForward();
       return stay();
     }},
    {KeyRollDown,
     [](MessageViewer& v) {
       v.pageBack();
       return stay();
     }},
    {KeyLeft,
     [](MessageViewer& v) {
       v.pageBack();
       return stay();
     }},
    {KeyHome,
     [](MessageViewer& v) {
       v.toTop();
       return stay();
     }},
    {KeyClr,
     [](MessageViewer& v) {
       v.toEnd();
       return stay();
     }},
    {KeySpace,
     [](MessageViewer& v) {
       v.mark(false);
       return stay();
     }},
    {KeyDel,
     [](MessageViewer& v) {
       v.mark(true);
       return stay();
     }},
    {KeyEsc, [](MessageViewer& v) { return std::optional<ViewerExit>(v.leave()); }},
    {KeyReturn, [](MessageViewer& v) { return std::optional<ViewerExit>(v.leave()); }},
    {KeyHelp,
     [](MessageViewer& v) {
       v.help();
       return stay();
     }},
    {KeyF10, [](MessageViewer&) { return confirmQuit() ? std::optional<ViewerExit>(ViewerExit::Quit) : stay(); }},
};

}  // namespace

std::optional<ViewerExit> dispatchViewerKey(MessageViewer& viewer, KeyCode key) {
  // SPACE and ESC are told by their character code, so that the key decoder's
  // scan code for them does not matter.
  if (charCode(key) == ' ' && scanCode(key) != ScanText) key = KeySpace;
  if (charCode(key) == 0x1B) key = KeyEsc;
  if (charCode(key) == 0x0D && scanCode(key) == ScanReturn) key = KeyReturn;
  for (const ViewerBinding& b : bindings)
    if (b.key == key) return b.handler(viewer);
  return std::nullopt;
}

}  // namespace kiro
