#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "msgops/user_command.h"

namespace kiro {

class LogReader;
class TitleStore;
struct TitleRecord;

// The text of one message for a $C or $M work file, read afresh from the
// log into a buffer of its own (never the viewer's text): a Notice as Copy
// writes it (its text lines joined across the service's page prompts, each
// with CR LF); an OslList its lines as the log holds them, without the
// service's prompts and answers between pages; every other kind the whole
// message as the log holds it, from its header through its last page with
// the page counters, prompts and answers between the pages, up to the
// prompt after the last page.
std::string commandTextOf(LogReader& reader, const TitleRecord& record);

// CommandMessages over the log: the context record (noContext when the list
// shows none: $C then cannot be made), and the marked records in the order
// of the store (those a narrowing hides included).
class LogCommandMessages : public CommandMessages {
 public:
  static constexpr std::uint32_t noContext = 0xFFFFFFFFu;
  LogCommandMessages(TitleStore& store, LogReader& reader, std::uint32_t contextIndex)
      : store_(store), reader_(reader), context_(contextIndex) {}
  Status writeContextMessage(int fd) override;
  Status writeMarkedMessages(int fd) override;

 private:
  TitleStore& store_;
  LogReader& reader_;
  std::uint32_t context_;
};

}  // namespace kiro
