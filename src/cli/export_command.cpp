/*
 * Exports a whole log as mbox mails or JSON lines. parseExportArgs fills ExportOptions; runExport
 * opens the log, then the target, and for each record reads the fields and body and appends the
 * formatted text straight to the output's buffer. The buffer is spilled after each record and
 * flushed after the last, and the target is committed only when all writes succeeded.
 */
#include "cli/export_command.h"

#include <string_view>

#include "cli/export_target.h"
#include "cli/message_body.h"
#include "cli/message_fields.h"
#include "msgops/shell_log.h"
#include "msgops/shell_output.h"
#include "msgops/shell_words.h"

namespace kiro {

Result<ExportOptions> parseExportArgs(int argc, char** argv) {
  ExportOptions opts;
  bool haveMode = false;
  std::string words[2];
  int given = 0;
  ShellWords w(argc, argv);
  while (w.next()) {
    std::string_view value;
    // Once a format is set, a second --export is no longer taken here and goes on to the option
    // check below. A repeated --zone is accepted, and the last one counts.
    if (!haveMode && w.takeValue("--export", value)) {
      if (equalsIgnoringCase(value, "mbox")) opts.format = ExportFormat::Mbox;
      else if (equalsIgnoringCase(value, "jsonl")) opts.format = ExportFormat::Jsonl;
      else return failWith(ErrorCode::BadInput);
      haveMode = true;
      continue;
    }
    if (w.takeValue("--zone", value)) {
      Result<LogZone> zone = LogZone::parse(value);
      if (!zone) return failWith(ErrorCode::BadInput);
      opts.zone = *zone;
      continue;
    }
    if (w.isOption()) {
      if (w.is("--force")) opts.force = true;
      else return failWith(ErrorCode::BadInput);
      continue;
    }
    if (given == 2) return failWith(ErrorCode::BadInput);
    words[given++] = w.word();
  }
  // An empty log word is a usage error, but an empty or absent second word is accepted and means
  // standard output.
  if (!haveMode || given == 0 || words[0].empty()) return failWith(ErrorCode::BadInput);
  opts.logPath = words[0];
  opts.outPath = words[1];
  return opts;
}

int runExport(const ExportOptions& opts, int outFd, int errFd) {
  ShellLog log;
  if (!log.open(opts.logPath, errFd)) return 1;
  ExportTarget target;
  // The target takes the log's descriptor, so the log has to be open first.
  if (!target.open(opts.outPath, opts.force, outFd, log.fd(), errFd)) return 1;
  ShellOutput out(target.fd(), ShellEncoding::Utf8);
  const ZoneInForce zone(opts.zone);
  const TitleStore& store = log.store();
  CatLines body;
  Status written = ok();
  for (std::uint32_t i = 0; i < store.recordCount() && written; ++i) {
    const TitleRecord& r = store.recordAt(i);
    // The fields first: their short walk and the body's read share the
    // reader's window.
    const MessageFields fields = readMessageFields(log.reader(), r);
    body.load(log.reader(), r);
    // Only mbox needs to be told what control bytes become; JSON keeps them and escapes them.
    if (opts.format == ExportFormat::Mbox) appendMboxMessage(out.buffer(), fields, body, opts.zone, out.controls());
    else appendJsonLine(out.buffer(), i + 1, fields, body, opts.zone);
    written = out.spill();
  }
  if (written) written = out.flush();
  if (!written) {
    // Both ways to ask for standard output, no word and a dash, give the error message an empty
    // name.
    writeShellError(errFd, opts.outPath == "-" ? "" : opts.outPath,
                    std::string("cannot write the export: ") + std::string(errorReason(written.error())));
    return 1;
  }
  // A failed commit also makes the exit code 1, even though every record was written.
  return target.commit(errFd) ? 0 : 1;
}

}  // namespace kiro
