#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// The two printer command families and the byte stream of one print job in
// either of them. Nothing here knows of pages or of the printer on the host:
// the job is built in memory and sent in one piece by printer_port.h.
namespace kiro {

enum class CommandSet : std::uint8_t { PcPr = 0, EscP = 1 };
enum class CharSize : std::uint8_t { Normal = 0, Condensed = 1 };

// The command set of a stored printerType; a value past 1 is taken as 1.
CommandSet selectCommandSet(std::uint8_t printerType);

inline constexpr std::uint8_t maxLeftMarginMm = 20;

// The bytes of one job in one command set, appended call by call.
class PrintJob {
 public:
  explicit PrintJob(CommandSet set) : set_(set) {}

  CommandSet commandSet() const { return set_; }

  // The command set's initialise (reset) sequence.
  void printerInit();
  // One Shift JIS line with its framing (kanji mode, character size) and
  // CR LF. The text ends at its first NUL, if it holds one.
  void printLine(std::string_view text, CharSize size);
  // One two-column line: `left`, the column tab, then `right` (which may be
  // empty: the line then ends with the tab).
  void printLine(std::string_view left, std::string_view right, CharSize size);
  // Moves the print position right by `mm` millimetres (0 sends nothing;
  // past 20 is taken as 20).
  void printerLeftMargin(unsigned mm);
  // Sets the tab stop of the right column for two-column pages.
  void setColumnTab(CharSize size);
  // Ends the page.
  void formFeed();
  // One byte as it stands.
  void printerPutByte(std::uint8_t b) { bytes_.push_back(static_cast<char>(b)); }

  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  void put(std::string_view seq) { bytes_.append(seq); }
  void putJis(std::uint16_t code);
  void beginLine(CharSize size);
  void endLine();
  void putText(std::string_view text, CharSize size);
  void putSingle(std::uint8_t b, CharSize size);
  void putDouble(std::uint8_t lead, std::uint8_t trail, CharSize size);

  CommandSet set_;
  std::string bytes_;
};

}  // namespace kiro
