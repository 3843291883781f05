// open_bench [SIZE_MB]: opening a generated log (100 MB by default) up to
// its first title page, against the scan alone. The list draws one page
// from the store and never reads the log, so the goal is at most 1.2 times
// the scan. Best of five rounds for each, taking turns; prints both times
// and the ratio; exits 1 when the goal is missed.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/list_state.h"
#include "browser/title_browser.h"
#include "config/settings.h"
#include "log_generator.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "msgops/marks.h"
#include "platform/input/key_code.h"
#include "platform/input/keyboard.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

// One open: the scan, and with `list` the title list up to its first page
// (F10 leaves it at once).
bool openOnce(const std::string& path, bool list, double& seconds) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  kiro::LogReader reader;
  kiro::TitleStore store;
  const auto start = Clock::now();
  bool ok = reader.openReadBuffer(fd) && scanLog(reader, store);
  if (ok && list) {
    kiro::ScriptedKeySource keys;
    kiro::setKeySource(&keys);
    keys.key(kiro::KeyF10);
    kiro::runTitleBrowser(kiro::BrowserInput{store, reader, path, "[ big.log ]", std::to_string(store.recordCount()), {}});
    kiro::setKeySource(nullptr);
  }
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  reader.closeReadBuffer();
  ::close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned long long mb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kiro-open-bench-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    std::perror("open_bench: mkdtemp");
    return 2;
  }
  const std::string path = dir + "/big.log";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::perror("open_bench: create");
    return 2;
  }
  kirotools::gen::Generator(7, mb << 20, out, nullptr).run();
  std::fclose(out);

  kiro::HeadlessDisplay display;
  kiro::resetSettings();
  kiro::settings().session.optionFlags = kiro::option::noQuitQuery;
  kiro::setScreenRows(25);
  kiro::setListGeometry(25);

  double scanOnly = 1e9, withList = 1e9;
  bool ok = true;
  for (int round = 0; round < 5 && ok; ++round) {
    for (bool list : {false, true}) {
      double s = 0;
      ok = ok && openOnce(path, list, s);
      (list ? withList : scanOnly) = std::min(list ? withList : scanOnly, s);
    }
  }
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
  if (!ok) {
    std::fputs("open_bench: the generated log could not be opened and scanned\n", stderr);
    return 2;
  }
  const double ratio = withList / scanOnly;
  std::printf("open to first page, %llu MB: scan %.1f ms, scan and first page %.1f ms, ratio %.2f (goal <= 1.2)\n", mb,
              scanOnly * 1e3, withList * 1e3, ratio);
  return ratio <= 1.2 ? 0 : 1;
}
