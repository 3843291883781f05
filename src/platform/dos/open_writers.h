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

struct WriterCheck {
  bool held = false;                  // another process holds the file open for writing
  std::optional<OpenWriter> writer;   // which one, when /proc shows it
};

// Whether a process other than this one holds the file open for writing.
// First asked of the kernel through `fd` (this process's descriptor of the
// file, opened for reading only): it grants a read lease only while no
// descriptor of any process on this machine, in any container, has the
// file open for writing, so a granted lease (given back at once) settles
// it in a few calls. Where no lease can be had (the file is another user's
// and this one may not take leases, a file system without them) or one is
// refused, findOtherWriter looks under /proc and names the writer; a lease
// refused for a writer /proc does not show (another user's, another
// container's) still counts as held, one refused for this process's own
// writing descriptor does not.
WriterCheck checkOtherWriters(int fd, std::uint64_t device, std::uint64_t inode);

}  // namespace kiro
