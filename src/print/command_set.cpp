#include "print/command_set.h"

#include "base/sjis_text.h"
#include "platform/screen/jis_code.h"
#include "print/jis_tables.h"

namespace kiro {
namespace {

struct Sequences {
  std::string_view init;
  std::string_view kanjiOn;
  std::string_view kanjiOff;
  std::string_view condensedOn;
  std::string_view normalSize;
  std::string_view condensedOff;
  std::string_view tabNormal;
  std::string_view tabCondensed;
};

using namespace std::string_view_literals;

constexpr Sequences pcPr = {
    "\x1C\x41"sv,
    "\x1B\x4B"sv,
    "\x1B\x48"sv,
    "\x1C\x6D" "1/1,1/2,."sv,
    ""sv,
    "\x1B\x65\x31\x31"sv,
    "\x1B\x28\x30\x36\x35\x2E"sv,
    "\x1B\x28\x30\x34\x35\x2E"sv,
};

constexpr Sequences escP = {
    "\x1B\x40"sv,
    "\x1C\x26"sv,
    "\x1C\x2E"sv,
    "\x0F\x1C\x0F"sv,
    "\x1C\x55"sv,
    "\x12\x1C\x12"sv,
    "\x1B\x44\x46\x02\x00"sv,
    "\x1B\x44\x28\x02\x00"sv,
};

static_assert(pcPr.condensedOn.size() == 11);
static_assert(escP.tabNormal.size() == 5);

const Sequences& sequencesOf(CommandSet set) { return set == CommandSet::PcPr ? pcPr : escP; }

// ESC/P prints a single-byte character as its full-width JIS form in half
// size.
constexpr std::string_view halfSizeOn = "\x1C\x0F"sv;
constexpr std::string_view halfSizeOff = "\x1C\x12"sv;

constexpr std::uint16_t ruleThin = 0x2821;   // ─
constexpr std::uint16_t ruleThick = 0x282C;  // ━

// Millimetres to printer steps, rounded up: PC-PR moves in 1/160 inch
// (0.159 mm), ESC/P in bit-image columns of 1/180 inch (0.141 mm).
unsigned marginSteps(unsigned mm, unsigned micronsPerStep) { return (mm * 1000 + micronsPerStep - 1) / micronsPerStep; }

}  // namespace

CommandSet selectCommandSet(std::uint8_t printerType) {
  return printerType == 0 ? CommandSet::PcPr : CommandSet::EscP;
}

void PrintJob::printerInit() { put(sequencesOf(set_).init); }

void PrintJob::printLine(std::string_view text, CharSize size) {
  beginLine(size);
  putText(text, size);
  endLine();
}

void PrintJob::printLine(std::string_view left, std::string_view right, CharSize size) {
  beginLine(size);
  putText(left, size);
  // The column tab is the layout's own control byte: on PC-PR it goes out as
  // any single-byte character does, on ESC/P as it stands (a TAB inside the
  // text itself is printed as a blank).
  if (set_ == CommandSet::PcPr) printerPutByte(0x00);
  printerPutByte(0x09);
  putText(right, size);
  endLine();
}

void PrintJob::printerLeftMargin(unsigned mm) {
  if (mm > maxLeftMarginMm) mm = maxLeftMarginMm;
  if (mm == 0) return;
  if (set_ == CommandSet::PcPr) {
    for (unsigned i = marginSteps(mm, 159); i > 0; --i) put("\x1B\x01"sv);
    return;
  }
  unsigned n = marginSteps(mm, 141);
  put("\x1B\x2A\x27"sv);
  printerPutByte(static_cast<std::uint8_t>(n & 0xFF));
  printerPutByte(static_cast<std::uint8_t>(n >> 8));
  bytes_.append(std::size_t{n} * 3, '\0');
}

void PrintJob::setColumnTab(CharSize size) {
  const Sequences& s = sequencesOf(set_);
  put(size == CharSize::Condensed ? s.tabCondensed : s.tabNormal);
}

void PrintJob::formFeed() { printerPutByte(0x0C); }

void PrintJob::putJis(std::uint16_t code) {
  printerPutByte(static_cast<std::uint8_t>(code >> 8));
  printerPutByte(static_cast<std::uint8_t>(code & 0xFF));
}

void PrintJob::beginLine(CharSize size) {
  const Sequences& s = sequencesOf(set_);
  put(s.kanjiOn);
  put(size == CharSize::Condensed ? s.condensedOn : s.normalSize);
}

void PrintJob::endLine() {
  const Sequences& s = sequencesOf(set_);
  put(s.kanjiOff);
  put(s.condensedOff);
  put("\r\n"sv);
}

void PrintJob::putText(std::string_view text, CharSize size) {
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (!isLeadByte(b)) {
      putSingle(b, size);
      continue;
    }
    // A lead byte with no trail byte before the end of the text is printed
    // as a blank rather than paired with the terminator.
    if (i + 1 >= text.size() || text[i + 1] == '\0') {
      putSingle(0x20, size);
      continue;
    }
    putDouble(b, static_cast<std::uint8_t>(text[i + 1]), size);
    ++i;
  }
}

void PrintJob::putSingle(std::uint8_t b, CharSize size) {
  if (set_ == CommandSet::PcPr) {
    printerPutByte(0x00);
    printerPutByte(b);
    return;
  }
  // Control bytes of the text (ESC, FS, FF and the rest of C0 but CR and
  // LF) would drive an ESC/P printer: they are printed as blanks.
  if (b < 0x20 && b != '\r' && b != '\n') b = 0x20;
  std::uint16_t code;
  if (b >= 0x20 && b <= 0x7F) code = ankToJis[b - 0x20];
  else if (b >= 0xA1 && b <= 0xDF) code = kanaToJis[b - 0xA1];
  else {
    printerPutByte(b);
    return;
  }
  put(halfSizeOn);
  putJis(code);
  if (size == CharSize::Normal) put(halfSizeOff);
}

void PrintJob::putDouble(std::uint8_t lead, std::uint8_t trail, CharSize size) {
  JisCode jis = sjisToJis(lead, trail);
  auto code = static_cast<std::uint16_t>(jis.j1 << 8 | jis.j2);
  if (set_ == CommandSet::PcPr) {
    putJis(code);
    return;
  }
  if (code >= boxFirst && code <= boxLast) {
    std::uint16_t box = boxToJis[code - boxFirst];
    if (box != ruleThin && box != ruleThick) {
      putJis(box);
      return;
    }
    // The horizontal rules are drawn as a 24-dot bit image so that they join
    // up across the line: one dot row in the middle, two for the thick rule.
    std::uint8_t columns = size == CharSize::Condensed ? 13 : 27;
    put("\x1B\x2A\x27"sv);
    printerPutByte(columns);
    printerPutByte(0x00);
    std::string_view column = box == ruleThin ? "\x00\x10\x00"sv : "\x00\x18\x00"sv;
    for (std::uint8_t c = 0; c < columns; ++c) put(column);
    return;
  }
  // NEC's one-cell rows: ASCII forms, half-width katakana, and the rest of
  // the rows as a blank, each printed by the single-byte rule.
  if (code >= 0x2920 && code <= 0x2D20) {
    if (code <= 0x297E) putSingle(static_cast<std::uint8_t>(code - 0x2900), size);
    else if (code >= 0x2A21 && code <= 0x2A5F) putSingle(static_cast<std::uint8_t>((code & 0xFF) + 0x80), size);
    else putSingle(0x20, size);
    return;
  }
  putJis(code);
}

}  // namespace kiro
