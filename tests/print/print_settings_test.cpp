/*
 * Checks how raw configuration bytes are corrected into usable print settings, which paper layouts
 * offer two columns, and how the settings editor walks its rows. The editor writes into the
 * ConfigRecord it was given, so the tests read results straight from that record and may also
 * change it between keys. The Editing helper holds both together and feeds them keys or finished
 * numbers.
 */
#include "print/print_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiro {
namespace {

// Every field is corrected on its own: lines per page is held to 3..99 and the margin to 0..20,
// while an enum byte past its last value takes the last one. So 200 lines become 99, and paper 9
// becomes 15-inch.
TEST(PrintSettings, StoredValuesOutOfRangeTakeTheNearestValidOne) {
  struct Case {
    const char* name;
    std::uint8_t printerType, paper, orientation, charSize, twoColumn, linesPerPage, margin;
    PrintSettings expected;
  } cases[] = {
      {"defaults", 0, 0, 0, 0, 0, 96, 20,
       {CommandSet::PcPr, PaperSize::A4, Orientation::Portrait, CharSize::Normal, false, 96, 20}},
      {"valid values stay", 1, 3, 1, 1, 1, 3, 0,
       {CommandSet::EscP, PaperSize::Continuous10, Orientation::Landscape, CharSize::Condensed, true, 3, 0}},
      {"below the ranges", 0, 0, 0, 0, 0, 0, 0,
       {CommandSet::PcPr, PaperSize::A4, Orientation::Portrait, CharSize::Normal, false, 3, 0}},
      {"two lines", 0, 0, 0, 0, 0, 2, 0,
       {CommandSet::PcPr, PaperSize::A4, Orientation::Portrait, CharSize::Normal, false, 3, 0}},
      {"past the ranges", 9, 9, 9, 9, 9, 200, 21,
       {CommandSet::EscP, PaperSize::Continuous15, Orientation::Landscape, CharSize::Condensed, true, 99, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord r = defaultConfig();
    r.printerType = c.printerType;
    r.paperSize = c.paper;
    r.paperOrientation = c.orientation;
    r.charSize = c.charSize;
    r.twoColumn = c.twoColumn;
    r.linesPerPage = c.linesPerPage;
    r.leftMarginMm = c.margin;
    // Must run before normalisePrintSettings(r) changes the record; otherwise the conversion would
    // only be tested on values already corrected.
    PrintSettings s = printSettingsOf(r);
    EXPECT_EQ(s.commandSet, c.expected.commandSet);
    EXPECT_EQ(s.paper, c.expected.paper);
    EXPECT_EQ(s.orientation, c.expected.orientation);
    EXPECT_EQ(s.charSize, c.expected.charSize);
    EXPECT_EQ(s.twoColumn, c.expected.twoColumn);
    EXPECT_EQ(s.linesPerPage, c.expected.linesPerPage);
    EXPECT_EQ(s.leftMarginMm, c.expected.leftMarginMm);

    // The window shows, and a job uses, the corrected values.
    normalisePrintSettings(r);
    EXPECT_EQ(r.linesPerPage, c.expected.linesPerPage);
    EXPECT_EQ(r.leftMarginMm, c.expected.leftMarginMm);
    EXPECT_EQ(r.paperSize, static_cast<std::uint8_t>(c.expected.paper));
    EXPECT_EQ(r.twoColumn, c.expected.twoColumn ? 1 : 0);
  }
}

TEST(PrintSettings, TwoColumnsOnlyWhereTheyFitThePaper) {
  // Per paper: portrait normal, portrait condensed, landscape normal,
  // landscape condensed.
  struct Case {
    PaperSize paper;
    const char* offered;
  } cases[] = {
      {PaperSize::A4, "-+-+"},   {PaperSize::B5, "---+"},           {PaperSize::B4, "-+++"},
      {PaperSize::Continuous10, "-+-+"}, {PaperSize::Continuous15, "-+++"},
  };
  for (const Case& c : cases) {
    // Counts along the `offered` string, so the loops must keep its order: orientation outside,
    // size inside. B5's "---+" thus allows two columns only at index 3, landscape condensed.
    int i = 0;
    for (Orientation o : {Orientation::Portrait, Orientation::Landscape})
      for (CharSize s : {CharSize::Normal, CharSize::Condensed}) {
        EXPECT_EQ(twoColumnOffered(c.paper, o, s), c.offered[i] == '+')
            << "paper " << int(c.paper) << " case " << i;
        ++i;
      }
  }
}

// A record and its editor, fed keys and numbers; `last` is the last step.
struct Editing {
  // Declared before `editor`, which is bound to it: members are initialised in declaration order.
  ConfigRecord config = defaultConfig();
  PrintSettingsEditor editor{config};
  EditStep last = EditStep::Edit;

  Editing& keys(std::initializer_list<KeyCode> ks) {
    // Only the step of the final key survives in `last`; an earlier Leave or StartQuestion in the
    // same list would be overwritten.
    for (KeyCode k : ks) last = editor.onKey(k);
    return *this;
  }
  // Stands for a number editor that has closed: `v` is the value typed and `k` the key that ended
  // it, which decides where the editor goes next.
  Editing& number(std::uint32_t v, ExitKey k = ExitKey::Return) {
    last = editor.onNumber(v, k);
    return *this;
  }
};

TEST(PrintSettingsEditor, ContinuousPaperSetsItsOrientationAndSkipsTheRow) {
  Editing r;
  r.keys({KeyDown, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyReturn});  // past 15-inch it stops
  EXPECT_EQ(r.config.paperSize, 4);
  // Choosing 15-inch paper forced landscape, and RETURN then passed over the orientation row. UP
  // skips it in the same way.
  EXPECT_EQ(r.config.paperOrientation, 1);
  EXPECT_EQ(r.editor.row(), SettingsRow::CharSize);
  r.keys({KeyUp});
  EXPECT_EQ(r.editor.row(), SettingsRow::Paper);

  // Starts from landscape so that the 0 below can only come from choosing 10-inch paper.
  r.config.paperOrientation = 1;
  r.keys({KeyLeft, KeyDown});  // 10-inch
  EXPECT_EQ(r.config.paperSize, 3);
  EXPECT_EQ(r.config.paperOrientation, 0);
  EXPECT_EQ(r.editor.row(), SettingsRow::CharSize);

  r.keys({KeyUp, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyDown});  // back to A4, stopping there
  EXPECT_EQ(r.config.paperSize, 0);
  EXPECT_EQ(r.editor.row(), SettingsRow::Orientation);
}

TEST(PrintSettingsEditor, TwoColumnRowIsSkippedWhenItDoesNotFit) {
  Editing r;
  // Set by hand although A4 portrait at normal size has no room for two columns; passing the row
  // must clear it as well as skip it.
  r.config.twoColumn = 1;
  r.keys({KeyReturn, KeyReturn, KeyReturn, KeyReturn});  // A4 portrait normal
  EXPECT_EQ(r.config.twoColumn, 0);
  EXPECT_EQ(r.editor.row(), SettingsRow::LinesPerPage);
  // Leaving the field upwards still stores the number, and the skipped row is skipped in this
  // direction too.
  r.number(50, ExitKey::Up);
  EXPECT_EQ(r.config.linesPerPage, 50);
  EXPECT_EQ(r.editor.row(), SettingsRow::CharSize);

  r.keys({KeyRight, KeyDown});  // condensed: two columns fit A4
  EXPECT_EQ(r.editor.row(), SettingsRow::TwoColumn);
  r.keys({KeyRight, KeyDown});
  EXPECT_EQ(r.config.twoColumn, 1);
  r.number(40, ExitKey::Up);
  EXPECT_EQ(r.editor.row(), SettingsRow::TwoColumn);
}

TEST(PrintSettingsEditor, NumberRows) {
  Editing r;
  // Four DOWNs are enough to go from the printer to the lines per page because the two-column row
  // is skipped at normal size.
  r.keys({KeyRight, KeyDown, KeyDown, KeyDown, KeyDown});
  ASSERT_EQ(r.editor.row(), SettingsRow::LinesPerPage);
  ASSERT_TRUE(r.editor.editsNumber());
  r.number(1);  // too few lines for a page: the least that works
  EXPECT_EQ(r.config.linesPerPage, 3);
  EXPECT_EQ(r.editor.row(), SettingsRow::LeftMargin);

  r.number(25);  // above 20: edited again, nothing stored
  EXPECT_EQ(r.last, EditStep::Edit);
  EXPECT_EQ(r.editor.row(), SettingsRow::LeftMargin);
  EXPECT_EQ(r.config.leftMarginMm, 20);
  // A refused margin holds the row whichever way the user tries to leave. Lines per page differs:
  // a value that is too small is raised, as 1 became 3 above.
  r.number(25, ExitKey::Up);
  EXPECT_EQ(r.editor.row(), SettingsRow::LeftMargin);

  // The margin is the last row, so going down from it with a valid number asks whether to start
  // printing.
  r.number(5, ExitKey::Down);
  EXPECT_EQ(r.last, EditStep::StartQuestion);
  EXPECT_EQ(r.config.leftMarginMm, 5);
  EXPECT_EQ(r.config.printerType, 1);

  r.editor.restart();
  EXPECT_EQ(r.editor.row(), SettingsRow::Printer);
}

TEST(PrintSettingsEditor, EscLeavesAndKeepsTheChanges) {
  Editing r;
  // Each RIGHT is written to the record at once, so ESC has nothing to save and undoes nothing.
  r.keys({KeyRight, KeyDown, KeyRight, KeyEsc});
  EXPECT_EQ(r.last, EditStep::Leave);
  EXPECT_EQ(r.config.printerType, 1);
  EXPECT_EQ(r.config.paperSize, 1);

  Editing n;
  n.keys({KeyDown, KeyDown, KeyDown, KeyDown});
  n.number(7, ExitKey::Esc);  // ESC in the number editor stores nothing
  EXPECT_EQ(n.last, EditStep::Leave);
  EXPECT_EQ(n.config.linesPerPage, 96);
}

TEST(PrintSettingsEditor, OtherKeysDoNothing) {
  Editing r;
  ConfigRecord before = r.config;
  // UP belongs here because the first row has nothing above it: the editor stays there instead of
  // wrapping to the last row.
  r.keys({KeySpace, KeyHome, KeyUp, makeKey(0x1E, 'a')});
  EXPECT_EQ(r.last, EditStep::Edit);
  EXPECT_EQ(r.editor.row(), SettingsRow::Printer);
  EXPECT_EQ(r.config, before);
}

}  // namespace
}  // namespace kiro
