/*
 * Gathers bytes and writes them out once the capacity is reached; what is still pending at the end
 * needs a last flush by the caller.
 */
#include "msgops/output_buffer.h"

#include "platform/dos/file_io.h"

namespace kiro {

OutputBuffer::OutputBuffer(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity > 0 ? capacity : 1) {
  bytes_.reserve(capacity_ < defaultCapacity ? capacity_ * 2 : capacity_ + 4096);
}

Status OutputBuffer::append(std::string_view bytes) {
  bytes_.append(bytes);
  if (bytes_.size() >= capacity_) return flush();
  return ok();
}

Status OutputBuffer::flush() {
  if (bytes_.empty()) return ok();
  Status s = writeAll(fd_, bytes_);
  if (s) written_ += bytes_.size();
  // Cleared after a failure too, so no later flush repeats these bytes.
  bytes_.clear();
  return s;
}

}  // namespace kiro
