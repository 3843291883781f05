#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "sort/sort_key.h"
#include "sort/sort_work_dir.h"

// The sort of records spread over a chain of memory blocks, through the
// work file KIROSORT.TMP.
namespace kiro {

// The generic engine over the first `count` records of a chain of blocks
// holding `recordsPerBlock` records each. One block is sorted by sortBlock.
// More blocks end in the order a merge of the sorted blocks gives: by key;
// equal keys by block, the earlier block first ascending and the later one
// first descending, and within a block by serial (BytesInLogOrder: equal
// keys by serial across the blocks). That order is worked out on the
// processors there are, written to KIROSORT.TMP in the sort work directory
// (one 32-bit record number a place, a block's worth a write), and only
// then are the records moved. Memory while it runs: about 28 bytes a record
// besides the blocks. Fails when the work file cannot be created or a write
// to it fails (or no memory can be had for the ordering): each block is
// then sorted by itself, no record lost or doubled. The work file is
// removed in every case; one block never creates it.
Status sortRecords(std::span<std::byte* const> blocks, std::uint32_t recordsPerBlock, std::uint32_t count,
                   const SortKey& key);

}  // namespace kiro
