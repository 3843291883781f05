#include "browser/key_labels.h"
#include "browser/list_state.h"
#include "browser/message_viewer.h"
#include "browser/title_browser.h"

// Placeholders that keep the published interface linkable until the screen,
// input and reader layers land.
namespace kiro {

void showMessageBox(const char*) {}
void drawKeyLabels(KeyLabelSet) {}
void clearKeyLabels() {}

MessageText& messageText() {
  static MessageText text;
  return text;
}
void loadMessage(LogReader&, const TitleRecord&) {}
void readMessage(LogReader&, const TitleRecord&) {}
bool drawPage(std::uint32_t) { return false; }

MessageViewer::MessageViewer(TitleStore& store, LogReader& reader, ViewerHeader header)
    : store_(store), reader_(reader), header_(header) {}
ViewerExit MessageViewer::run(std::uint32_t index) {
  index_ = index;
  return ViewerExit::Back;
}

BrowserOutcome runTitleBrowser(const BrowserInput&) { return {}; }

}  // namespace kiro
