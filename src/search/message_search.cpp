#include "search/message_search.h"

#include <algorithm>
#include <cstring>

#include "base/sjis_text.h"
#include "search/search_fold.h"

namespace kiro {

namespace {

// The folded text is searched and emptied whenever it fills this buffer, so
// that a message of any length, or a line of any length, is searched in a
// buffer of a fixed size. A piece is folded only into room of at least
// minimumRoom bytes.
constexpr std::size_t bufferBytes = 128 * 1024;
constexpr std::size_t minimumRoom = 4096;

}  // namespace

MessageSearch::MessageSearch() : text_(bufferBytes) {}

MessageSearch::MessageSearch(std::string_view text) : MessageSearch() { setKey(text); }

void MessageSearch::setKey(std::string_view text) {
  key_ = foldForSearch(text);
  // The tail kept between two searches of the buffer is shorter than the
  // key; the buffer must leave room behind it.
  std::size_t need = 2 * key_.size() + 2 * minimumRoom;
  if (text_.size() < need) text_.resize(need);
}

bool MessageSearch::searchAndKeepTail() {
  std::string_view text(text_.data(), used_);
  if (findFolded(text, key_) != std::string_view::npos) return true;
  // A match that is still to come starts after used_ - key size; keep the
  // text from the first character boundary there.
  std::size_t from = used_ >= key_.size() ? used_ - key_.size() + 1 : 0;
  std::size_t b = 0;
  while (b < from) b += isLeadByte(text_[b]) ? 2 : 1;
  used_ -= std::min(b, used_);
  std::memmove(text_.data(), text_.data() + b, used_);
  return false;
}

bool MessageSearch::contains(MessageLineSource& lines, const TitleRecord& record) {
  if (key_.empty()) return false;
  lines.start(record);
  used_ = 0;
  std::string_view line;
  while (lines.nextLine(line)) {
    while (!line.empty()) {
      // One byte of the room stays free for the fold's last two-byte store.
      if (text_.size() - used_ < minimumRoom + 1 && searchAndKeepTail()) return true;
      std::string_view piece = line.substr(0, text_.size() - used_ - 1);
      std::size_t consumed = 0;
      used_ += foldWholeCharacters(piece, text_.data() + used_, consumed);
      // A piece that ends inside a character leaves it for the next piece;
      // a lone lead byte at the end of the line is dropped.
      if (piece.size() == line.size()) consumed = line.size();
      line.remove_prefix(consumed);
    }
  }
  return findFolded(std::string_view(text_.data(), used_), key_) != std::string_view::npos;
}

std::optional<std::uint32_t> findFirst(const TitleStore& store, MessageSearch& search, MessageLineSource& lines) {
  if (search.empty()) return std::nullopt;
  for (std::uint32_t i = 0; i < store.recordCount(); ++i)
    if (search.contains(lines, store.recordAt(i))) return i;
  return std::nullopt;
}

std::optional<std::uint32_t> findFrom(const TitleStore& store, MessageSearch& search, MessageLineSource& lines,
                                      std::uint32_t from, SearchDirection direction) {
  if (search.empty()) return std::nullopt;
  const std::uint32_t count = store.recordCount();
  if (direction == SearchDirection::Forward) {
    for (std::uint32_t i = from + 1; i < count && i > from; ++i)
      if (search.contains(lines, store.recordAt(i))) return i;
  } else {
    for (std::uint32_t i = std::min(from, count); i-- > 0;)
      if (search.contains(lines, store.recordAt(i))) return i;
  }
  return std::nullopt;
}

SearchMemory& searchMemory() {
  static SearchMemory memory;
  return memory;
}

}  // namespace kiro
