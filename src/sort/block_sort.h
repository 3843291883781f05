#pragma once

#include <cstddef>
#include <cstdint>

#include "sort/sort_key.h"

// The sort of the records of one memory block, in place.
namespace kiro {

// Sorts `count` records at `records` in place (quicksort, median of three,
// three-way partition, recursion into the smaller part). Cannot fail.
void sortBlock(std::byte* records, std::uint32_t count, const SortKey& key);

}  // namespace kiro
