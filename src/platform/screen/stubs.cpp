/*
 * Gives the screen functions empty or fixed results, while a few methods keep real state:
 * HeadlessDisplay puts itself in as the current display and restores the one before it, and
 * TerminalRenderer stores its size and colour mode. Functions such as sjisToUtf8 and openTerminal
 * are also defined in sjis_unicode.cpp and terminal.cpp, so a program can link only one definition
 * of each.
 */
#include "platform/screen/cell_view.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/terminal.h"

// Placeholder bodies while the real ones are written.
namespace kiro {

// Clears the caller's view, so a RowView reused from row to row keeps nothing of the row before.
void viewRow(const TextScreen&, const GraphicsPlane&, int, RowView& out) { out = {}; }
Rgb attributeColour(std::uint8_t) { return {}; }

HeadlessDisplay::HeadlessDisplay(bool install) {
  if (install) {
    previous_ = display();
    installed_ = true;
    setDisplay(this);
  }
}
HeadlessDisplay::~HeadlessDisplay() {
  // Restores the previous display only while this one is still current; a display set later stays
  // in place. Nested displays therefore have to be destroyed in reverse order to unwind properly.
  if (installed_ && display() == this) setDisplay(previous_);
}
void HeadlessDisplay::present(const TextScreen& s, const GraphicsPlane& p) {
  // The count and the take come before the callback, so onPresent already sees this present
  // included.
  ++presents_;
  take(s, p);
  if (onPresent) onPresent(*this);
}
void HeadlessDisplay::capture() { take(textScreen(), graphics()); }
void HeadlessDisplay::take(const TextScreen&, const GraphicsPlane&) {}
std::string HeadlessDisplay::row(int) const { return {}; }
std::string HeadlessDisplay::text(int, int, int) const { return {}; }
std::string HeadlessDisplay::dump() const { return {}; }
std::string HeadlessDisplay::attrSpans(int) const { return {}; }
std::uint16_t HeadlessDisplay::characterWord(int, int) const { return 0; }
std::uint16_t HeadlessDisplay::attributeWord(int, int) const { return 0; }
const CellView& HeadlessDisplay::cell(int, int) const {
  // Static because the method returns a reference, which must stay valid after the call.
  static CellView v;
  return v;
}
bool HeadlessDisplay::contains(const std::string&) const { return false; }

std::string sjisToUtf8(std::string_view s) { return std::string(s); }
Result<std::string> utf8ToSjis(std::string_view s) { return std::string(s); }
std::uint16_t unicodeToSjis(char32_t c) { return c < 0x80 ? static_cast<std::uint16_t>(c) : 0; }
char32_t sjisToUnicode(std::uint16_t c) { return c < 0x80 ? c : 0; }
void appendUtf8(std::string& out, char32_t c) { out.push_back(static_cast<char>(c)); }

ColourMode colourModeFromEnvironment() { return ColourMode::TrueColour; }
bool noColorRequested() { return false; }
TerminalRenderer::TerminalRenderer(ColourMode mode) : mode_(mode) {}
void TerminalRenderer::setTerminalSize(int rows, int columns) {
  termRows_ = rows;
  termColumns_ = columns;
}
void TerminalRenderer::invalidate() { full_ = true; }
void TerminalRenderer::render(const TextScreen&, const GraphicsPlane&, std::string&) {}
void TerminalRenderer::setColourMode(ColourMode mode) { mode_ = mode; }

TerminalDisplay::TerminalDisplay(int fd, ColourMode mode) : fd_(fd), renderer_(mode) {}
void TerminalDisplay::present(const TextScreen&, const GraphicsPlane&) {}
void TerminalDisplay::beep() {}
void setExtraTerminalModes(std::string_view, std::string_view) {}
// Agrees with terminalOpen, which reports false.
Status openTerminal() { return failWith(ErrorCode::NotReady); }
const char* terminalFailureText() { return "not yet"; }
void closeTerminal() {}
void suspendTerminal() {}
void resumeTerminal() {}
bool terminalOpen() { return false; }

}  // namespace kiro
