/*
 * Opens a response file in each starting state, writes through the returned descriptor and reads
 * the whole file back, which shows where the open left the write position.
 */
#include "msgops/response_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos/file_services.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

// The place the response is appended at, as the output-file dialog opens it.
TEST(ResponseFile, AppendsOverATrailingEndMarkOrMakesTheFile) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no such file
    std::string after;                  // after "NEW" is written
    bool created;
  };
  const Case cases[] = {
      {"a new file", std::nullopt, "NEW", true},
      {"an empty file is written from its start", "", "NEW", false},
      {"the end mark is written over", "old\r\n\x1A", "old\r\nNEW", false},
      {"a file without one is appended to", "old\r\n", "old\r\nNEW", false},
      {"an end mark alone", "\x1A", "NEW", false},
  };
  // The number gives each case its own file name, so none finds a file left by an earlier one.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = dir.file("r" + std::to_string(n++) + ".txt");
    // write() takes a name relative to the directory, so the directory's path and the slash after
    // it are cut off.
    if (c.before) dir.write(name.substr(dir.path().size() + 1), *c.before);
    auto f = openResponseFile(name);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->created, c.created);
    EXPECT_EQ(f->name, name);
    // No seek comes before the write. For "old\r\n\x1A" the position must be 5, so that the N
    // replaces the end mark.
    ASSERT_TRUE(writeAll(f->fd, "NEW"));
    ::close(f->fd);
    EXPECT_EQ(test::TempDir::read(name), c.after);
  }
  ::mkdir(dir.file("sub").c_str(), 0700);
  // A directory cannot be opened as a response file, and a missing parent directory is not made.
  EXPECT_FALSE(openResponseFile(dir.file("sub")));
  EXPECT_FALSE(openResponseFile(dir.file("missing/r.txt")));
}

}  // namespace
}  // namespace kiro
