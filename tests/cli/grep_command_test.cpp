#include "cli/grep_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "../../tools/log_generator.h"
#include "cli_fixture.h"
#include "msgops/shell_log.h"
#include "msgops/title_output.h"
#include "platform/screen/sjis_unicode.h"
#include "search/log_message_lines.h"
#include "search/message_search.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::runCommand;
using test::TempDir;

// What the title list's Grep and its step key find for `key`, one after
// the other from the first record, as Title output lines.
std::string listGrep(const std::string& log, const std::string& key) {
  ShellLog opened;
  EXPECT_TRUE(opened.open(log, STDERR_FILENO));
  Result<std::string> sjisKey = utf8ToSjis(key);
  EXPECT_TRUE(sjisKey.has_value());
  MessageSearch search(*sjisKey);
  LogMessageLines lines(opened.reader());
  const TitleStore& store = opened.store();
  std::string found;
  for (std::optional<std::uint32_t> hit = findFirst(store, search, lines); hit;
       hit = findFrom(store, search, lines, *hit, SearchDirection::Forward))
    found += outputLine(TitleOutputForm::Title, store.recordAt(*hit), 0, "");
  return found;
}

// A log large enough that the search is shared among several workers: the
// lines are those the list's Grep steps through, for keys found in many
// messages, in a few, in none, in several forms.
TEST(GrepCommand, FindsWhatTheTitleListsGrepFinds) {
  TempDir dir;
  const std::string log = dir.file("generated.log");
  std::FILE* out = std::fopen(log.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  kirotools::Generator(7, 6'000'000, out, nullptr).run();
  std::fclose(out);

  for (const std::string key : {"ＥＭＳ", "ems", "えむえす", "ぼーど", "ボード", "ﾎﾞｰﾄﾞ", "PC VAN", "re:", "1225",
                                 "みつからない言葉"}) {
    SCOPED_TRACE(key);
    const std::string expected = listGrep(log, key);
    test::CommandRun r = runCommand({"--grep", key, log});
    EXPECT_EQ(r.code, expected.empty() ? 1 : 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  for (const std::string key : {"ems", "どらいば", "Re:"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(runCommand({"--grep", key, test::sampleLog}).out, listGrep(test::sampleLog, key));
  }
}

}  // namespace
}  // namespace kiro
