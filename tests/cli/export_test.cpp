#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/export_formats.h"
#include "cli/log_zone.h"
#include "cli/message_fields.h"
#include "cli_fixture.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::CommandRun;
using test::runCommand;
using test::sampleLog;
using test::TempDir;

TEST(Export, PostDatesAsTheLogWritesThem) {
  struct Case {
    const char* text;
    bool valid;
    int year, month, day;
    bool hasTime;
    int hour, minute;
  } cases[] = {
      {"90/05/12 21:05", true, 1990, 5, 12, true, 21, 5},
      {"90/05/12  " "\x83T\x83" "C\x83Y", true, 1990, 5, 12, false, 0, 0},  // a library file's "登録日"
      {"00/02/29", true, 2000, 2, 29, false, 0, 0},
      {"69/12/31 23:59", true, 2069, 12, 31, true, 23, 59},
      {"70/01/01 24:00", true, 1970, 1, 1, false, 0, 0},  // no such time: the day alone
      {"91/02/29", false, 0, 0, 0, false, 0, 0},
      {"90/13/01", false, 0, 0, 0, false, 0, 0},
      {"90/00/10", false, 0, 0, 0, false, 0, 0},
      {"9O/05/12", false, 0, 0, 0, false, 0, 0},
      {"90-05-12", false, 0, 0, 0, false, 0, 0},
      {"90/05/1", false, 0, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<PostTime> t = parsePostTime(c.text);
    ASSERT_EQ(t.has_value(), c.valid);
    if (!t) continue;
    EXPECT_EQ(t->year, c.year);
    EXPECT_EQ(t->month, c.month);
    EXPECT_EQ(t->day, c.day);
    EXPECT_EQ(t->hasTime, c.hasTime);
    EXPECT_EQ(t->hour, c.hour);
    EXPECT_EQ(t->minute, c.minute);
  }
}

TEST(Export, DatesInTheLogsZone) {
  const PostTime evening{1990, 5, 12, true, 21, 5};
  const PostTime day{1991, 2, 28, false, 0, 0};
  EXPECT_EQ(mailDate(evening, 540), "Sat, 12 May 1990 21:05:00 +0900");
  EXPECT_EQ(mailDate(day, -330), "Thu, 28 Feb 1991 00:00:00 -0530");
  EXPECT_EQ(isoDate(evening, 540), "1990-05-12T21:05:00+09:00");
  EXPECT_EQ(isoDate(day, 0), "1991-02-28");
  EXPECT_EQ(fromLineDate(PostTime{2000, 1, 1, false, 0, 0}), "Sat Jan  1 00:00:00 2000");

  struct Case {
    const char* zone;
    int offset;  // at `evening`
  } cases[] = {{"+0900", 540}, {"-05:30", -330}, {"UTC", 0}, {"Z", 0}, {"+1400", 840}};
  EXPECT_EQ(LogZone().offsetMinutes(evening), 540);  // Japan time unless told
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    Result<LogZone> z = LogZone::parse(c.zone);
    ASSERT_TRUE(z.has_value());
    EXPECT_EQ(z->offsetMinutes(evening), c.offset);
  }
  for (const char* bad : {"", "0900", "+9", "+1500", "+09:60", "JST", "/etc/passwd", "../zoneinfo/UTC", "Asia/../UTC"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(LogZone::parse(bad).has_value());
  }
}

// A zone of the database brings its summer time.
TEST(Export, ZonesOfTheDatabase) {
  if (::access("/usr/share/zoneinfo/America/New_York", R_OK) != 0 && !std::getenv("TZDIR"))
    GTEST_SKIP() << "no time zone database";
  Result<LogZone> z = LogZone::parse("America/New_York");
  ASSERT_TRUE(z.has_value());
  EXPECT_EQ(z->offsetMinutes(PostTime{1990, 7, 1, true, 12, 0}), -240);
  EXPECT_EQ(z->offsetMinutes(PostTime{1990, 1, 1, true, 12, 0}), -300);
  // The program's own TZ is left as it was.
  ::setenv("TZ", "UTC", 1);
  (void)z->offsetMinutes(PostTime{1990, 7, 1, true, 12, 0});
  EXPECT_STREQ(std::getenv("TZ"), "UTC");
  ::unsetenv("TZ");

  CommandRun r = runCommand({"--export", "jsonl", "--zone", "America/New_York", sampleLog});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\"date\":\"1990-05-12T21:05:00-04:00\""), std::string::npos);
}

TEST(Export, HeaderValues) {
  EXPECT_EQ(headerValue("Re: plain ASCII"), "Re: plain ASCII");
  EXPECT_EQ(headerValue("=?x?"), "=?UTF-8?B?PT94Pw==?=");        // would be read as an encoded word
  EXPECT_EQ(headerValue("a\nb"), "=?UTF-8?B?YQpi?=");             // a line break cannot split the header
  // A long Japanese title: words of whole characters, each on its own line
  // and short enough for a mail's line.
  std::string title;
  for (int i = 0; i < 40; ++i) title += "長";
  const std::string v = headerValue(title);
  std::size_t lines = 0;
  for (std::size_t at = 0; at <= v.size(); ++lines) {
    std::size_t end = std::min(v.find('\n', at), v.size());
    std::string_view line = std::string_view(v).substr(at, end - at);
    if (line.starts_with(" ")) line.remove_prefix(1);
    EXPECT_TRUE(line.starts_with("=?UTF-8?B?") && line.ends_with("?=")) << line;
    EXPECT_LE(line.size(), 75u);
    at = end + 1;
  }
  EXPECT_EQ(lines, 3u);  // 120 bytes in words of 45, 45 and 30
}

// OUT: made when it is not there, never replaced without --force, replaced
// in one step with it; never the log; a failure leaves nothing behind.
TEST(Export, TheOutputFile) {
  TempDir dir;
  const std::string log = dir.write("copy.log", TempDir::read(sampleLog));
  const std::string expected = runCommand({"--export", "jsonl", log}).out;
  ASSERT_FALSE(expected.empty());
  auto entries = [&] {
    std::size_t n = 0;
    DIR* d = ::opendir(dir.path().c_str());
    while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.' || std::string_view(e->d_name).size() > 2;
    ::closedir(d);
    return n;
  };
  const std::size_t before = entries();

  const std::string out = dir.file("new.jsonl");
  const mode_t old = ::umask(027);
  CommandRun made = runCommand({"--export", "jsonl", log, out});
  ::umask(old);
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(TempDir::read(out), expected);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // as any new file, by the umask

  const std::string kept = dir.write("kept.jsonl", "mine\n");
  ::chmod(kept.c_str(), 0604);
  CommandRun refused = runCommand({"--export", "jsonl", log, kept});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("exists; give --force"), std::string::npos) << refused.err;
  EXPECT_EQ(TempDir::read(kept), "mine\n");

  CommandRun forced = runCommand({"--export", "jsonl", "--force", log, kept});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(TempDir::read(kept), expected);
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);  // the replaced file's bits

  // Through a link the file it leads to is replaced, and the link stays.
  const std::string target = dir.write("target.jsonl", "old\n");
  const std::string link = dir.file("link.jsonl");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(runCommand({"--export", "jsonl", log, link}).code, 1);
  EXPECT_EQ(runCommand({"--export", "jsonl", "--force", log, link}).code, 0);
  EXPECT_EQ(TempDir::read(target), expected);
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  } refusals[] = {
      {"the log itself", {"--export", "mbox", "--force", log, log}, "is the log itself"},
      {"a directory", {"--export", "mbox", "--force", log, dir.path()}, "is a directory"},
      {"in a directory that is not there", {"--export", "mbox", log, dir.file("none/out.mbox")}, "cannot be made"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    CommandRun r = runCommand(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(TempDir::read(log), TempDir::read(sampleLog));
  // new.jsonl, kept.jsonl, target.jsonl and link.jsonl, and no work file.
  EXPECT_EQ(entries(), before + 4);
}

// Standard output appended to the log would write into the log.
TEST(Export, NeverIntoTheLogThroughStandardOutput) {
  TempDir dir;
  const std::string log = dir.write("copy.log", TempDir::read(sampleLog));
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
  CommandRun r = runCommand({"--export", "mbox", log}, fd);
  ::close(fd);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("standard output is the log itself"), std::string::npos) << r.err;
  EXPECT_EQ(TempDir::read(log), TempDir::read(sampleLog));
}

// A FIFO is written into as it is, without --force.
TEST(Export, IntoAFifo) {
  TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = ::fork();
  if (child == 0) _exit(runCommand({"--export", "jsonl", sampleLog, fifo}).code);
  const int fd = ::open(fifo.c_str(), O_RDONLY);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, runCommand({"--export", "jsonl", sampleLog}).out);
}

}  // namespace
}  // namespace kiro
