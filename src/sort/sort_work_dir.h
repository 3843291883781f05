#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"

namespace kiro {

// Reads exactly `n` bytes of the sort work file; a short file is ReadFault.
// One seam for the read-back, so that tests can make it fail.
Status readSortWorkFile(int fd, std::byte* p, std::size_t n);

// Test seam: the n-th read-back call from now fails (0 = none).
void failSortReadAt(int n);

}  // namespace kiro
