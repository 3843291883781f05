/*
 * Checks file search, DOS time packing, free-space queries and file name padding against the
 * host's own file system and clock conversion. A search keeps its position in a `FindBuffer`:
 * `findFirstFile` starts it, `findNextFile` goes on with the same buffer, and a failing Status
 * ends it. The remaining tests are independent calls with fixed expected values, apart from free
 * space, where two calls are compared with each other.
 */
#include "platform/dos/directory_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kiro {
namespace {

class DirectoryListing : public ::testing::Test {
 protected:
  test::TempDir dir;
};

// Names are sorted because a directory gives them in no fixed order. Any failure ends the loop, so
// a missing directory looks the same here as a pattern without matches.
std::vector<std::string> findAll(const std::string& pattern) {
  std::vector<std::string> names;
  FindBuffer buf;
  for (Status s = findFirstFile(pattern, buf); s; s = findNextFile(buf)) names.push_back(buf.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DirectoryListing, FindFollowsThePatternRules) {
  dir.write("a.log", "1");
  dir.write("b.LOG", "22");
  dir.write("readme", "");
  dir.write(".hidden", "");
  dir.write("x[1].log", "");
  ::mkdir(dir.file("sub").c_str(), 0700);
  std::string d = dir.path() + "/";
  using V = std::vector<std::string>;
  // Letter case counts, brackets stand for themselves, and "*.*" also finds names without a dot,
  // such as "readme".
  struct Case {
    const char* pattern;
    V names;
  } cases[] = {
      {"*", V{".", "..", ".hidden", "a.log", "b.LOG", "readme", "sub", "x[1].log"}},
      {"*.*", V{".", "..", ".hidden", "a.log", "b.LOG", "readme", "sub", "x[1].log"}},
      {"*.log", V{"a.log", "x[1].log"}},
      {"?.LOG", V{"b.LOG"}},
      {"x[1].log", V{"x[1].log"}},
      {"A.LOG", V{}},
      {"sub", V{"sub"}},
      {"nothing*", V{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(findAll(d + c.pattern), c.names);
  }
  FindBuffer buf;
  ASSERT_TRUE(findFirstFile(d + "b.LOG", buf));
  EXPECT_EQ(buf.size, 2u);
  EXPECT_EQ(buf.attribute & AttrDirectory, 0);
  EXPECT_NE(buf.attribute & AttrArchive, 0);
  ASSERT_TRUE(findFirstFile(d + "sub", buf));
  EXPECT_NE(buf.attribute & AttrDirectory, 0);
  ASSERT_TRUE(findFirstFile(d + ".hidden", buf));
  EXPECT_NE(buf.attribute & AttrHidden, 0);
  std::vector<std::string> root = findAll("/*");
  EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);  // the root has no parent entry
  Status none = findFirstFile(d + "nosuchdir/*", buf);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, ErrorCode::NotFound);
}

TEST(DosDateTime, PacksLocalTimeInTwoSecondSteps) {
  struct tm tm {};
  tm.tm_year = 1996 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 59;
  // Lets mktime work out whether daylight saving time applies.
  tm.tm_isdst = -1;
  std::uint16_t time = 0, date = 0;
  toDosDateTime(std::mktime(&tm), time, date);
  // Seconds are stored halved: 59 becomes 29, so the odd second is lost.
  EXPECT_EQ(time, (13 << 11) | (45 << 5) | 29);
  // Years count from 1980, so 1996 is stored as 16; months count from 1, unlike tm_mon.
  EXPECT_EQ(date, (16 << 9) | (1 << 5) | 15);
  toDosDateTime(0, time, date);  // before 1980
  EXPECT_EQ(time, 0);
  // An earlier time is raised to the first day the format can hold, 1 January 1980, at midnight.
  EXPECT_EQ(date, (1 << 5) | 1);
}

TEST(DiskFree, GivesBytesAndFailsForAMissingPath) {
  auto free64 = diskFree64("/");
  ASSERT_TRUE(free64);
  auto free32 = diskFree("/");
  ASSERT_TRUE(free32);
  // The 32-bit figure stops at its maximum instead of wrapping: 5 GiB free is reported as
  // 4294967295 bytes.
  EXPECT_EQ(*free32, *free64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : *free64);
  auto missing = diskFree("/no/such/dir");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
}

TEST(PadFileName, EightDotThreeWithoutCuttingACharacter) {
  // The result fills 12 columns: eight for the name, then the dot and three for the extension, or
  // four spaces if there is none.
  EXPECT_EQ(padFileName("readme.txt"), "readme  .txt");
  EXPECT_EQ(padFileName("MAKEFILE"), "MAKEFILE    ");
  EXPECT_EQ(padFileName(".."), "..          ");
  EXPECT_EQ(padFileName("averylongname.html"), "averylon.htm");
  // A double-byte character is never cut in two: 7 bytes of "ab" + three
  // two-byte characters leave the last one out.
  EXPECT_EQ(padFileName("ab\x82\xA0\x82\xA2\x82\xA4\x82\xA6.txt"), "ab\x82\xA0\x82\xA2\x82\xA4.txt");
}

}  // namespace
}  // namespace kiro
