#pragma once

#include <string>
#include <string_view>

#include "logindex/line_reader.h"
#include "logindex/title_store.h"
#include "platform/dos/file_io.h"

// A log opened by a shell command: read only, scanned once into its own
// title store, its reader left open for the messages' lines.
namespace kiro {

// "kiro: PATH: WHAT" on errFd (without "PATH: " when the path is empty),
// the path shown as a terminal would show it safely.
void writeShellError(int errFd, std::string_view path, std::string_view what);

class ShellLog {
 public:
  ShellLog() = default;
  ~ShellLog();
  ShellLog(const ShellLog&) = delete;
  ShellLog& operator=(const ShellLog&) = delete;

  // Opens `path` for reading and scans it. False after a message on errFd
  // when the log cannot be read, is a directory or not a regular file
  // (never waited on), is 4 GiB or more, or holds no header. With a sink,
  // the scan hands it the records as it finds them and store() stays
  // empty; false without a message when the sink fails (its caller tells).
  bool open(const std::string& path, int errFd, TitleSink* sink = nullptr);

  LogReader& reader() { return reader_; }
  TitleStore& store() { return store_; }
  // The descriptor of the open log.
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
  LogReader reader_;
  TitleStore store_;
};

}  // namespace kiro
