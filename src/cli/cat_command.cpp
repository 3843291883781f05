/*
 * Prints one message of a log for the shell. parseCatArgs checks the words and fills CatOptions;
 * runCat then opens the log, checks the number against the record count, loads the message's lines
 * and writes them one by one. Errors go to errFd with exit code 1, so the output holds message
 * text only.
 */
#include "cli/cat_command.h"

#include <string_view>

#include "cli/message_body.h"
#include "msgops/shell_log.h"
#include "msgops/shell_output.h"
#include "msgops/shell_words.h"

namespace kiro {

bool parseMessageNumber(std::string_view word, std::uint32_t& number) {
  // Ten digits are enough for 4294967295, and even 9999999999 fits the 64-bit sum, so the loop
  // cannot overflow. Leading zeros count too: 0000000007 is 7, but one more zero is refused.
  if (word.empty() || word.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Zero is refused because runCat subtracts 1 to get the record index. The output argument is set
  // only on success.
  if (v == 0 || v > 0xFFFFFFFFull) return false;
  number = static_cast<std::uint32_t>(v);
  return true;
}

Result<CatOptions> parseCatArgs(int argc, char** argv) {
  CatOptions opts;
  bool haveMode = false, haveLog = false;
  ShellWords w(argc, argv);
  while (w.next()) {
    std::string_view n;
    if (!haveMode && w.takeValue("--cat", n)) {
      if (!parseMessageNumber(n, opts.number)) return failWith(ErrorCode::BadInput);
      haveMode = true;
      continue;
    }
    if (w.isOption()) {
      if (w.is("--utf8")) opts.utf8 = true;
      else return failWith(ErrorCode::BadInput);
      continue;
    }
    if (haveLog) return failWith(ErrorCode::BadInput);
    opts.logPath = w.word();
    haveLog = true;
  }
  if (!haveMode || !haveLog || opts.logPath.empty()) return failWith(ErrorCode::BadInput);
  return opts;
}

int runCat(const CatOptions& opts, int outFd, int errFd) {
  ShellLog log;
  if (!log.open(opts.logPath, errFd)) return 1;
  const std::uint32_t count = log.store().recordCount();
  // This must come before recordAt: an empty log has a count of 0 and refuses every number here.
  if (opts.number > count) {
    writeShellError(errFd, opts.logPath,
                    "no message " + std::to_string(opts.number) + " (the log holds " + std::to_string(count) +
                        (count == 1 ? " message)" : " messages)"));
    return 1;
  }
  CatLines lines;
  lines.load(log.reader(), log.store().recordAt(opts.number - 1));
  ShellOutput out(outFd, opts.utf8 ? ShellEncoding::Utf8 : ShellEncoding::ShiftJis);
  Status written = ok();
  // The first failed line ends the loop, and the flush below is skipped, so that first error is
  // the one reported.
  for (std::uint32_t i = 0; i < lines.size() && written; ++i) {
    out.text(lines[i]);
    written = out.endLine();
  }
  if (written) written = out.flush();
  if (!written) {
    writeShellError(errFd, "", std::string("cannot write the message: ") + std::string(errorReason(written.error())));
    return 1;
  }
  return 0;
}

}  // namespace kiro
