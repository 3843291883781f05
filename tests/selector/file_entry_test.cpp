#include "selector/file_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sjis_convert.h"

namespace kiro {
namespace {

FindBuffer found(const std::string& name, std::uint64_t size, std::uint8_t attr, int y, int mo, int d, int h,
                 int mi) {
  FindBuffer f;
  f.name = name;
  f.size64 = size;
  f.size = static_cast<std::uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  f.attribute = attr;
  f.date = static_cast<std::uint16_t>(((y - 1980) << 9) | (mo << 5) | d);
  f.time = static_cast<std::uint16_t>((h << 11) | (mi << 5));
  return f;
}

TEST(FileEntry, ListingColumns) {
  struct Case {
    const char* name;
    FindBuffer in;
    std::string text;  // Shift JIS, 46 bytes
  };
  const Case cases[] = {
      {"8.3 name without extension", found("README", 1234, AttrArchive, 1994, 3, 5, 9, 7),
       "README       " "    1234  " "94-03-05 09:07  - - - A"},
      {"8.3 name keeps its case", found("kiro.log", 7, AttrArchive | AttrReadOnly, 2026, 12, 20, 23, 59),
       "kiro    .log " "       7  " "26-12-20 23:59  R - - A"},
      {"directory", found("OLD", 0, AttrDirectory, 1994, 3, 5, 9, 7),
       "OLD          " "   <DIR>  " "94-03-05 09:07  - - - -"},
      {"parent", found("..", 0, AttrDirectory, 1994, 3, 5, 9, 7),
       "..           " "   <DIR>  " "94-03-05 09:07  - - - -"},
      {"dot name, hidden", found(".profile", 10, AttrArchive | AttrHidden, 1994, 3, 5, 9, 7),
       ".profile     " "      10  " "94-03-05 09:07  - H - A"},
      {"not 8.3 but 12 cells", found("a.b.c", 0, AttrArchive, 1994, 3, 5, 9, 7),
       "a.b.c        " "       0  " "94-03-05 09:07  - - - A"},
      {"long name keeps both ends", found("pcvan-1994-03.log", 99999999, AttrArchive, 1994, 3, 5, 9, 7),
       "pcvan-~3.log " "99999999  " "94-03-05 09:07  - - - A"},
      {"nine digits in K", found("big", 123456789, AttrArchive, 1994, 3, 5, 9, 7),
       "big          " " 120563K  " "94-03-05 09:07  - - - A"},
      {"device", found("fifo", 0, AttrSystem, 1994, 3, 5, 9, 7),
       "fifo         " "       0  " "94-03-05 09:07  - - S -"},
      {"UTF-8 name shown in Shift JIS", found("日本語.log", 5, AttrArchive, 1994, 3, 5, 9, 7),
       test::sjis("日本語.log  ") + " " "       5  " "94-03-05 09:07  - - - A"},
      {"control byte", found("a\nb", 5, AttrArchive, 1994, 3, 5, 9, 7),
       "a?b          " "       5  " "94-03-05 09:07  - - - A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileEntry e;
    formatEntry(c.in, e);
    EXPECT_EQ(std::string(e.entryText), c.text);
    EXPECT_EQ(std::string(e.entryText).size(), 46u);
    EXPECT_EQ(std::string(e.name), c.in.name);
  }
}

TEST(FileEntry, SortKeys) {
  std::vector<FindBuffer> in = {
      found("b.txt", 123456, AttrArchive, 1999, 12, 31, 23, 0), found("a.log", 99999, AttrArchive, 2001, 1, 1, 0, 0),
      found("sub", 0, AttrDirectory, 1994, 1, 1, 0, 0),        found("c", 5000000000ull, AttrArchive, 1994, 1, 1, 0, 1),
      found("d.log", 99999, AttrArchive, 1980, 1, 1, 0, 0),
  };
  auto sorted = [&](SelectorSortKey key, bool desc) {
    std::vector<FileEntry> es(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      formatEntry(in[i], es[i]);
      es[i].entrySerial = static_cast<std::uint32_t>(i);
    }
    sortEntries(es.data(), static_cast<std::uint32_t>(es.size()), key, desc);
    std::string names;
    for (const FileEntry& e : es) names += std::string(e.name) + " ";
    return names;
  };
  EXPECT_EQ(sorted(SelectorSortKey::Name, false), "a.log b.txt c d.log sub ");
  EXPECT_EQ(sorted(SelectorSortKey::Extension, false), "sub c a.log d.log b.txt ");
  // The directory between the five- and six-digit sizes; equal sizes in
  // directory order both ways; sizes past 32 bits by their value.
  EXPECT_EQ(sorted(SelectorSortKey::Size, false), "a.log d.log sub b.txt c ");
  EXPECT_EQ(sorted(SelectorSortKey::Size, true), "c b.txt sub a.log d.log ");
  // Dates by the full year: 2001 after 1999.
  EXPECT_EQ(sorted(SelectorSortKey::Date, false), "d.log sub c b.txt a.log ");
}

}  // namespace
}  // namespace kiro
