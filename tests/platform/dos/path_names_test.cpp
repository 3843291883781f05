/*
 * Checks the path string helpers against literal results, then checks currentDir and changeDir
 * against the real file system. The second test moves the working directory of the whole process,
 * so it records the starting one first and returns there last.
 */
#include "platform/dos/path_names.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kiro {
namespace {

TEST(PathPieces, SplitAndSlashes) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
  } cases[] = {{"/a/b/c.log", "/a/b/", "c.log"}, {"c.log", "", "c.log"}, {"/", "/", ""}, {"/a/", "/a/", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(directoryOf(c.path), c.dir);
    EXPECT_EQ(fileNameOf(c.path), c.name);
  }
  std::string p = "/x";
  addSlash(p);
  EXPECT_EQ(p, "/x/");
  addSlash(p);
  EXPECT_EQ(p, "/x/");
  removeTrailingSlash(p);
  EXPECT_EQ(p, "/x");
  // The root keeps its slash, since stripping it would leave an empty path.
  p = "/";
  removeTrailingSlash(p);
  EXPECT_EQ(p, "/");
}

TEST(PathPieces, CurrentDirEndsWithSlashAndFollowsChangeDir) {
  test::TempDir dir;
  auto here = currentDir();
  ASSERT_TRUE(here);
  EXPECT_EQ(here->back(), '/');
  ASSERT_TRUE(changeDir(dir.path()));
  auto now = currentDir();
  ASSERT_TRUE(now);
  char real[4096];
  // Symbolic links are resolved before the comparison.
  ASSERT_TRUE(::realpath(dir.path().c_str(), real));
  EXPECT_EQ(*now, std::string(real) + "/");
  ASSERT_TRUE(changeDir(*here));
}

}  // namespace
}  // namespace kiro
