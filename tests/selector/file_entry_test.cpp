/*
 * Checks how a directory entry becomes a line of the file list, and how such lines are sorted. The
 * found helper builds the FindBuffer that a directory search would give; formatEntry turns it into
 * a FileEntry, whose text is compared byte for byte. The sort test formats its entries first and
 * numbers them, since sortEntries works on finished FileEntry values. Names go in as UTF-8 and the
 * list text comes out in Shift JIS.
 */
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
  // The 32-bit size stops at FFFFFFFFh instead of wrapping, so 5000000000 is held exactly only in
  // size64.
  f.size = static_cast<std::uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  f.attribute = attr;
  // MS-DOS packing: years since 1980 from bit 9, month from bit 5, day below. 1994-03-05 gives 14,
  // 3 and 5, or 1C65h. A year before 1980 does not fit.
  f.date = static_cast<std::uint16_t>(((y - 1980) << 9) | (mo << 5) | d);
  // Hour from bit 11, minute from bit 5; the seconds bits stay 0. 09:07 gives 48E0h.
  f.time = static_cast<std::uint16_t>((h << 11) | (mi << 5));
  return f;
}

TEST(FileEntry, ListingColumns) {
  struct Case {
    const char* name;
    FindBuffer in;
    std::string text;  // Shift JIS, 46 bytes: name 21, blank, size 8, 2 blanks, date, blank, time
  };
  // A name over 21 cells keeps up to 6 cells of head and 14 of tail around the '~'. In the kana
  // case a third kana would need cell 7, so the head ends at 5 and a blank fills the column.
  // 123456789 / 1024 is cut down to 120563K.
  const Case cases[] = {
      {"name without extension", found("README", 1234, AttrArchive, 1994, 3, 5, 9, 7),
       "README                " "    1234  " "94-03-05 09:07"},
      {"case kept, attributes not shown", found("kiro.log", 7, AttrArchive | AttrReadOnly, 2026, 12, 20, 23, 59),
       "kiro.log              " "       7  " "26-12-20 23:59"},
      {"directory", found("OLD", 0, AttrDirectory, 1994, 3, 5, 9, 7),
       "OLD                   " "   <DIR>  " "94-03-05 09:07"},
      {"parent", found("..", 0, AttrDirectory, 1994, 3, 5, 9, 7),
       "..                    " "   <DIR>  " "94-03-05 09:07"},
      {"dot name", found(".profile", 10, AttrArchive | AttrHidden, 1994, 3, 5, 9, 7),
       ".profile              " "      10  " "94-03-05 09:07"},
      {"date-named logs show whole", found("pcvan-1990-05-12.log", 99999999, AttrArchive, 1994, 3, 5, 9, 7),
       "pcvan-1990-05-12.log  " "99999999  " "94-03-05 09:07"},
      {"21 cells fit", found("pcvan-1990-05-12a.log", 1, AttrArchive, 1994, 3, 5, 9, 7),
       "pcvan-1990-05-12a.log " "       1  " "94-03-05 09:07"},
      {"longer: head, '~', the larger tail", found("pcvan-capture-1994-03.log", 5, AttrArchive, 1994, 3, 5, 9, 7),
       "pcvan-~re-1994-03.log " "       5  " "94-03-05 09:07"},
      {"nine digits in K", found("big", 123456789, AttrArchive, 1994, 3, 5, 9, 7),
       "big                   " " 120563K  " "94-03-05 09:07"},
      {"UTF-8 name shown in Shift JIS", found("日本語.log", 5, AttrArchive, 1994, 3, 5, 9, 7),
       test::sjis("日本語.log           ") + " " "       5  " "94-03-05 09:07"},
      {"double-width characters cut whole",
       found("aあいうえおかきくけこ.log", 5, AttrArchive, 1994, 3, 5, 9, 7),
       test::sjis("aあい~かきくけこ.log ") + " " "       5  " "94-03-05 09:07"},
      {"control byte", found("a\nb", 5, AttrArchive, 1994, 3, 5, 9, 7),
       "a?b                   " "       5  " "94-03-05 09:07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileEntry e;
    formatEntry(c.in, e);
    EXPECT_EQ(std::string(e.entryText), c.text);
    // Bytes equal screen cells here, as a double-width Shift JIS character takes two of each.
    EXPECT_EQ(std::string(e.entryText).size(), 46u);
    // Only the shown text is shortened and converted; the name field keeps the full UTF-8 name.
    EXPECT_EQ(std::string(e.name), c.in.name);
  }
}

// Names that differ only at their end, the usual case for logs named by
// date, stay apart on the screen however long they are.
TEST(FileEntry, NamesDifferingAtTheEndStayApart) {
  const char* pairs[][2] = {
      {"pcvan-1990-05-12.log", "pcvan-1990-06-12.log"},
      {"pcvan-capture-session-1990-05-12.log", "pcvan-capture-session-1990-06-12.log"},
      {"log-of-the-evening-sessions-1991-12-31-part-1.txt", "log-of-the-evening-sessions-1991-12-31-part-2.txt"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p[0]);
    EXPECT_NE(nameColumn(p[0]), nameColumn(p[1]));
    // These names are ASCII, so the byte count is the cell count, whether padded or cut.
    EXPECT_EQ(nameColumn(p[0]).size(), static_cast<std::size_t>(nameCells));
  }
}

TEST(FileEntry, SortKeys) {
  std::vector<FindBuffer> in = {
      found("b.txt", 123456, AttrArchive, 1999, 12, 31, 23, 0), found("a.log", 99999, AttrArchive, 2001, 1, 1, 0, 0),
      found("sub", 0, AttrDirectory, 1994, 1, 1, 0, 0),        found("c", 5000000000ull, AttrArchive, 1994, 1, 1, 0, 1),
      found("d.log", 99999, AttrArchive, 1980, 1, 1, 0, 0),
  };
  // Each call formats fresh entries in the order of the input, so no result depends on an earlier
  // sort.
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
  // No extension sorts first. Ties keep directory order, not name order: sub comes before c.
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
