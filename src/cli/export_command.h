#pragma once

#include <string>

#include "base/result.h"
#include "cli/export_formats.h"
#include "cli/log_zone.h"

// `kiro --export mbox|jsonl [--zone ZONE] [--force] LOG [OUT]`: every
// message of the log, in log order, as records for another program.
namespace kiro {

struct ExportOptions {
  ExportFormat format = ExportFormat::Mbox;
  LogZone zone;  // Japan time unless --zone says otherwise
  bool force = false;
  std::string logPath;
  std::string outPath;  // empty or "-": standard output
};

// The options of an export-mode command line: FORMAT is the word after
// --export; BadInput on a usage error (an unknown format, zone or option,
// no log, more than a log and OUT).
Result<ExportOptions> parseExportArgs(int argc, char** argv);

// Writes the export. Returns 0, or 1 after a message on errFd when the log
// cannot be read, OUT cannot be made or exists without --force, or the
// output cannot be written (a file OUT is then left as it was).
int runExport(const ExportOptions& opts, int outFd, int errFd);

}  // namespace kiro
