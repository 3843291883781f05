/*
 * Runs print jobs against real files, FIFOs and shell commands in temporary directories, and
 * checks both the bytes that arrive and the failures that come back. A target is parsed from text
 * or chosen from KIRO_PRINTER and PATH, probed with printerReady, then handed the job by
 * sendPrintJob. The environment belongs to the whole process, so ScopedEnv restores it when a
 * scope ends. Tests of a stuck printer pass short waits and also measure elapsed time, so a hang
 * counts as a failure.
 */
#include "print/printer_port.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "print/page_layout.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using namespace std::string_literals;

// Sets one environment variable for a test and puts it back.
class ScopedEnv {
 public:
  // Keeps the pointer, not a copy of the name, so the name must outlive the object; the tests pass
  // string literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the text getenv returned. An
    // unset variable leaves old_ empty, so the destructor can tell it from one set to an empty
    // string.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

PrinterTarget command(const std::string& line) { return {PrinterTarget::Kind::Command, line}; }
PrinterTarget path(const std::string& p) { return {PrinterTarget::Kind::Path, p}; }

// Short waits, so the tests of a stuck printer end quickly.
constexpr PrinterWaits quick{200, 300};

void makeExecutable(const test::TempDir& dir, const std::string& name) { dir.writeScript(name, "cat >/dev/null\n"); }

TEST(PrinterTarget, KiroPrinterNamesAPathOrACommand) {
  // Only the leading bar is dropped; the rest, spaces included, is the command line. Text without
  // a bar is a path, relative ones such as out.prn too.
  EXPECT_EQ(parsePrinterTarget("|lpr -P office"), command("lpr -P office"));
  EXPECT_EQ(parsePrinterTarget("/dev/usb/lp1"), path("/dev/usb/lp1"));
  EXPECT_EQ(parsePrinterTarget("out.prn"), path("out.prn"));
  {
    ScopedEnv env("KIRO_PRINTER", "|cat");
    EXPECT_EQ(printerTarget(), command("cat"));
  }

  // Without KIRO_PRINTER: the print queue where lp exists, else the device.
  test::TempDir bin;
  ScopedEnv noPrinter("KIRO_PRINTER", "");
  {
    // PATH holds nothing but the test's directory, so an lp installed on the machine cannot change
    // the result.
    ScopedEnv env("PATH", bin.path());
    EXPECT_EQ(printerTarget(), path("/dev/usb/lp0"));
  }
  makeExecutable(bin, "lp");
  ScopedEnv env("PATH", bin.path());
  EXPECT_EQ(printerTarget(), command("lp -o raw"));
  EXPECT_TRUE(printerReady(printerTarget()));
}

TEST(PrinterPort, FileIsCreatedPrivateAndAppendedTo) {
  test::TempDir dir;
  PrinterTarget file = path(dir.file("job.prn"));
  ASSERT_TRUE(printerReady(file));
  // Checked before any job is sent: the readiness probe itself has already created the file.
  struct stat st;
  ASSERT_EQ(::stat(file.where.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(sendPrintJob(file, "first\x0C"s));
  // The s suffix keeps the leading zero byte; as a plain C string this job would be empty.
  ASSERT_TRUE(sendPrintJob(file, "\x00second"s));
  EXPECT_EQ(test::TempDir::read(file.where), "first\x0C\x00second"s);
}

TEST(PrinterPort, CommandGetsTheJobOnItsStandardInput) {
  test::TempDir dir;
  std::string out = dir.file("piped");
  std::string job(300000, 'x');  // larger than a pipe holds
  job[0] = '\x1B';
  // cat ends only at end of input, so success also shows that the job's end of the pipe gets
  // closed. Output on either stream must not make the job fail.
  ASSERT_TRUE(sendPrintJob(command("cat > '" + out + "'; echo noise; echo noise >&2"), job));
  EXPECT_EQ(test::TempDir::read(out), job);
}

TEST(PrinterPort, MissingOrUnusablePrinterIsNotReadyAtOnce) {
  test::TempDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    PrinterTarget target;
  } cases[] = {
      {"no such device", path("/dev/kiro-no-printer")},
      {"no such directory", path(dir.file("none/job.prn"))},
      {"a directory", path(dir.path())},
      {"a FIFO nobody reads", path(fifo)},
      {"empty path", path("")},
      {"command not on PATH", command("kiro-no-such-print-command -x")},
      {"empty command", command("  ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = std::chrono::steady_clock::now();
    // A FIFO without a reader would hold up a blocking open for write indefinitely, so the probe
    // has to come back by itself. The two-second limit covers probe and send together.
    Status ready = printerReady(c.target, quick);
    ASSERT_FALSE(ready);
    EXPECT_EQ(ready.error().code, ErrorCode::NotReady);
    EXPECT_FALSE(sendPrintJob(c.target, "job", quick));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  }
  struct stat st;
  EXPECT_NE(::stat("/dev/kiro-no-printer", &st), 0) << "a missing device must not be made";
}

TEST(PrinterPort, FailingStalledOrVanishingCommandsFail) {
  // 1,048,576 bytes, more than a pipe takes by default. A small job would fit in the pipe, and
  // writing it would succeed though nobody reads.
  const std::string big(1 << 20, 'x');
  struct Case {
    const char* name;
    std::string commandLine;
    std::string job;
  } cases[] = {
      {"exit status not 0", "cat >/dev/null; exit 3", "job"},
      {"killed by a signal", "kill -9 $$", "job"},
      {"ends before taking the job", "head -c 10 >/dev/null", big},
      {"takes nothing and never ends", "sleep 30", big},
      {"takes the job and never ends", "cat >/dev/null; sleep 30", "job"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(sendPrintJob(command(c.commandLine), c.job, quick));
    // Well below the 30 seconds of the sleeping commands, so a sender that waited for them to end
    // would be caught.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
  // SIGPIPE is back to what it was: the program was not ended by it, and
  // the disposition is not left ignored.
  struct sigaction now {};
  ::sigaction(SIGPIPE, nullptr, &now);
  // Expects the test process to have started with the default SIGPIPE disposition.
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(PrinterPort, DeviceThatStopsTakingBytesFails) {
  test::TempDir dir;
  std::string fifo = dir.file("stuck");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened without blocking because no writer exists yet; a blocking open would wait for one. With
  // this reader in place the FIFO counts as ready.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // opened, never read
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(printerReady(path(fifo), quick));
  Status sent = sendPrintJob(path(fifo), std::string(1 << 20, 'x'), quick);
  EXPECT_FALSE(sent);
  ::close(reader);

  // A reader that goes away in the middle of the job: the write fails
  // (EPIPE) instead of SIGPIPE ending the program.
  reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::thread leave([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(reader);
  });
  // The second wait is raised from 300 to 5000 so that the reader leaving, not an expired wait,
  // ends the job.
  sent = sendPrintJob(path(fifo), std::string(1 << 20, 'x'), PrinterWaits{200, 5000});
  // Joined before the assertion: a failed ASSERT returns at once, and destroying a thread still
  // joinable terminates the program.
  leave.join();
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().code, ErrorCode::WriteFault);
}

// A whole job through KIRO_PRINTER to a file: header "H" and the line "A"
// (and あ on PC-PR), margin 1 mm, one column.
TEST(PrinterPort, JobReachesTheFileByteForByte) {
  const std::string aKanji = "A\x82\xA0"s;
  // Passed as the last line of the message, yet it has no counterpart in the expected bytes: the
  // end marker is not printed.
  const std::string end = "----- [ End Of Message ] -----";
  struct Case {
    const char* name;
    std::uint8_t printerType;
    std::string line;
    // Pieces containing zero bytes are written with the s suffix, since a string built from a
    // plain literal stops at the first zero.
    std::string expected;
  } cases[] = {
      {"PC-PR", 0, aKanji,
       "\x1C\x41"s + std::string("\x1B\x01\x1B\x01\x1B\x01\x1B\x01\x1B\x01\x1B\x01\x1B\x01") +
           "\x1B\x4B\x00\x48\x1B\x48\x1B\x65\x31\x31\r\n"s +
           std::string("\x1B\x01\x1B\x01\x1B\x01\x1B\x01\x1B\x01\x1B\x01\x1B\x01") +
           "\x1B\x4B\x00\x41\x24\x22\x1B\x48\x1B\x65\x31\x31\r\n"s + "\x0C\x1C\x41"s},
      {"ESC/P", 1, "A",
       "\x1B\x40"s + "\x1B\x2A\x27\x08\x00"s + std::string(24, '\0') +
           "\x1C\x26\x1C\x55\x1C\x0F\x23\x48\x1C\x12\x1C\x2E\x12\x1C\x12\r\n"s + "\x1B\x2A\x27\x08\x00"s +
           std::string(24, '\0') + "\x1C\x26\x1C\x55\x1C\x0F\x23\x41\x1C\x12\x1C\x2E\x12\x1C\x12\r\n"s + "\x0C\x1B\x40"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, because a job is appended to a file that already exists.
    test::TempDir dir;
    ScopedEnv env("KIRO_PRINTER", dir.file("printer"));
    ConfigRecord config = defaultConfig();
    config.printerType = c.printerType;
    config.leftMarginMm = 1;
    // These are views into c.line and end, so both must stay alive until buildPrintJob has
    // returned its own string.
    std::string_view lines[] = {c.line, end};
    std::string job = buildPrintJob(printSettingsOf(config), {LineKind::BoardMessage, "H", "", lines});
    ASSERT_TRUE(sendPrintJob(printerTarget(), job));
    EXPECT_EQ(test::TempDir::read(dir.file("printer")), c.expected);
  }
}

}  // namespace
}  // namespace kiro
