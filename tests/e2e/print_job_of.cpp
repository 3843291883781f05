// print_job_of LOG INDEX CFG: writes to standard output the print job of
// title INDEX (0-based, in log order) of LOG, with the print settings stored
// in the KIRO.CFG file CFG, as the job builder makes it. The end-to-end
// print test compares what the program sent to the printer with it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "browser/message_text.h"
#include "browser/viewer_print.h"
#include "config/settings.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "print/page_layout.h"
#include "print/print_settings.h"

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "print_job_of: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kiro;
  if (argc != 4) return fail("usage: print_job_of LOG INDEX CFG");
  const int log = ::open(argv[1], O_RDONLY);
  if (log < 0) return fail("cannot open the log");
  LogReader reader;
  TitleStore store;
  if (!reader.openReadBuffer(log) || !scanLog(reader, store)) return fail("cannot scan the log");
  const unsigned long index = std::strtoul(argv[2], nullptr, 10);
  if (index >= store.recordCount()) return fail("no such title");
  const TitleRecord& record = store.recordAt(static_cast<std::uint32_t>(index));
  readMessage(reader, record);

  std::FILE* cfg = std::fopen(argv[3], "rb");
  if (!cfg) return fail("cannot open KIRO.CFG");
  ConfigBytes bytes{};
  const std::size_t length = std::fread(bytes.data(), 1, bytes.size(), cfg);
  std::fclose(cfg);
  ConfigRecord config = defaultConfig();
  decodeConfig(bytes.data(), length, config);

  std::vector<std::string_view> lines;
  const std::string job = buildPrintJob(printSettingsOf(config), printedMessageOf(record, messageText(), lines));
  if (std::fwrite(job.data(), 1, job.size(), stdout) != job.size() || std::fflush(stdout) != 0)
    return fail("cannot write the job");
  reader.closeReadBuffer();
  ::close(log);
  return 0;
}
