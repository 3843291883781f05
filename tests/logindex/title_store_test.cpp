#include "logindex/title_store.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kiro {
namespace {

void fill(TitleStore& store, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    auto slot = store.nextSlot();
    ASSERT_TRUE(slot.has_value());
    (*slot)->serial = i;
    store.commit();
  }
}

TEST(TitleStore, AddressesRecordsBy555PerBlock) {
  TitleStore store;
  fill(store, 555);
  EXPECT_EQ(store.blockCount(), 1u);
  EXPECT_EQ(store.recordsInBlock(0), 555u);
  fill(store, 1);
  EXPECT_EQ(store.blockCount(), 2u);
  EXPECT_EQ(store.recordsInBlock(1), 1u);
  EXPECT_EQ(reinterpret_cast<std::byte*>(&store.recordAt(554)) - reinterpret_cast<std::byte*>(store.blockRecords(0)),
            554 * 118);
  EXPECT_EQ(&store.recordAt(555), store.blockRecords(1));
  EXPECT_EQ(store.recordAt(555).serial, 0u);  // the second fill numbered from 0 again
  EXPECT_EQ(store.fullCount(), 556u);
  store.freeStore();
  EXPECT_FALSE(store.exists());
  EXPECT_EQ(store.recordCount(), 0u);
}

TEST(TitleStore, AnAbandonedSlotIsReusedWithoutItsHeaderOffset) {
  TitleStore store;
  auto a = store.nextSlot();
  ASSERT_TRUE(a.has_value());
  (*a)->serial = 0;
  (*a)->logOffset = 50;
  store.setHeaderOffset(0, 10);
  // abandoned: the next slot is the same one
  auto b = store.nextSlot();
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*a, *b);
  EXPECT_EQ((*b)->logOffset, 0u);
  (*b)->logOffset = 70;
  store.commit();
  EXPECT_EQ(store.headerOffset(store.recordAt(0)), 70u);
}

// Spans of 32 blocks, the next one filled ahead on a helper thread (from
// the first span on when many records are expected): records keep their
// bytes and addresses across span ends, through an end of appending in
// the middle, and through a move of the store; a slot handed out again
// after it was abandoned is zero again, also at a span's first slot.
TEST(TitleStore, KeepsRecordsAcrossSpansFilledAhead) {
  constexpr std::uint32_t perSpan = TitleStore::blocksPerSpan * TitleStore::recordsPerBlock;
  constexpr std::uint32_t total = 3 * perSpan + 100;
  for (std::uint64_t expected : {std::uint64_t{0}, std::uint64_t{total}}) {
    SCOPED_TRACE(expected);
    TitleStore store;
    store.expectRecords(expected);
    for (std::uint32_t i = 0; i < total; ++i) {
      if (i % 1000 == 0 || i == perSpan) {
        // Filled and abandoned first.
        auto dirty = store.nextSlot();
        ASSERT_TRUE(dirty.has_value());
        std::memset(static_cast<void*>(*dirty), 0xEE, sizeof(TitleRecord));
      }
      if (i == perSpan + perSpan / 2) store.endAppending();
      auto slot = store.nextSlot();
      ASSERT_TRUE(slot.has_value());
      TitleRecord& r = **slot;
      ASSERT_EQ(r.serial, 0u) << i;
      ASSERT_EQ(r.titleLine[0], 0) << i;
      r.serial = i;
      r.logOffset = i * 7;
      std::memcpy(r.titleLine, &i, sizeof i);
      store.commit();
    }
    store.endAppending();
    TitleStore moved(std::move(store));
    EXPECT_FALSE(store.exists());
    ASSERT_EQ(moved.fullCount(), total);
    ASSERT_EQ(moved.blockCount(), (total + TitleStore::recordsPerBlock - 1) / TitleStore::recordsPerBlock);
    for (std::uint32_t i = 0; i < total; ++i) {
      const TitleRecord& r = moved.recordAt(i);
      std::uint32_t inTitle = 0;
      std::memcpy(&inTitle, r.titleLine, sizeof inTitle);
      ASSERT_TRUE(r.serial == i && r.logOffset == i * 7 && inTitle == i && r.titleLine[4] == 0) << i;
    }
    for (std::size_t b = 0; b < moved.blockCount(); ++b)
      ASSERT_EQ(moved.blockRecords(b), &moved.recordAt(static_cast<std::uint32_t>(b) * TitleStore::recordsPerBlock));
    moved.freeStore();
    EXPECT_EQ(moved.blockCount(), 0u);
  }
}

}  // namespace
}  // namespace kiro

namespace kiro {
namespace {

TEST(TitleRecord, EncodesTo118LittleEndianBytes) {
  TitleRecord r{};
  r.serial = 0x04030201;
  r.logOffset = 0x08070605;
  r.lineNumber = 0x0C0B0A09;
  r.kind = static_cast<std::uint8_t>(LineKind::Notice);
  r.flags = FlagMarked | FlagDeleted;
  r.scopeMark = ScopeThreadStart;
  r.hasCommentRef = 1;
  r.commentTo = 0x1234;
  std::memcpy(r.authorId, "PCA12345  ", 11);
  std::memcpy(r.postDate, "89/12/24  ", 11);
  std::memcpy(r.titleLine, "title", 6);
  std::uint8_t bytes[118];
  encodeTitleRecord(r, bytes);
  const std::uint8_t head[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 9, 9, 2, 1, 0x34, 0x12, 'P'};
  EXPECT_EQ(0, std::memcmp(bytes, head, sizeof head));
  EXPECT_EQ(0, std::memcmp(bytes + 29, "89/12/24  ", 11));
  EXPECT_EQ(0, std::memcmp(bytes + 40, "title", 6));
  EXPECT_EQ(0, std::memcmp(bytes, &r, 118)) << "the memory image is the file layout";
  TitleRecord back = decodeTitleRecord(bytes);
  EXPECT_EQ(0, std::memcmp(&back, &r, 118));
}

}  // namespace
}  // namespace kiro
