// Cut and the log rewrite read a message the same way: every line a Cut
// writes into its file is among the lines the rewrite then removes from the
// log, in the same order, on the sample log and on generated ones. (The
// lines the rewrite removes beyond them are the service's paging lines and,
// for a software list, the menu above the list.)

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../tools/log_generator.h"
#include "msgops/copy_cut.h"
#include "msgops/marks.h"
#include "session/log_rewrite_copy.h"
#include "session/log_rewrite_fixture.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::ScannedFile;
using test::TempDir;

// The bytes of the log the rewrite leaves out: the gaps between the ranges
// it keeps.
class RemovedSink final : public ByteSink {
 public:
  explicit RemovedSink(const std::string& log) : log_(log) {}
  Status keep(std::uint64_t from, std::uint64_t to) override {
    removed.append(log_, end_, from - end_);
    end_ = to;
    return ok();
  }
  std::string removed;

 private:
  const std::string& log_;
  std::uint64_t end_ = 0;
};

std::vector<std::string> linesOf(const std::string& s) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < s.size();) {
    std::size_t end = s.find('\n', at);
    end = end == std::string::npos ? s.size() : end + 1;
    lines.push_back(s.substr(at, end - at));
    at = end;
  }
  return lines;
}

// Cuts every third record but the notices (whose split lines the copy
// joins again), then checks the copy's lines against what the rewrite of
// the same flags removes.
void expectCutWithinRewrite(const std::string& log, const std::string& name) {
  SCOPED_TRACE(name);
  TempDir dir;
  ScannedFile file(dir, log);
  ASSERT_TRUE(file.scanned());
  resetCounters();
  for (std::uint32_t i = 0; i < file.store.fullCount(); i += 3)
    if (file.store.recordAt(i).lineKind() != LineKind::Notice) toggleMark(file.store.recordAt(i));
  OutputFile out;
  out.path = dir.file("cut.txt");
  out.fd = UniqueFd(::open(out.path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
  out.created = true;
  ASSERT_TRUE(copyMarkedTo(file.reader, file.store, std::move(out), CopyMode::Cut));
  ASSERT_GT(cutCount(), 0u);

  RemovedSink sink(log);
  Result<CopyResult> r = copyWithoutDropped(file.reader, file.store, log.size(), sink);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->droppedMessages, cutCount());
  const std::vector<std::string> copied = linesOf(TempDir::read(dir.file("cut.txt")));
  const std::vector<std::string> removed = linesOf(sink.removed);
  std::size_t k = 0;
  for (std::size_t i = 0; i < removed.size() && k < copied.size(); ++i)
    if (removed[i] == copied[k]) ++k;
  EXPECT_EQ(k, copied.size()) << "a copied line the rewrite keeps: " << (k < copied.size() ? copied[k] : "");
  resetCounters();
}

TEST(CutAndRewrite, EveryLineCutIsALineTheRewriteRemoves) {
  expectCutWithinRewrite(TempDir::read(KIRO_SOURCE_DIR "/examples/sample.log"), "sample");
  for (std::uint64_t seed : {1u, 2u, 5u}) {
    TempDir dir;
    const std::string path = dir.file("gen.log");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    kirotools::Generator(seed, 300u << 10, f, nullptr).run();
    std::fclose(f);
    expectCutWithinRewrite(TempDir::read(path), "seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace kiro
