/*
 * Runs sortBlock on a plain byte array of 0 to 1000 records and compares the result with an order
 * std::sort gives for the same key and serial pairs. The keys are gathered before the call and
 * again after it, because the sort rearranges the array in place.
 */
#include "sort/block_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kiro {
namespace {

TEST(SortBlock, GenericRecordsWithManyEqualKeys) {
  // 51-byte records as the file selector's: serial, then text.
  constexpr std::size_t size = 51;
  std::mt19937 rng(3);
  for (std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 17u, 1000u}) {
    SCOPED_TRACE(n);
    std::vector<std::byte> recs(n * size);
    for (std::uint32_t i = 0; i < n; ++i) {
      // With n = 4 the serials run 4, 3, 2, 1, so ties left in position order would fail.
      std::uint32_t serial = n - i;  // serials not in position order
      std::memcpy(&recs[i * size], &serial, 4);
      for (std::size_t b = 4; b < size; ++b) recs[i * size + b] = static_cast<std::byte>('a' + rng() % 3);
    }
    SortKey key{size, 13, 8, SortComparison::Bytes, SortDirection::Descending};
    auto keyOf = [&](std::size_t i) {
      std::uint32_t s;
      // Records start 51 bytes apart, so a serial may lie at an unaligned address; memcpy reads it
      // whatever the alignment.
      std::memcpy(&s, &recs[i * size], 4);
      return std::make_tuple(std::string(reinterpret_cast<const char*>(&recs[i * size + 13]), 8), s);
    };
    std::vector<std::tuple<std::string, std::uint32_t>> want;
    for (std::uint32_t i = 0; i < n; ++i) want.push_back(keyOf(i));
    // Descending applies to the key alone: equal keys still come in ascending serial order.
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
      if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) > std::get<0>(b);
      return std::get<1>(a) < std::get<1>(b);
    });
    sortBlock(recs.data(), n, key);
    std::vector<std::tuple<std::string, std::uint32_t>> got;
    for (std::uint32_t i = 0; i < n; ++i) got.push_back(keyOf(i));
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace kiro
