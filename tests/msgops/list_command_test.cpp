#include "msgops/list_command.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../../tools/log_generator.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::sjis;
using test::TempDir;

struct ListRun {
  int code;
  std::string out;
  std::string err;
};

// Runs list mode on `args` (after the program name) with its output and
// messages caught in files.
ListRun runArgs(const std::vector<std::string>& args) {
  std::vector<std::string> all{"kiro"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto opts = parseListArgs(static_cast<int>(all.size()), argv.data());
  if (!opts) return {-1, "", "usage"};
  TempDir dir;
  int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int code = runList(*opts, out, err);
  ::close(out);
  ::close(err);
  return {code, TempDir::read(dir.file("out")), TempDir::read(dir.file("err"))};
}

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t end = s.find("\r\n", at);
    if (end == std::string::npos) end = s.size();
    lines.push_back(s.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(ListCommand, CommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool valid;
    TitleOutputForm form;
    std::uint8_t column;
    const char* log;
  } cases[] = {
      {"plain", {"--list", "a.log"}, true, TitleOutputForm::Title, 0, "a.log"},
      {"tag and ID, log first", {"a.log", "--tag", "--list", "-t2"}, true, TitleOutputForm::Tag, 1, "a.log"},
      {"either case", {"--LIST", "--Tag", "-T3", "Log.TXT"}, true, TitleOutputForm::Tag, 2, "Log.TXT"},
      {"last column wins", {"--list", "-t3", "-t1", "a.log"}, true, TitleOutputForm::Title, 0, "a.log"},
      {"dash-dash ends options", {"--list", "--", "-t2"}, true, TitleOutputForm::Title, 0, "-t2"},
      {"no log", {"--list", "--tag"}, false, {}, 0, ""},
      {"two logs", {"--list", "a.log", "b.log"}, false, {}, 0, ""},
      {"no --list", {"a.log"}, false, {}, 0, ""},
      {"t4", {"--list", "-t4", "a.log"}, false, {}, 0, ""},
      {"bare t", {"--list", "-t", "a.log"}, false, {}, 0, ""},
      {"screen option", {"--list", "-b", "a.log"}, false, {}, 0, ""},
      {"help", {"--list", "--help", "a.log"}, false, {}, 0, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> all{"kiro"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    auto r = parseListArgs(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(r.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(r->form, c.form);
    EXPECT_EQ(r->titleColumn, c.column);
    EXPECT_EQ(r->logPath, c.log);
  }
}

TEST(ListCommand, UnusableLogsFailWithAMessage) {
  TempDir dir;
  std::string missing = dir.file("missing.log");
  std::string empty = dir.write("empty.log", "");
  std::string noHeader = dir.write("plain.log", "ATDT 03-5555-0123\r\nCONNECT 2400\r\n# not a header\r\n\x1A");
  std::string huge = dir.file("huge.log");
  {
    int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 0x100000000ll), 0);  // sparse: no disk used
    ::close(fd);
  }
  std::string locked = dir.write("locked.log", "#1/2\x81\x40X\r\n");
  ::chmod(locked.c_str(), 0);
  std::string fifo = dir.file("capture.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    const char* says;
  } cases[] = {
      {"missing", missing, "No such file"},
      {"directory", dir.path(), "directory"},
      {"empty", empty, "no messages found"},
      {"no header", noHeader, "no messages found"},
      {"4 GiB", huge, "4 GiB"},
      {"unreadable", locked, "Permission denied"},
      {"FIFO with no writer", fifo, "not a regular file"},
  };
  ::alarm(60);  // a FIFO that blocks the open ends the test instead of hanging it
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "unreadable" && ::geteuid() == 0) continue;  // root reads anything
    ListRun r = runArgs({"--list", c.path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  ::alarm(0);
}

TEST(ListCommand, ControlBytesOfTheNameNeverReachTheErrorStream) {
  TempDir dir;
  ListRun r = runArgs({"--list", dir.file("x\x1b[2J.log")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_NE(r.err.find("x?[2J.log"), std::string::npos) << r.err;
}

// A log whose list fits one write, and one whose list fails while the scan
// still runs: either way one message, and the exit code says so.
TEST(ListCommand, AFailedWriteIsReported) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  std::string big = dir.file("big.log");
  {
    std::FILE* out = std::fopen(big.c_str(), "wb");
    ASSERT_TRUE(out);
    kirotools::Generator(3, 12u << 20, out, nullptr).run();
    std::fclose(out);
  }
  for (const std::string& log : {std::string(KIRO_SOURCE_DIR "/examples/sample.log"), big}) {
    SCOPED_TRACE(log);
    ListOptions opts;
    opts.logPath = log;
    int out = ::open("/dev/full", O_WRONLY);
    int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(runList(opts, out, err), 1);
    ::close(out);
    ::close(err);
    const std::string said = TempDir::read(dir.file("err"));
    EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// A title that would drive a terminal if written raw: OSC 0 sets the window
// title, OSC 52 writes the clipboard, CSI 6n makes the terminal type its
// answer into the shell; DEL and a full-width character around them.
const std::string hostileTitle =
    "A\x1b]0;pwned\x07"
    "B\x1b]52;c;SGVsbG8=\x07"
    "C\x1b[6nD\x7f\x82\xa0";
const std::string hostileLog = "#12 \x81\x40" + hostileTitle + "\r\nbody\r\n";

// What the other end of `fd`'s pair received once `fd` is closed.
std::string drain(int readFd) {
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(readFd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  return got;
}

TEST(ListCommand, OntoATerminalNothingInALineDrivesIt) {
  TempDir dir;
  // A name with U+009B in it: the C1 form of CSI, in the locale's UTF-8.
  ListOptions opts;
  opts.logPath = dir.write("x\xc2\x9b" "2J.log", hostileLog);
  for (TitleOutputForm form : {TitleOutputForm::Title, TitleOutputForm::Tag}) {
    SCOPED_TRACE(form == TitleOutputForm::Tag ? "tag" : "title");
    opts.form = form;
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);  // the bytes as written, no line discipline
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(runList(opts, slave, err), 0);
    ::close(err);
    ::close(slave);
    std::string shown = drain(master);
    ::close(master);

    std::string title = "A?]0;pwned?B?]52;c;SGVsbG8=?C?[6nD?\xe3\x81\x82\r\n";  // あ in UTF-8
    ASSERT_GE(shown.size(), title.size());
    EXPECT_EQ(shown.substr(shown.size() - title.size()), title);
    EXPECT_EQ(shown.find_first_of("\x1b\x07\x7f"), std::string::npos);
    EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos);
    if (form == TitleOutputForm::Tag) {
      EXPECT_EQ(shown.rfind(dir.path() + "/x?2J.log 1:", 0), 0u) << shown;
    }
  }
}

TEST(ListCommand, IntoAPipeTheBytesStayExact) {
  TempDir dir;
  ListOptions opts;
  opts.logPath = dir.write("hostile.log", hostileLog);
  opts.form = TitleOutputForm::Tag;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_EQ(runList(opts, fds[1], STDERR_FILENO), 0);
  ::close(fds[1]);
  std::string got = drain(fds[0]);
  ::close(fds[0]);
  EXPECT_EQ(got, opts.logPath + " 1:" + sjis("新製品情報") + "   12 " + hostileTitle + "\r\n");
}

// Ordinary paths stay as editors' tag jumps read them; a control byte puts
// the path in quotes with C escapes, so that no line can be split.
TEST(ListCommand, TagPathsWithControlBytesAreQuoted) {
  struct Case {
    const char* name;
    std::string path;
    std::string tag;
  } cases[] = {
      {"ordinary", "/logs/pc-van 0512.log", "/logs/pc-van 0512.log"},
      {"quote and backslash alone", "/logs/\"a\\b\".log", "/logs/\"a\\b\".log"},
      {"newline", "/logs/a\nb.log", "\"/logs/a\\nb.log\""},
      {"escape, tab, CR, DEL", "/l/\x1b[2J\t\r\x7f", "\"/l/\\033[2J\\t\\r\\177\""},
      {"quote and backslash beside a control", "/\"\\\x01", "\"/\\\"\\\\\\001\""},
      {"Shift JIS and UTF-8 bytes kept", "/\x95\x5c\xe3\x81\x82\n", "\"/\x95\\\\\xe3\x81\x82\\n\""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tagPathText(c.path), c.tag);
  }

  TempDir dir;
  std::string log = dir.write("a\nb.log", TempDir::read(KIRO_SOURCE_DIR "/examples/sample.log"));
  ListRun r = runArgs({"--list", "--tag", log});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string prefix = "\"" + dir.path() + "/a\\nb.log\" ";
  auto lines = splitLines(r.out);
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  EXPECT_EQ(lines.size(), splitLines(runArgs({"--list", log}).out).size());
}

// The title list of the sample log, checked by hand once against the log.
TEST(ListCommand, SampleLogGolden) {
  const std::string sample = KIRO_SOURCE_DIR "/examples/sample.log";
  ListRun plain = runArgs({"--list", sample});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(test::utf8(plain.out), test::utf8(TempDir::read(KIRO_SOURCE_DIR "/tests/msgops/sample_list.golden")));

  // Tag lines with the ID column; the golden names the log by a
  // placeholder, since the prefix is the log's full path.
  ListRun tag = runArgs({"--list", "--tag", "-t2", sample});
  ASSERT_EQ(tag.code, 0) << tag.err;
  std::string expected;
  for (const auto& l : splitLines(TempDir::read(KIRO_SOURCE_DIR "/tests/msgops/sample_tag_id.golden")))
    expected += sample + l.substr(l.find(' ')) + "\r\n";
  EXPECT_EQ(test::utf8(tag.out), test::utf8(expected));
}

TEST(ListCommand, TagPrefixNamesTheLogByItsFullPath) {
  TempDir dir;
  dir.write("a.log", TempDir::read(KIRO_SOURCE_DIR "/examples/sample.log"));
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
  ListRun r{};
  {
    test::ScopedCurrentDir inDir(dir.path());
    ASSERT_TRUE(inDir.entered());
    // Relative, with "." and ".." to fold away, as the session's path
    // expansion folds them for the title list's Tag output.
    r = runArgs({"--list", "--tag", "./sub/..//a.log"});
  }
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind(dir.path() + "/a.log ", 0), 0u) << r.out.substr(0, 80);
}

// Generated logs of every kind: the index must hold exactly the headers the
// generator wrote, at their lines, with their display lines; and no form or
// column may fail.
TEST(ListCommand, GeneratedLogsListEveryHeader) {
  for (std::uint64_t seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    TempDir dir;
    std::string log = dir.file("gen.log"), exp = dir.file("gen.exp");
    {
      std::FILE* out = std::fopen(log.c_str(), "wb");
      std::FILE* expect = std::fopen(exp.c_str(), "wb");
      ASSERT_TRUE(out && expect);
      kirotools::Generator(seed, 3u << 20, out, expect).run();
      std::fclose(out);
      std::fclose(expect);
    }
    ListRun r = runArgs({"--list", "--tag", log});
    ASSERT_EQ(r.code, 0) << r.err;
    auto got = splitLines(r.out);
    auto want = splitLines(TempDir::read(exp));
    ASSERT_GT(want.size(), 1000u);
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
      ASSERT_EQ(got[i].rfind(log + " ", 0), 0u);
      ASSERT_EQ(test::utf8(got[i].substr(log.size() + 1)), test::utf8(want[i])) << "record " << i;
    }
    ASSERT_EQ(got.size(), want.size());

    for (const char* column : {"-t2", "-t3"}) {
      ListRun c = runArgs({"--list", column, log});
      EXPECT_EQ(c.code, 0) << c.err;
      EXPECT_EQ(splitLines(c.out).size(), want.size());
    }
  }
}

// A size smaller than one session cuts the first one at a line end; its
// expected list then holds just the headers whose lines stand in the log.
TEST(ListCommand, ALogCutInsideItsFirstSessionListsTheHeadersItHolds) {
  for (std::uint64_t seed : {2u, 3u}) {
    for (std::uint64_t size : {1000u, 3000u}) {
      SCOPED_TRACE(std::to_string(seed) + " " + std::to_string(size));
      TempDir dir;
      std::string log = dir.file("gen.log"), exp = dir.file("gen.exp");
      std::FILE* out = std::fopen(log.c_str(), "wb");
      std::FILE* expect = std::fopen(exp.c_str(), "wb");
      ASSERT_TRUE(out && expect);
      kirotools::Generator(seed, size, out, expect).run();
      std::fclose(out);
      std::fclose(expect);
      ListRun r = runArgs({"--list", "--tag", log});
      ASSERT_EQ(r.code, 0) << r.err;
      std::vector<std::string> want;
      for (const std::string& l : splitLines(TempDir::read(exp))) want.push_back(log + " " + l);
      EXPECT_FALSE(want.empty());
      EXPECT_EQ(splitLines(r.out), want);
    }
  }
}

// Benchmarks and the tests above rely on the generator giving the same log
// for a seed, in CR LF lines, of at most the size asked for: the whole
// sessions that fit, or the start of the first one when not even it does.
// A smaller size gives the start of a larger one's log.
TEST(ListCommand, GeneratorIsDeterministicForASeedAndKeepsToTheSize) {
  TempDir dir;
  auto generate = [&](std::uint64_t seed, std::uint64_t size) {
    std::string path = dir.file("g" + std::to_string(seed) + "-" + std::to_string(size));
    std::FILE* out = std::fopen(path.c_str(), "wb");
    kirotools::Generator(seed, size, out, nullptr).run();
    std::fclose(out);
    return TempDir::read(path);
  };
  std::string a = generate(5, 300000), b = generate(5, 300000), c = generate(6, 300000);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_LE(a.size(), 300000u);
  EXPECT_GT(a.size(), 200000u);
  EXPECT_TRUE(a.ends_with("NO CARRIER\r\n\r\n"));
  for (std::size_t i = a.find('\n'); i != std::string::npos; i = a.find('\n', i + 1)) ASSERT_EQ(a[i - 1], '\r') << i;
  for (std::uint64_t size : {0u, 1000u, 5000u}) {
    SCOPED_TRACE(size);
    const std::string small = generate(5, size);
    EXPECT_LE(small.size(), size);
    EXPECT_EQ(small, a.substr(0, small.size()));
    if (size > 0) {
      EXPECT_GT(small.size(), size / 2);
      EXPECT_TRUE(small.ends_with("\r\n"));
    }
  }
}

// Damaged logs (bytes overwritten with line ends, 0x1A, lone lead bytes,
// NULs and binary, pieces cut out) give a list or the nothing-found
// result, never a crash or a line longer than the formats allow.
TEST(ListCommand, DamagedLogsNeverBreakTheList) {
  TempDir dir;
  std::string base;
  {
    std::string path = dir.file("base.log");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    kirotools::Generator(3, 256u << 10, out, nullptr).run();
    std::fclose(out);
    base = TempDir::read(path);
  }
  kirotools::gen::Rng rng{99};
  const char noise[] = {'\r', '\n', '\x1A', '\x81', '\xE0', '\0', '#', '\x1b', '\xFF', ' '};
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    std::string log = base;
    for (int k = 0; k < 200; ++k) log[rng.below(static_cast<std::uint32_t>(log.size()))] = noise[rng.below(sizeof noise)];
    if (round % 3 == 0) log.erase(rng.below(static_cast<std::uint32_t>(log.size())), 5000);
    if (round % 4 == 0) log.insert(rng.below(static_cast<std::uint32_t>(log.size())), std::string(6000, 'x'));
    std::string path = dir.write("damaged.log", log);
    for (const char* column : {"-t1", "-t2", "-t3"}) {
      ListRun r = runArgs({"--list", "--tag", column, path});
      ASSERT_TRUE(r.code == 0 || r.code == 1) << r.code;
      if (r.code == 1) {
        EXPECT_EQ(r.out, "");
        continue;
      }
      ASSERT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
      for (const auto& line : splitLines(r.out)) {
        ASSERT_EQ(line.rfind(path + " ", 0), 0u);
        ASSERT_LE(line.size() + 2, outputLineCapacity(path));
      }
    }
  }
}

}  // namespace
}  // namespace kiro
