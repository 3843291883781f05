#pragma once

#include <optional>
#include <string_view>

#include "logindex/line_reader.h"
#include "logindex/message_lines.h"
#include "search/message_search.h"

namespace kiro {

// The lines a search reads of a message: through the message walker, so
// that every message is read as the scan saw it, and only the lines the
// viewer shows (the header, the title lines and the text); the service's
// paging lines between two screens are left out, so that a word that goes
// on across a page break is found as the reader sees it.
class LogMessageLines final : public MessageLineSource {
 public:
  explicit LogMessageLines(LogReader& reader) : reader_(reader) {}

  void start(const TitleRecord& record) override;
  bool nextLine(std::string_view& line) override;

 private:
  LogReader& reader_;
  std::optional<MessageLines> walk_;
};

}  // namespace kiro
