// Opening a log up to its first title page must cost little more than the
// scan itself: the list draws one page from the store and never reads the
// log. The size comes from KIRO_OPEN_BENCH_MB (default 32; the goal is
// stated for 100).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/title_browser.h"
#include "browser_fixture.h"
#include "log_generator.h"
#include "logindex/log_scanner.h"

namespace kiro::test {
namespace {

using Clock = std::chrono::steady_clock;

class ListOpenSpeed : public ScreenTest {};

TEST_F(ListOpenSpeed, TheFirstPageCostsAtMostAFifthMoreThanTheScan) {
  const char* mbText = std::getenv("KIRO_OPEN_BENCH_MB");
  const std::uint64_t mb = mbText && *mbText ? std::strtoull(mbText, nullptr, 10) : 32;
  TempDir dir;
  const std::string path = dir.file("big.log");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  kirotools::gen::Generator(7, mb << 20, out, nullptr).run();
  std::fclose(out);
  settings().session.optionFlags = option::noQuitQuery;

  // Best of five for each, so that a busy machine does not decide.
  double scanOnly = 1e9, withList = 1e9;
  for (int round = 0; round < 5; ++round) {
    for (bool list : {false, true}) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      LogReader reader;
      TitleStore store;
      const auto start = Clock::now();
      ASSERT_TRUE(reader.openReadBuffer(fd));
      ASSERT_TRUE(scanLog(reader, store));
      if (list) {
        ScriptedKeySource k;
        setKeySource(&k);
        k.key(KeyF10);
        runTitleBrowser(BrowserInput{store, reader, path, "[ big.log ]", std::to_string(store.recordCount()), {}});
        setKeySource(&keys);
      }
      const double s = std::chrono::duration<double>(Clock::now() - start).count();
      (list ? withList : scanOnly) = std::min(list ? withList : scanOnly, s);
      reader.closeReadBuffer();
      ::close(fd);
    }
  }
  std::printf("scan %.3f s, scan and first page %.3f s (%.3f)\n", scanOnly, withList, withList / scanOnly);
  EXPECT_LE(withList, scanOnly * 1.2);
}

}  // namespace
}  // namespace kiro::test
