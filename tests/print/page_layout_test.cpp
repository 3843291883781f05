#include "print/page_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/jis_code.h"
#include "support/sjis_convert.h"

namespace kiro {
namespace {

using namespace std::string_literals;
using Pages = std::vector<std::vector<std::string>>;

constexpr char endLine[] = "----- [ End Of Message ] -----";

// A message of `count` lines named "0", "1", ... and the end line.
struct Message {
  std::vector<std::string> texts;
  std::vector<std::string_view> views;

  explicit Message(int count) {
    for (int i = 0; i < count; ++i) texts.push_back(std::to_string(i));
    texts.push_back(endLine);
    for (const std::string& t : texts) views.push_back(t);
  }
  PrintedMessage as(LineKind kind, std::string_view header = "H", std::string_view title = "T") const {
    return {kind, header, title, views};
  }
};

PrintSettings settings(std::uint8_t linesPerPage, bool twoColumn) {
  PrintSettings s;
  s.linesPerPage = linesPerPage;
  s.twoColumn = twoColumn;
  s.leftMarginMm = 0;
  return s;
}

// Reads a PC-PR job in normal size back into pages of printed rows (Shift
// JIS text, the column tab as '\t'), checking the framing on the way: the
// initialise sequence first and the reset last.
Pages decode(const std::string& job) {
  Pages pages(1);
  const std::string init = "\x1C\x41", start = "\x1B\x4B", end = "\x1B\x48\x1B\x65\x31\x31\r\n";
  EXPECT_EQ(job.substr(0, 2), init);
  EXPECT_EQ(job.substr(job.size() - 2), init);
  std::size_t i = 2, last = job.size() - 2;
  while (i < last) {
    if (job[i] == '\x0C') {
      pages.emplace_back();
      ++i;
      continue;
    }
    if (job.compare(i, 6, "\x1B\x28\x30\x36\x35\x2E") == 0) {  // column tab set once per job
      i += 6;
      continue;
    }
    if (job.compare(i, 2, start) != 0) {
      ADD_FAILURE() << "unexpected byte at " << i;
      return pages;
    }
    i += 2;
    std::string row;
    while (i < last && job.compare(i, end.size(), end) != 0) {
      if (job[i] == '\0') {
        row.push_back(job[i + 1]);
      } else {
        std::uint16_t s = jisToSjis(static_cast<std::uint8_t>(job[i]), static_cast<std::uint8_t>(job[i + 1]));
        row.push_back(static_cast<char>(s >> 8));
        row.push_back(static_cast<char>(s & 0xFF));
      }
      i += 2;
    }
    i += end.size();
    pages.back().push_back(row);
  }
  // Every page ends with a form feed, so the last "page" must be empty.
  EXPECT_TRUE(pages.back().empty()) << "rows after the last form feed";
  pages.pop_back();
  return pages;
}

Pages print(const PrintSettings& s, const PrintedMessage& m) { return decode(buildPrintJob(s, m)); }

TEST(PageLayout, OneAndTwoColumnsOnShortPages) {
  struct Case {
    const char* name;
    int lines;
    LineKind kind;
    std::uint8_t linesPerPage;
    bool twoColumn;
    Pages expected;
  } cases[] = {
      {"short message, two columns allowed, one column", 10, LineKind::BoardMessage, 96, true,
       {{"H", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}}},
      {"one column, three pages", 7, LineKind::BoardMessage, 3, false, {{"H", "0", "1"}, {"2", "3", "4"}, {"5", "6"}}},
      {"two columns", 7, LineKind::BoardMessage, 3, true, {{"H\t2", "0\t3", "1\t4"}, {"5", "6"}}},
      // The right column runs out on the first page's last row: one page, no
      // empty one after it.
      {"two columns end with the page", 5, LineKind::BoardMessage, 3, true, {{"H\t2", "0\t3", "1\t4"}}},
      // The fit test counts the header: header and two lines fill a page of
      // three; header and three lines do not fit it, and two columns keep
      // them on one page (the right column ends mid-page).
      {"header and lines fill the page", 2, LineKind::BoardMessage, 3, true, {{"H", "0", "1"}}},
      {"a page of lines under the header", 3, LineKind::BoardMessage, 3, true, {{"H\t2", "0\t", "1"}}},
      {"mail keeps its stricter test", 3, LineKind::Mail, 4, true, {{"H\t", "0", "1", "2"}}},
      {"no lines: the end line is printed", 0, LineKind::BoardMessage, 3, false, {{"H", endLine}}},
      {"no lines, two columns", 0, LineKind::BoardMessage, 3, true, {{"H", endLine}}},
      {"one line", 1, LineKind::BoardMessage, 3, false, {{"H", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Message m(c.lines);
    EXPECT_EQ(print(settings(c.linesPerPage, c.twoColumn), m.as(c.kind)), c.expected);
  }
}

TEST(PageLayout, NoticeAndSoftwareListHeadersTakeTwoRows) {
  const std::string notice = test::sjis("お知らせ");
  Message m(3);
  // One column: the header brings its own blank line and the first page has
  // room for one line under it.
  EXPECT_EQ(print(settings(3, false), m.as(LineKind::Notice, "ignored")), (Pages{{notice + "\r\n", "0"}, {"1", "2"}}));
  EXPECT_EQ(print(settings(3, false), m.as(LineKind::OslList, "ignored", "T")), (Pages{{"T\n\r", "0"}, {"1", "2"}}));
  // Two columns: the header is the text alone, one row.
  Message longer(6);
  EXPECT_EQ(print(settings(3, true), longer.as(LineKind::Notice)), (Pages{{notice + "\t2", "0\t3", "1\t4"}, {"5"}}));
  EXPECT_EQ(print(settings(3, true), longer.as(LineKind::OslList)), (Pages{{"T\t2", "0\t3", "1\t4"}, {"5"}}));
}

TEST(PageLayout, LongMessageInTwoColumnsPrintsEveryLineOnce) {
  // Past 255 lines the columns go on: reading each page's left column, then
  // its right one, gives the header and every line once, in order.
  for (int count : {300, 1000}) {
    SCOPED_TRACE(count);
    Message m(count);
    const std::uint8_t pageRows = 96;
    Pages pages = print(settings(pageRows, true), m.as(LineKind::BoardMessage));
    std::vector<std::string> read;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      if (p + 1 < pages.size()) {
        EXPECT_EQ(pages[p].size(), pageRows) << "page " << p;
      }
      std::vector<std::string> rightColumn;
      for (const std::string& row : pages[p]) {
        std::size_t tab = row.find('\t');
        read.push_back(row.substr(0, tab));
        if (tab != std::string::npos && tab + 1 < row.size()) rightColumn.push_back(row.substr(tab + 1));
      }
      read.insert(read.end(), rightColumn.begin(), rightColumn.end());
    }
    std::vector<std::string> expected{"H"};
    expected.insert(expected.end(), m.texts.begin(), m.texts.end() - 1);
    EXPECT_EQ(read, expected);
  }
}

TEST(PageLayout, LongHeaderStaysWholeInTwoColumns) {
  std::string header(300, 'h');
  Message m(10);
  Pages pages = print(settings(3, true), m.as(LineKind::BoardMessage, header));
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages[0][0], header + "\t2");
}

TEST(PageLayout, JobOfEachCommandSetIsFramedByInitAndReset) {
  Message m(1);
  for (CommandSet set : {CommandSet::PcPr, CommandSet::EscP}) {
    PrintSettings s = settings(96, false);
    s.commandSet = set;
    std::string job = buildPrintJob(s, m.as(LineKind::BoardMessage));
    std::string init = set == CommandSet::PcPr ? "\x1C\x41" : "\x1B\x40";
    EXPECT_EQ(job.substr(0, 2), init);
    EXPECT_EQ(job.substr(job.size() - 3), "\x0C" + init);
  }
}

}  // namespace
}  // namespace kiro
