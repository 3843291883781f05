/*
 * Puts KIRO.CFG and KIRO.ID through one table of bad shapes, then follows the same failures to the
 * end of the whole program. For each pair a shape is built on disk, the program directory is
 * pointed at it, the opener must fail, and its problem text must match word for word. The session
 * test runs the start in a child process and checks exit code and error output.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kept_files_fixture.h"
#include "config/id_book.h"
#include "config/settings.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "platform/dos/system_paths.h"
#include "session/session_sequence.h"
#include "support/temp_dir.h"

// Every shape of KIRO.CFG and KIRO.ID that ends the start names the file
// and the reason.
namespace kiro {
namespace {

// The temporary stream closes at the end of the statement, so the bytes are in the file when the
// caller goes on.
void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct KeptFileCase {
  const char* name;
  Status (*open)();
  // Hands out a reference, so the text is compared before `close` runs.
  const std::string& (*problem)();
  void (*close)();
};

const KeptFileCase keptFiles[] = {
    {"KIRO.CFG", loadSettings, settingsProblem, resetSettings},
    {"KIRO.ID", openIdBook, idBookProblem, closeIdBook},
};

using FileShapes = test::KeptFilesTest;

TEST_F(FileShapes, EachBadShapeNamesTheFileAndTheReason) {
  struct Shape {
    const char* name;
    // Returns the program directory to use, which need not be `home`: two shapes return a path
    // below it that cannot be opened.
    std::function<std::string(const std::string& home, const std::string& file)> make;  // the program directory
    // Supplies errors the disk cannot be relied on to give: root may read a mode 000 file, so that
    // shape writes a plain file and lets the plan fail the open with EACCES.
    FaultPlan plan;
    std::string reason;
  };
  // The link's reason spells out its target, so the "/h/" in it must match the `home` built in the
  // loop.
  const std::string base = dir.path();
  const Shape shapes[] = {
      {"a directory", [](const std::string& home, const std::string& f) { ::mkdir((home + f).c_str(), 0700); return home; },
       FaultPlan{}, "is a directory"},
      {"a FIFO", [](const std::string& home, const std::string& f) { ::mkfifo((home + f).c_str(), 0600); return home; },
       FaultPlan{}, "is a FIFO, not a regular file"},
      {"a dangling link",
       [](const std::string& home, const std::string& f) {
         EXPECT_EQ(::symlink((home + "gone").c_str(), (home + f).c_str()), 0);
         return home;
       },
       FaultPlan{}, "is a symbolic link to " + base + "/h/gone, which does not exist"},
      {"unreadable (mode 000 for anyone but root)",
       [](const std::string& home, const std::string& f) { put(home + f, "x"); return home; },
       FaultPlan{}.failNth(FaultOp::Open, 1, EACCES, true), "cannot be read: Permission denied"},
      {"a disk error", [](const std::string& home, const std::string& f) { put(home + f, "x"); return home; },
       FaultPlan{}.failNth(FaultOp::Open, 1, EIO), "cannot be opened: Input/output error"},
      {"a home that cannot be made",
       [](const std::string& home, const std::string&) {
         // A regular file stands where a directory is needed, so no directory can be made below
         // it.
         put(home + "file", "");
         return home + "file/kiro/";
       },
       FaultPlan{}, "cannot be opened: a part of its directory's path is not a directory"},
      {"a home that is not there", [](const std::string& home, const std::string&) { return home + "none/"; }, FaultPlan{},
       "cannot be created: its directory does not exist and could not be made"},
  };
  for (const KeptFileCase& file : keptFiles) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::string(file.name) + ": " + shape.name);
      std::string home = base + "/h/";
      ::mkdir(home.c_str(), 0700);
      programDir() = shape.make(home, file.name);
      {
        // In force for the open alone; the block ends before the checks and the cleanup.
        ScopedFaultPlan guard(shape.plan);
        EXPECT_FALSE(file.open());
      }
      // For example "<base>/h/KIRO.CFG: is a directory", or "<base>/h/none/KIRO.CFG: ..." for the
      // home that is not there.
      EXPECT_EQ(file.problem(), programDir() + file.name + ": " + shape.reason);
      file.close();
      // All shapes reuse the same directory, so a leftover entry would spoil the next one.
      ASSERT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
    }
  }
}

TEST_F(FileShapes, TheFatalEndWritesTheReasonWithItsControlBytesShown) {
  // A directory name with an escape sequence in it: the terminal must never
  // see it as one.
  std::string home = dir.path() + "/e\x1b[2Jx/";
  ::mkdir(home.c_str(), 0700);
  ::mkdir((home + "KIRO.CFG").c_str(), 0700);
  programDir() = home;
  // The exit happens in the child, so the test goes on here. The pattern wants "?" in place of the
  // ESC byte, with the printable "[2J" after it unchanged.
  EXPECT_EXIT(runSessionBody(), ::testing::ExitedWithCode(1),
              "ディスクの致命的エラーにより終了しました.*kiro: .*/e\\?\\[2Jx/KIRO\\.CFG: is a directory");
  // KIRO.CFG is fine, KIRO.ID is not.
  ::rmdir((home + "KIRO.CFG").c_str());
  ::mkfifo((home + "KIRO.ID").c_str(), 0600);
  // Getting as far as KIRO.ID also shows that an absent KIRO.CFG does not end the start.
  EXPECT_EXIT(runSessionBody(), ::testing::ExitedWithCode(1), "kiro: .*/KIRO\\.ID: is a FIFO, not a regular file");
}

}  // namespace
}  // namespace kiro
