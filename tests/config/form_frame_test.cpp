/*
 * Opens each of the four forms while the screen allocation is made to fail, and checks that it
 * returns without reading a key or changing the rows looked at.
 */
#include "config/form_frame.h"

#include <cstring>

#include "config/config_file_screen.h"
#include "config/id_book_window.h"
#include "config/option_screen.h"
#include "config/user_command_screen.h"
#include "form_fixture.h"
#include "logindex/title_record.h"

namespace kiro::test {
namespace {

class FormFrame : public FormTest {};

TEST_F(FormFrame, WithoutMemoryForTheScreenNoFormOpens) {
  ASSERT_TRUE(openIdBook());
  // The ID book window ignores lines without a writer, so the kind and author must be valid or its
  // case would pass without reaching the allocation.
  TitleRecord message{};
  message.kind = static_cast<std::uint8_t>(LineKind::BoardMessage);
  std::strcpy(message.authorId, "PCS00001  ");
  struct Case {
    const char* name;
    void (*open)(const TitleRecord&);
  } cases[] = {
      {"options", [](const TitleRecord&) { startupOptionsScreen(); }},
      {"KIRO.CFG", [](const TitleRecord&) { configFileScreen(); }},
      {"user commands", [](const TitleRecord&) { userCommandScreen(); }},
      {"ID book", [](const TitleRecord& r) { idBookWindow(r); }},
  };
  textScreen().putText(4, 0, 0xE1, "the list");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Armed anew in each round, as it covers one allocation.
    textScreen().failNextAllocation();
    c.open(message);
    EXPECT_EQ(keys.consumed(), 0u);
    EXPECT_EQ(rowNow(4), "the list");
    // The bottom row is where forms put their key labels.
    EXPECT_EQ(rowNow(24), "");
  }
}

}  // namespace
}  // namespace kiro::test
