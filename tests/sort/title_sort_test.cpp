#include "sort/title_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dos/fault_plan.h"
#include "sort/block_sort.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

constexpr std::uint32_t perBlock = TitleStore::recordsPerBlock;

// A record whose sort fields come from a small pool, so that equal keys
// meet inside a block and across blocks.
struct Fields {
  std::string board, id, date, number, title;
};

void setText(char* field, std::size_t width, const std::string& s) {
  std::memset(field, 0, width);
  std::memcpy(field, s.data(), std::min(s.size(), width - 1));
}

Fields fieldsFor(std::uint32_t i, std::mt19937& rng) {
  static const char* boards[] = {"NETNEWS", "OSL", "\xb1\xb2\xb3", "\x93\xfa\x96\x7b", "ABC"};
  static const char* dates[] = {"94/03/05", "93/12/31", "94/03/05", "95/01/01"};
  static const char* titles[] = {"1st",  "\xb6\xc5",         "\xe0\x40 high", "Zebra",
                                 "alpha", "\x82\xa0 kana", "1st"};
  Fields f;
  f.board = boards[rng() % 5];
  // Some records carry no ID or date, as notices and software lists do.
  f.id = (rng() % 6 == 0) ? "" : "PCS" + std::to_string(10000 + rng() % 7) + "  ";
  f.date = (rng() % 7 == 0) ? "" : std::string(dates[rng() % 4]) + "  ";
  char num[8];
  std::snprintf(num, sizeof num, "%4u", static_cast<unsigned>(1 + rng() % 40));
  f.number = num;
  f.title = titles[(i * 7 + rng()) % 7];
  return f;
}

void fillStore(TitleStore& store, std::uint32_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  for (std::uint32_t i = 0; i < n; ++i) {
    auto slot = store.nextSlot();
    ASSERT_TRUE(slot.has_value());
    TitleRecord& r = **slot;
    Fields f = fieldsFor(i, rng);
    r.serial = i;
    r.logOffset = 1000 + i * 37;
    r.lineNumber = 1 + i * 3;
    r.flags = static_cast<std::uint8_t>(i % 3 == 0 ? FlagMarked : 0);
    r.scopeMark = static_cast<std::uint8_t>(rng() % 2);
    setText(r.authorId, authorIdSize, f.id);
    setText(r.postDate, postDateSize, f.date);
    std::string line = f.board;
    line.resize(11, ' ');
    line += f.number + " " + f.title;
    setText(r.titleLine, titleLineSize, line);
    store.commit();
  }
}

std::vector<TitleRecord> snapshot(const TitleStore& store, std::uint32_t n) {
  std::vector<TitleRecord> v;
  for (std::uint32_t i = 0; i < n; ++i) v.push_back(store.recordAt(i));
  return v;
}

std::vector<std::uint32_t> serials(const std::vector<TitleRecord>& v) {
  std::vector<std::uint32_t> s;
  for (const TitleRecord& r : v) s.push_back(r.serial);
  return s;
}

// The order the title list must show, worked out from the rules rather than
// from the engine: within a block by key then serial; after the merge by key,
// equal keys taking whole blocks in block order (ascending) or reverse block
// order (descending), in serial order inside each block.
std::vector<std::uint32_t> expectedOrder(const std::vector<TitleRecord>& before, const SortKey& key, bool merged) {
  struct Item {
    std::string k;
    std::uint32_t block, serial;
  };
  std::vector<Item> items;
  for (std::uint32_t i = 0; i < before.size(); ++i) {
    const auto* p = reinterpret_cast<const char*>(&before[i]);
    std::string k;
    if (key.comparison == SortComparison::LogPosition) {
      std::uint32_t s = before[i].serial;
      for (int b = 3; b >= 0; --b) k.push_back(static_cast<char>(s >> (8 * b)));
    } else {
      k.assign(p + key.keyOffset, key.keyLength);
    }
    items.push_back({k, merged ? i / perBlock : 0, before[i].serial});
  }
  const bool desc = key.comparison == SortComparison::Bytes && key.direction == SortDirection::Descending;
  auto keyLess = [&](const std::string& a, const std::string& b) {
    int c = std::memcmp(a.data(), b.data(), a.size());
    return desc ? c > 0 : c < 0;
  };
  std::vector<std::uint32_t> out;
  if (!merged) {
    // Per block only.
    for (std::size_t start = 0; start < items.size(); start += perBlock) {
      auto first = items.begin() + start;
      auto last = items.begin() + std::min(items.size(), start + perBlock);
      std::sort(first, last, [&](const Item& a, const Item& b) {
        if (keyLess(a.k, b.k)) return true;
        if (keyLess(b.k, a.k)) return false;
        return a.serial < b.serial;
      });
    }
  } else {
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
      if (keyLess(a.k, b.k)) return true;
      if (keyLess(b.k, a.k)) return false;
      if (a.block != b.block) return desc ? a.block > b.block : a.block < b.block;
      return a.serial < b.serial;
    });
  }
  for (const Item& it : items) out.push_back(it.serial);
  return out;
}

class TitleSortTest : public ::testing::Test {
 protected:
  void SetUp() override { setSortWorkDirectory(dir.path()); }
  void TearDown() override {
    setSortWorkDirectory("");
    sortOrder() = SortOrderLog;
  }
  bool workFileLeft() const { return std::filesystem::exists(dir.file("KIROSORT.TMP")); }

  test::TempDir dir;
};

TEST_F(TitleSortTest, EveryOrderMatchesTheRulesPerBlockAndAfterTheMerge) {
  struct Case {
    const char* name;
    int choice;
    SortDirection dir;
  };
  const Case cases[] = {
      {"board asc", 0, SortDirection::Ascending}, {"board desc", 0, SortDirection::Descending},
      {"id asc", 1, SortDirection::Ascending},    {"id desc", 1, SortDirection::Descending},
      {"date asc", 2, SortDirection::Ascending},  {"date desc", 2, SortDirection::Descending},
      {"number asc", 3, SortDirection::Ascending}, {"number desc", 3, SortDirection::Descending},
      {"title asc", 4, SortDirection::Ascending}, {"title desc", 4, SortDirection::Descending},
      {"log order", 5, SortDirection::Descending},  // the log order ignores the direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t n : {perBlock - 3, 3 * perBlock + 17, 11 * perBlock + 1}) {  // one, four and twelve runs
      SCOPED_TRACE(n);
      TitleStore store;
      fillStore(store, n);
      // Start from a shuffled store, as after an earlier sort: the ties of
      // the merge follow the blocks, not the serials.
      ASSERT_TRUE(sortRecords(store, n, titleSortKey(4, SortDirection::Descending)));
      std::vector<TitleRecord> before = snapshot(store, n);
      SortKey key = titleSortKey(c.choice, c.dir);

      std::vector<std::byte*> blocks;
      for (std::size_t b = 0; b < store.blockCount(); ++b) blocks.push_back(reinterpret_cast<std::byte*>(store.blockRecords(b)));
      for (std::size_t b = 0; b < blocks.size(); ++b)
        sortBlock(blocks[b], store.recordsInBlock(b), key);
      EXPECT_EQ(serials(snapshot(store, n)), expectedOrder(before, key, false));

      std::vector<TitleRecord> perBlockSorted = snapshot(store, n);
      ASSERT_TRUE(sortRecords(store, n, key));
      EXPECT_EQ(serials(snapshot(store, n)), expectedOrder(perBlockSorted, key, true));
      EXPECT_FALSE(workFileLeft());
    }
  }
}

TEST_F(TitleSortTest, DescendingTiesTakeTheLaterBlockFirst) {
  // Every record has the same date: within a block the log order stays, and
  // the merge takes the later block's records first.
  TitleStore store;
  fillStore(store, 2 * perBlock + 2);
  for (std::uint32_t i = 0; i < store.fullCount(); ++i) setText(store.recordAt(i).postDate, postDateSize, "94/03/05  ");
  ASSERT_TRUE(sortRecords(store, store.fullCount(), titleSortKey(2, SortDirection::Descending)));
  std::vector<std::uint32_t> want;
  for (std::uint32_t s = 2 * perBlock; s < 2 * perBlock + 2; ++s) want.push_back(s);
  for (std::uint32_t s = perBlock; s < 2 * perBlock; ++s) want.push_back(s);
  for (std::uint32_t s = 0; s < perBlock; ++s) want.push_back(s);
  EXPECT_EQ(serials(snapshot(store, store.fullCount())), want);
}

TEST_F(TitleSortTest, UnsignedBytesAndEmptyFieldsOrder) {
  TitleStore store;
  fillStore(store, 6);
  const char* titles[] = {"\xe0\x40", "\xb1", "9", "\x82\xa0", "", "A"};
  for (std::uint32_t i = 0; i < 6; ++i) {
    std::string line(16, ' ');
    setText(store.recordAt(i).titleLine, titleLineSize, line + titles[i]);
    setText(store.recordAt(i).authorId, authorIdSize, i % 2 ? "" : "PCS00001  ");
  }
  ASSERT_TRUE(sortRecords(store, 6, titleSortKey(4, SortDirection::Ascending)));
  // empty, digit, letter, lead byte 0x82, katakana 0xB1, lead byte 0xE0
  EXPECT_EQ(serials(snapshot(store, 6)), (std::vector<std::uint32_t>{4, 2, 5, 3, 1, 0}));
  ASSERT_TRUE(sortRecords(store, 6, titleSortKey(1, SortDirection::Ascending)));
  EXPECT_EQ(serials(snapshot(store, 6)), (std::vector<std::uint32_t>{1, 3, 5, 0, 2, 4}));
  ASSERT_TRUE(sortRecords(store, 6, titleSortKey(1, SortDirection::Descending)));
  EXPECT_EQ(serials(snapshot(store, 6)), (std::vector<std::uint32_t>{0, 2, 4, 1, 3, 5}));
}

TEST_F(TitleSortTest, LogOrderComesBackExactlyWithFlagsKept) {
  TitleStore store;
  const std::uint32_t n = 4 * perBlock + 100;
  fillStore(store, n);
  std::vector<TitleRecord> original = snapshot(store, n);
  store.recordAt(5).flags |= FlagDeleted;
  original[5].flags |= FlagDeleted;
  ASSERT_TRUE(sortRecords(store, n, titleSortKey(0, SortDirection::Ascending)));
  ASSERT_TRUE(restoreOrder(store, 0));
  EXPECT_EQ(sortOrder(), SortOrderAscending);  // the caller clears it
  std::vector<TitleRecord> back = snapshot(store, n);
  EXPECT_EQ(std::memcmp(back.data(), original.data(), n * sizeof(TitleRecord)), 0);
}

TEST_F(TitleSortTest, ScopeRestorePutsMatchesFirstAndSortsOnlyTheListedRecords) {
  TitleStore store;
  const std::uint32_t n = 3 * perBlock;
  fillStore(store, n);
  // From log order, and from a store that an earlier sort left in another
  // order: both groups come out in log order across the blocks.
  for (bool sortedFirst : {false, true}) {
    SCOPED_TRACE(sortedFirst ? "after a title sort" : "from log order");
    if (sortedFirst) {
      ASSERT_TRUE(sortRecords(store, n, titleSortKey(4, SortDirection::Descending)));
    }
    ASSERT_TRUE(restoreOrder(store, 1));
    std::uint32_t m = 0;
    while (m < n && store.recordAt(m).scopeMark == 0) ++m;
    std::vector<std::uint32_t> got = serials(snapshot(store, n));
    EXPECT_TRUE(std::is_sorted(got.begin(), got.begin() + m));
    EXPECT_TRUE(std::is_sorted(got.begin() + m, got.end()));
    for (std::uint32_t i = m; i < n; ++i) ASSERT_EQ(store.recordAt(i).scopeMark, 1);
  }
  std::uint32_t matches = 0;
  while (matches < n && store.recordAt(matches).scopeMark == 0) ++matches;

  // A narrowed list: only the first `matches` records take part.
  store.setRecordCount(matches);
  std::vector<TitleRecord> whole = snapshot(store, n);
  std::vector<TitleRecord> tail(whole.begin() + matches, whole.end());
  ASSERT_TRUE(sortRecords(store, store.recordCount(), titleSortKey(4, SortDirection::Descending)));
  std::vector<TitleRecord> after = snapshot(store, n);
  EXPECT_EQ(std::memcmp(after.data() + matches, tail.data(), tail.size() * sizeof(TitleRecord)), 0);
}

TEST_F(TitleSortTest, OneBlockNeedsNoWorkFile) {
  setSortWorkDirectory(dir.file("missing"));
  TitleStore store;
  fillStore(store, perBlock);
  EXPECT_TRUE(sortRecords(store, perBlock, titleSortKey(2, SortDirection::Ascending)));
  fillStore(store, 1);
  EXPECT_FALSE(sortRecords(store, perBlock + 1, titleSortKey(2, SortDirection::Ascending)));
}

TEST_F(TitleSortTest, AFailedMergeLosesNothing) {
  // A work file that cannot be made or written leaves each block sorted by
  // itself; a read-back that fails, even half-way, is completed from the
  // merge's own copy, so the sort still ends merged.
  struct Case {
    const char* name;
    FaultOp op;
    int nth;
    bool merged;
  };
  const Case cases[] = {
      {"work file not created", FaultOp::Open, 1, false},
      {"first write fails", FaultOp::Write, 1, false},
      {"a later write fails", FaultOp::Write, 2, false},
      {"read-back fails", FaultOp::Read, 1, true},
      {"read-back fails half-way", FaultOp::Read, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleStore store;
    const std::uint32_t n = 6 * perBlock + 9;  // more than one piece of the work file
    fillStore(store, n);
    SortKey key = titleSortKey(4, SortDirection::Ascending);
    std::vector<std::byte*> blocks;
    for (std::size_t b = 0; b < store.blockCount(); ++b) blocks.push_back(reinterpret_cast<std::byte*>(store.blockRecords(b)));
    for (std::size_t b = 0; b < blocks.size(); ++b) sortBlock(blocks[b], store.recordsInBlock(b), key);
    std::vector<TitleRecord> perBlockSorted = snapshot(store, n);

    FaultPlan plan;
    plan.failNth(c.op, c.nth, c.op == FaultOp::Read ? EIO : ENOSPC);
    Status s = [&] {
      ScopedFaultPlan guard(plan);
      return sortRecords(store, n, key);
    }();
    EXPECT_EQ(static_cast<bool>(s), c.merged);
    std::vector<TitleRecord> after = snapshot(store, n);
    if (c.merged) {
      EXPECT_EQ(serials(after), expectedOrder(perBlockSorted, key, true));
    } else {
      // Each block sorted by itself, exactly as before the merge.
      EXPECT_EQ(std::memcmp(after.data(), perBlockSorted.data(), n * sizeof(TitleRecord)), 0);
    }
    EXPECT_FALSE(workFileLeft());
  }
}

// A store large enough that the ordering and the moves are shared out among
// several workers: titles with long shared prefixes and bytes of 0x80 and
// above, many of them alike, so that the ordering reads keys from the
// records at several depths; from a store an earlier sort left shuffled.
TEST_F(TitleSortTest, ALargeStoreSortedOnSeveralWorkersKeepsTheRulesAndEveryRecord) {
  const std::uint32_t n = 120 * perBlock + 77;
  TitleStore store;
  fillStore(store, n, 11);
  std::mt19937 rng(5);
  static const char* heads[] = {"Re: ", "Re: Re: ", "RE:1234 ", "\x81\x79\x8e\xbf\x96\xe2\x81\x7a", ""};
  static const char* words[] = {"PC-9801", "\x83\x5c\x83\x74\x83\x67", "\xb2\xdd\xc0", "MS-DOS", "a", ""};
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string title = heads[rng() % 5];
    for (unsigned w = rng() % 9; w > 0; --w) title += std::string(words[rng() % 6]) + " ";
    if (rng() % 4 == 0) title += std::to_string(rng() % 50);
    TitleRecord& r = store.recordAt(i);
    std::string line(r.titleLine, 16);
    setText(r.titleLine, titleLineSize, line + title.substr(0, 61));
  }
  ASSERT_TRUE(sortRecords(store, n, titleSortKey(2, SortDirection::Descending)));
  std::vector<TitleRecord> bySerial = snapshot(store, n);
  std::sort(bySerial.begin(), bySerial.end(), [](const TitleRecord& a, const TitleRecord& b) { return a.serial < b.serial; });

  for (auto [choice, dir] : {std::pair{4, SortDirection::Ascending}, {4, SortDirection::Descending},
                             {0, SortDirection::Descending}, {5, SortDirection::Ascending}}) {
    SCOPED_TRACE(testing::Message() << "choice " << choice << (dir == SortDirection::Descending ? " desc" : " asc"));
    SortKey key = titleSortKey(choice, dir);
    std::vector<TitleRecord> before = snapshot(store, n);
    ASSERT_TRUE(sortRecords(store, n, key));
    std::vector<TitleRecord> after = snapshot(store, n);
    EXPECT_EQ(serials(after), expectedOrder(before, key, true));
    for (std::uint32_t i = 0; i < n; ++i)
      ASSERT_EQ(std::memcmp(&after[i], &bySerial[after[i].serial], sizeof(TitleRecord)), 0) << "place " << i;
    EXPECT_FALSE(workFileLeft());
  }
  ASSERT_TRUE(sortRecords(store, n, titleSortKey(4, SortDirection::Descending)));
  ASSERT_TRUE(restoreOrder(store, 1));
  std::vector<TitleRecord> restored = snapshot(store, n);
  EXPECT_TRUE(std::is_sorted(restored.begin(), restored.end(), [](const TitleRecord& a, const TitleRecord& b) {
    return std::tie(a.scopeMark, a.serial) < std::tie(b.scopeMark, b.serial);
  }));
}

}  // namespace
}  // namespace kiro
