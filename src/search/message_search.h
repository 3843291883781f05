#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logindex/title_record.h"
#include "logindex/title_store.h"

// Finding the messages whose text holds a search key: the text of each is
// read from the log line by line, folded into one reusable buffer and
// searched there; nothing is indexed or cached.
namespace kiro {

// The seam to the log: the lines of one record's message, in order, as
// the scan saw them.
class MessageLineSource {
 public:
  // Starts on the message of `record`.
  virtual void start(const TitleRecord& record) = 0;
  // The next line of the message (its bytes; a CR LF at its end may be
  // included, the fold drops it); false after the last line, at the end of
  // the log, or when the log cannot be read.
  virtual bool nextLine(std::string_view& line) = 0;

 protected:
  ~MessageLineSource() = default;
};

// A folded key and the buffer its messages are folded into.
class MessageSearch {
 public:
  MessageSearch();
  // The key is `text` (Shift JIS) folded.
  explicit MessageSearch(std::string_view text);

  // Replaces the key by `text` folded.
  void setKey(std::string_view text);

  // True when the key is empty: the text was empty or held only spaces,
  // TABs and full-width spaces. An empty key matches nothing.
  bool empty() const { return key_.empty(); }
  const std::string& key() const { return key_; }

  // messageContains: true when the folded text of the record's message
  // (all its lines joined, line breaks and spaces dropped, so that a key
  // may span two lines) holds the key at a character boundary. The whole
  // message is searched, however long.
  bool contains(MessageLineSource& lines, const TitleRecord& record);

 private:
  bool searchAndKeepTail();

  std::string key_;
  std::vector<char> text_;  // the folded text, reused from message to message
  std::size_t used_ = 0;
};

enum class SearchDirection : std::uint8_t { Forward, Backward };

// The first record of the list (store order, the first recordCount()) whose
// message holds the key; none when no record does or the key is empty.
std::optional<std::uint32_t> findFirst(const TitleStore& store, MessageSearch& search, MessageLineSource& lines);

// findNext / findPrevious: the nearest record after (before) `from` whose
// message holds the key; none past the last (before the first) record. No
// wrap-around.
std::optional<std::uint32_t> findFrom(const TitleStore& store, MessageSearch& search, MessageLineSource& lines,
                                      std::uint32_t from, SearchDirection direction);

// What the program remembers of searching for the whole run (never saved,
// kept across logs): the text last typed into Grep, the keyword last typed
// for the keyword narrowing, and the search whose key the step keys look
// for (the folded form of whichever of the two was typed last; empty until
// then, so that the step keys find nothing).
struct SearchMemory {
  std::string searchText;
  std::string scopeKeyword;
  MessageSearch search;
};

SearchMemory& searchMemory();

}  // namespace kiro
