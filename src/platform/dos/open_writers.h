#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Who else holds a file open for writing. A log that a capture program
// still appends to through its own descriptor must not be replaced: the
// program would go on writing into the old file, which no name leads to
// any more.
namespace kiro {

struct OpenWriter {
  int pid = 0;
  std::string name;  // the program's name as the system keeps it (at most 15 bytes)
};

// The first process other than this one found holding the file (device,
// inode) open for writing or for reading and writing, from the descriptors
// listed under /proc. What it can see: this user's processes (every
// process for root) in this process's PID namespace on this machine. A
// process on another machine sharing the file over the network, or in
// another container, is not found; nor is a program that opens the file
// anew for each write and closes it again (its writes follow the name, and
// the rewrite copies what it appended). Without /proc nothing is found.
std::optional<OpenWriter> findOtherWriter(std::uint64_t device, std::uint64_t inode);

}  // namespace kiro
