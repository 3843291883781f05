/*
 * Compares the exact bytes PrintJob emits for the two printer command sets, then the tables that
 * turn single-byte and NEC box characters into JIS codes. Each expected line is built from a
 * shared start sequence, the bytes of the text and a shared end sequence, so a change in framing
 * is made in one constant. Table entries are compared as Shift JIS text, through the same helper
 * that builds the NEC fixtures.
 */
#include "print/command_set.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/jis_code.h"
#include "print/jis_tables.h"
#include "support/sjis_convert.h"

namespace kiro {
namespace {

using namespace std::string_literals;

// Takes ints so that values of 80h and above, and expressions such as s >> 8, can be listed
// without a narrowing error. Zero bytes are kept.
std::string bytesOf(std::initializer_list<int> bs) {
  std::string s;
  for (int b : bs) s.push_back(static_cast<char>(b));
  return s;
}

// A unit that contains NUL must be passed with the s suffix; a plain literal would be cut at the
// first NUL when it converts to std::string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The Shift JIS bytes of a JIS code (for NEC's rows, which have no Unicode
// form to write a fixture with).
std::string sjisOfJis(std::uint16_t jis) {
  // The JIS code splits into its high and low byte, 0x2C25 into 2Ch and 25h, and the result
  // carries the Shift JIS lead byte in its high half.
  std::uint16_t s = jisToSjis(static_cast<std::uint8_t>(jis >> 8), static_cast<std::uint8_t>(jis & 0xFF));
  return bytesOf({s >> 8, s & 0xFF});
}

// Uses a new job for each line, so nothing left from an earlier line can enter the compared bytes.
std::string line(CommandSet set, const std::string& text, CharSize size) {
  PrintJob job(set);
  job.printLine(text, size);
  return job.take();
}

const std::string pcPrEnd = "\x1B\x48\x1B\x65\x31\x31\r\n"s;
const std::string escPNormalStart = "\x1C\x26\x1C\x55"s;
// Condensed text still gets 1C 0F before a one-cell character but no 1C 12 after it, whereas
// normal size closes each with 1C 12. The kana and A cases below show the difference.
const std::string escPCondensedStart = "\x1C\x26\x0F\x1C\x0F"s;
const std::string escPEnd = "\x1C\x2E\x12\x1C\x12\r\n"s;

// PC-PR sends two bytes per character: 00 and the byte itself for a one-cell character, the JIS
// code for a kanji, so あ becomes 24 22. ESC/P sends the full-width JIS code instead, A as 23 41.
// The NEC rules go out as graphics whose count matches the data: 1Bh announces 27 three-byte
// groups, 0Dh announces 13.
TEST(PrintLine, GivesEachCommandSetsBytes) {
  struct Case {
    const char* name;
    CommandSet set;
    CharSize size;
    std::string text;
    // Literals with an embedded 00 need the s suffix to keep their full length. The condensed
    // PC-PR case splits its literal after \x6D because the digit 1 that follows would otherwise be
    // read as part of the hex escape.
    std::string expected;
  } cases[] = {
      {"PC-PR A and a kanji", CommandSet::PcPr, CharSize::Normal, "A" + test::sjis("あ"),
       "\x1B\x4B"s + "\x00\x41"s + "\x24\x22"s + pcPrEnd},
      {"PC-PR condensed", CommandSet::PcPr, CharSize::Condensed, "A",
       "\x1B\x4B\x1C\x6D" "1/1,1/2,."s + "\x00\x41"s + pcPrEnd},
      {"PC-PR sends control bytes as characters", CommandSet::PcPr, CharSize::Normal, "\x1B",
       "\x1B\x4B"s + "\x00\x1B"s + pcPrEnd},
      {"ESC/P A", CommandSet::EscP, CharSize::Normal, "A", escPNormalStart + "\x1C\x0F\x23\x41\x1C\x12"s + escPEnd},
      {"ESC/P condensed kana", CommandSet::EscP, CharSize::Condensed, "\xB1", escPCondensedStart + "\x1C\x0F\x25\x22"s + escPEnd},
      {"ESC/P kanji", CommandSet::EscP, CharSize::Normal, test::sjis("亜"), escPNormalStart + "\x30\x21"s + escPEnd},
      {"ESC/P NEC thick rule", CommandSet::EscP, CharSize::Normal, sjisOfJis(0x2C25),
       escPNormalStart + "\x1B\x2A\x27\x1B\x00"s + repeat("\x00\x18\x00"s, 27) + escPEnd},
      {"ESC/P NEC thin rule, condensed", CommandSet::EscP, CharSize::Condensed, sjisOfJis(0x2C24),
       escPCondensedStart + "\x1B\x2A\x27\x0D\x00"s + repeat("\x00\x10\x00"s, 13) + escPEnd},
      {"ESC/P NEC corner", CommandSet::EscP, CharSize::Normal, sjisOfJis(0x2C30), escPNormalStart + "\x28\x23"s + escPEnd},
      {"ESC/P NEC one-cell A", CommandSet::EscP, CharSize::Normal, sjisOfJis(0x2941),
       escPNormalStart + "\x1C\x0F\x23\x41\x1C\x12"s + escPEnd},
      {"ESC/P NEC one-cell kana", CommandSet::EscP, CharSize::Normal, sjisOfJis(0x2A31),
       escPNormalStart + "\x1C\x0F\x25\x22\x1C\x12"s + escPEnd},
      {"ESC/P NEC one-cell other", CommandSet::EscP, CharSize::Normal, sjisOfJis(0x2B21),
       escPNormalStart + "\x1C\x0F\x21\x21\x1C\x12"s + escPEnd},
      {"ESC/P sends 80h as it is", CommandSet::EscP, CharSize::Normal, "\x80", escPNormalStart + "\x80"s + escPEnd},
      // A lead byte with nothing after it prints as a blank instead of
      // taking the terminator as its trail byte.
      {"PC-PR lone lead byte", CommandSet::PcPr, CharSize::Normal, "A\x82",
       "\x1B\x4B"s + "\x00\x41\x00\x20"s + pcPrEnd},
      {"ESC/P lone lead byte", CommandSet::EscP, CharSize::Normal, "\x82",
       escPNormalStart + "\x1C\x0F\x21\x21\x1C\x12"s + escPEnd},
      {"text ends at a NUL", CommandSet::PcPr, CharSize::Normal, "A\0B"s, "\x1B\x4B"s + "\x00\x41"s + pcPrEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(line(c.set, c.text, c.size), c.expected);
  }
}

TEST(PrintLine, EscPPrintsTheTextsControlBytesAsBlanks) {
  // ESC, FS, FF, TAB and BEL from a captured log would drive the printer;
  // CR and LF (the notice header's own line end) pass.
  const std::string blank = "\x1C\x0F\x21\x21\x1C\x12"s;
  // Neighbouring blanks are not merged: each of the five bytes gets its own 21 21 between 1C 0F
  // and 1C 12.
  EXPECT_EQ(line(CommandSet::EscP, "\x1B\x1C\x0C\x09\x07", CharSize::Normal),
            escPNormalStart + repeat(blank, 5) + escPEnd);
  // CR LF is expected twice, once from the text and once from the line end in escPEnd.
  EXPECT_EQ(line(CommandSet::EscP, "\r\n", CharSize::Normal), escPNormalStart + "\r\n"s + escPEnd);
}

TEST(PrintLine, TwoColumnLinesCarryTheLayoutsTab) {
  PrintJob pcPr(CommandSet::PcPr);
  pcPr.printLine("A", "B", CharSize::Normal);
  // Here the column tab is a two-byte code, 00 09, like the characters around it.
  EXPECT_EQ(pcPr.bytes(), "\x1B\x4B"s + "\x00\x41\x00\x09\x00\x42"s + pcPrEnd);

  // On ESC/P the column tab goes out as it is while a TAB of the text is a blank.
  PrintJob escP(CommandSet::EscP);
  // The right column is empty, yet the column tab is still sent after the left text.
  escP.printLine("\t", "", CharSize::Normal);
  EXPECT_EQ(escP.bytes(), escPNormalStart + "\x1C\x0F\x21\x21\x1C\x12\x09"s + escPEnd);
}

// Margins do not scale from the 1 mm result: PC-PR gives 7 repeats for 1 mm but 126 for 20 mm, not
// 140. On ESC/P the count precedes three zero bytes per step, so 1 mm is 08 00 with 24 zeros and
// 20 mm is 8E 00, or 142, with 426 zeros. A margin of 0 sends nothing at all.
TEST(PrinterCommands, MarginsTabsInitAndPageEnd) {
  struct Case {
    const char* name;
    CommandSet set;
    // A plain function pointer accepts only lambdas without captures, so each case must carry its
    // argument inside the lambda.
    void (*run)(PrintJob&);
    std::string expected;
  } cases[] = {
      {"PC-PR margin 0", CommandSet::PcPr, [](PrintJob& j) { j.printerLeftMargin(0); }, ""},
      {"PC-PR margin 1", CommandSet::PcPr, [](PrintJob& j) { j.printerLeftMargin(1); }, repeat("\x1B\x01", 7)},
      {"PC-PR margin 20", CommandSet::PcPr, [](PrintJob& j) { j.printerLeftMargin(20); }, repeat("\x1B\x01", 126)},
      {"PC-PR margin 25 as 20", CommandSet::PcPr, [](PrintJob& j) { j.printerLeftMargin(25); }, repeat("\x1B\x01", 126)},
      {"ESC/P margin 0", CommandSet::EscP, [](PrintJob& j) { j.printerLeftMargin(0); }, ""},
      {"ESC/P margin 1", CommandSet::EscP, [](PrintJob& j) { j.printerLeftMargin(1); },
       "\x1B\x2A\x27\x08\x00"s + std::string(24, '\0')},
      {"ESC/P margin 20", CommandSet::EscP, [](PrintJob& j) { j.printerLeftMargin(20); },
       "\x1B\x2A\x27\x8E\x00"s + std::string(142 * 3, '\0')},
      {"PC-PR tab", CommandSet::PcPr, [](PrintJob& j) { j.setColumnTab(CharSize::Normal); }, "\x1B\x28\x30\x36\x35\x2E"},
      {"PC-PR condensed tab", CommandSet::PcPr, [](PrintJob& j) { j.setColumnTab(CharSize::Condensed); },
       "\x1B\x28\x30\x34\x35\x2E"},
      {"ESC/P tab", CommandSet::EscP, [](PrintJob& j) { j.setColumnTab(CharSize::Normal); }, "\x1B\x44\x46\x02\x00"s},
      {"ESC/P condensed tab", CommandSet::EscP, [](PrintJob& j) { j.setColumnTab(CharSize::Condensed); },
       "\x1B\x44\x28\x02\x00"s},
      {"PC-PR init", CommandSet::PcPr, [](PrintJob& j) { j.printerInit(); }, "\x1C\x41"},
      {"ESC/P init", CommandSet::EscP, [](PrintJob& j) { j.printerInit(); }, "\x1B\x40"},
      {"form feed", CommandSet::EscP, [](PrintJob& j) { j.formFeed(); }, "\x0C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintJob job(c.set);
    c.run(job);
    EXPECT_EQ(job.bytes(), c.expected);
  }
}

TEST(PrinterCommands, StoredPrinterTypeSelectsTheCommandSet) {
  EXPECT_EQ(selectCommandSet(0), CommandSet::PcPr);
  EXPECT_EQ(selectCommandSet(1), CommandSet::EscP);
  // A stored value beyond the two known types selects ESC/P rather than failing.
  EXPECT_EQ(selectCommandSet(7), CommandSet::EscP);
}

TEST(ConversionTables, HoldTheFullWidthForms) {
  struct Pair {
    std::uint8_t code;
    std::uint16_t jis;
  };
  const Pair ank[] = {
      {' ', 0x2121}, {'!', 0x212A}, {'"', 0x212B}, {'#', 0x2174}, {'$', 0x2170}, {'%', 0x2173}, {'&', 0x2175},
      {'\'', 0x2147}, {'(', 0x214A}, {')', 0x214B}, {'*', 0x2176}, {'+', 0x215C}, {',', 0x2124}, {'-', 0x215D},
      {'.', 0x2125}, {'/', 0x213F}, {'0', 0x2330}, {'9', 0x2339}, {':', 0x2127}, {';', 0x2128}, {'<', 0x2163},
      {'=', 0x2161}, {'>', 0x2164}, {'?', 0x2129}, {'@', 0x2177}, {'A', 0x2341}, {'Z', 0x235A}, {'[', 0x214E},
      {'\\', 0x216F}, {']', 0x214F}, {'^', 0x2130}, {'_', 0x2132}, {'`', 0x2146}, {'a', 0x2361}, {'z', 0x237A},
      {'{', 0x2150}, {'|', 0x2143}, {'}', 0x2151}, {'~', 0x2131}, {0x7F, 0x2121},
  };
  // The table begins at the space, so A (41h) is entry 21h and 7Fh is entry 5Fh. The code is cast
  // to int for the message because a uint8_t would print as a character.
  for (const Pair& p : ank) EXPECT_EQ(ankToJis[p.code - 0x20], p.jis) << "code " << int(p.code);
  // The punctuation and marks; the katakana are compared below.
  const Pair kana[] = {
      {0xA1, 0x2123}, {0xA2, 0x2156}, {0xA3, 0x2157}, {0xA4, 0x2122},
      {0xA5, 0x2126}, {0xDE, 0x216D}, {0xDF, 0x212C},
  };
  // This table begins at A1h, which puts the mark DEh at entry 3Dh.
  for (const Pair& p : kana) EXPECT_EQ(kanaToJis[p.code - 0xA1], p.jis) << "code " << int(p.code);
}

TEST(ConversionTables, KanaTableMatchesTheFullWidthKatakana) {
  // Every half-width katakana A6h..DDh becomes the full-width katakana of the
  // same sound: compare through the Shift JIS text of both.
  const std::string halfWidth = "ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";
  const std::string fullWidth = "ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
  std::string hw = test::sjis(halfWidth), fw = test::sjis(fullWidth);
  // One byte per half-width kana against two per full-width one: the 56 codes A6h to DDh need 112
  // bytes. Stopping here on a mismatch also keeps the substr offsets below within range.
  ASSERT_EQ(hw.size() * 2, fw.size());
  for (std::size_t i = 0; i < hw.size(); ++i) {
    // The cast comes before the subtraction because char may be signed, which would make the index
    // negative. For ｱ, B1h - A1h gives entry 16, which holds 0x2522, the full-width ア.
    std::uint16_t jis = kanaToJis[static_cast<std::uint8_t>(hw[i]) - 0xA1];
    EXPECT_EQ(sjisOfJis(jis), fw.substr(i * 2, 2)) << "kana " << std::hex << int(static_cast<std::uint8_t>(hw[i]));
  }
}

// Position in the string is the offset from boxFirst. Repeated shapes such as ┌┌┌ stand for
// different NEC codes that share one JIS shape, so neither their order nor their number may
// change.
TEST(ConversionTables, BoxTableKeepsTheShapes) {
  const std::string shapes = test::sjis(
      "─━│┃─━│┃─━│┃┌┌┌┏┐┐┐┓└└└┗┘┘┘┛├┝┠┠┠┣┣┣┤┥┨┨┨┫┫┫┬┯┯┯┰┳┳┳┴┷┷┷┸┻┻┻┼┿┿┿╂╂╂╋╋╋╋╋╋╋╋╋");
  ASSERT_EQ(shapes.size(), boxToJis.size() * 2);
  for (std::size_t i = 0; i < boxToJis.size(); ++i)
    EXPECT_EQ(sjisOfJis(boxToJis[i]), shapes.substr(i * 2, 2)) << "NEC code " << std::hex << (boxFirst + i);
}

}  // namespace
}  // namespace kiro
