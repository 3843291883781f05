/*
 * Draws label sets on a headless display and reads back the bottom row's text and attributes. A
 * 25-row screen has one attribute checked at a sample column, a 40-row screen the whole pattern of
 * fields.
 */
#include "browser/key_labels.h"

#include <gtest/gtest.h>

#include <string>

#include "browser_fixture.h"

namespace kiro::test {
namespace {

class KeyLabelsTest : public ScreenTest {};

TEST_F(KeyLabelsTest, ShortScreensWriteOneLineOfLabels) {
  struct Case {
    KeyLabelSet set;
    std::string row;
  };
  const Case cases[] = {
      {KeyLabelSet::TitleList, "    Filer   Exec   Copy   Cut   Delete     Grep   Sort   Mode  Normal  Quit"},
      {KeyLabelSet::TitleListShift, "    Option Config  User  Title   Tag       Boad   Key     ID    Date  Coment"},
      {KeyLabelSet::Viewer, std::string(51, ' ') + "ID    Ish   Print   Quit"},
      {KeyLabelSet::ViewerShift, std::string(43, ' ') + "Jump   Back  Coment  Next   Root"},
      {KeyLabelSet::EndOnly, std::string(72, ' ') + "End"},
  };
  // Each set drawn over the one before leaves nothing of it behind.
  drawKeyLabels(KeyLabelSet::TitleListShift);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    drawKeyLabels(c.set);
    EXPECT_EQ(rowText(24), c.row);
    EXPECT_EQ(display.attribute(24, 40), 0x01);
  }
}

TEST_F(KeyLabelsTest, TallScreensWriteTenReverseFields) {
  // The fixture starts at 25 rows; screen and list geometry are changed together, which moves the
  // labels to row 39.
  setScreenRows(40);
  setListGeometry(40);
  drawKeyLabels(KeyLabelSet::Viewer);
  EXPECT_EQ(rowText(39), std::string(51, ' ') + "ID    Ish   Print   Quit");
  // Spans read attribute*cells: ten fields of 6 and gaps of 4+4+4+4+4 make 80 columns.
  EXPECT_EQ(display.attrSpans(39),
            "E1*4 25*6 E1*1 25*6 E1*1 25*6 E1*1 25*6 E1*1 25*6 E1*4 25*6 E1*1 25*6 E1*1 "
            "25*6 E1*1 25*6 E1*1 25*6 E1*4");
  settings().session.optionFlags |= option::monochrome;
  drawKeyLabels(KeyLabelSet::EndOnly);
  EXPECT_EQ(rowText(39), std::string(71, ' ') + "End");
  // Column 70 is where the tenth field starts (80-4-6); with monochrome set it holds E5 instead of
  // 25.
  EXPECT_EQ(display.attribute(39, 70), 0xE5);
}

}  // namespace
}  // namespace kiro::test
