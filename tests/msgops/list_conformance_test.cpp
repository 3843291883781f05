// The real reader, classifier, scanner and `--list` writer against a
// second, deliberately plain reading of how a capture log becomes its title
// list (support/plain_scan.h: the whole file in one string, every rule
// spelled out byte by byte, no windows and no vector passes). They must
// agree on every record and every output byte, for the sample log,
// generated logs, damaged logs and small fixtures of the awkward cases.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools/log_generator.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "msgops/list_command.h"
#include "support/plain_scan.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::sjis;
using test::TempDir;

// ---------------------------------------------------------------- reference

// The plain reading (support/plain_scan.h).
namespace ref = test::plainscan;

// ---------------------------------------------------------------- the real one

struct Real {
  std::vector<TitleRecord> records;
  bool found = false;
};

Real realScan(const std::string& path) {
  Real out;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return out;
  LogReader reader;
  if (!reader.openReadBuffer(fd)) {
    ::close(fd);
    return out;
  }
  TitleStore store;
  if (scanLog(reader, store)) {
    out.found = true;
    for (std::uint32_t i = 0; i < store.fullCount(); ++i) out.records.push_back(store.recordAt(i));
  }
  store.freeStore();
  reader.closeReadBuffer();
  ::close(fd);
  return out;
}

std::string realList(const std::string& path, TitleOutputForm form, std::uint8_t column, int& code) {
  ListOptions o;
  o.form = form;
  o.titleColumn = column;
  o.logPath = path;
  TempDir dir;
  int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open("/dev/null", O_WRONLY);
  code = runList(o, out, err);
  ::close(out);
  ::close(err);
  return TempDir::read(dir.file("out"));
}

std::string cstr(const char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i]) ++i;
  return std::string(p, i);
}

std::string show(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      o += b;
    } else {
      o.push_back(static_cast<char>(c));
    }
  }
  return o;
}

// Compares the index and every form of the list of `log` with the plain
// reading; returns the first difference, or "" when they agree.
std::string compare(const std::string& log, bool withList = true) {
  TempDir dir;
  std::string path = dir.write("cmp.log", log);
  std::vector<ref::Record> want = ref::scan(log);
  Real got = realScan(path);
  if (got.found != !want.empty())
    return "found " + std::to_string(got.found) + " want " + std::to_string(want.size()) + " records";
  for (std::size_t i = 0; i < std::max(want.size(), got.records.size()); ++i) {
    if (i >= want.size()) return "extra record " + std::to_string(i) + ": " + show(cstr(got.records[i].titleLine, 78));
    if (i >= got.records.size()) return "missing record " + std::to_string(i) + ": " + show(want[i].titleLine);
    const ref::Record& w = want[i];
    const TitleRecord& g = got.records[i];
    std::string at = "record " + std::to_string(i) + " (line " + std::to_string(w.lineNumber) + "): ";
    if (g.serial != i) return at + "serial";
    if (g.kind != w.kind) return at + "kind " + std::to_string(g.kind) + " want " + std::to_string(w.kind);
    if (g.logOffset != w.logOffset)
      return at + "logOffset " + std::to_string(g.logOffset) + " want " + std::to_string(w.logOffset);
    if (g.lineNumber != w.lineNumber) return at + "lineNumber " + std::to_string(g.lineNumber);
    if (g.flags || g.scopeMark) return at + "flags";
    if (g.hasCommentRef != w.hasRef || g.commentTo != w.commentTo)
      return at + "comment " + std::to_string(g.hasCommentRef) + "/" + std::to_string(g.commentTo) + " want " +
             std::to_string(w.hasRef) + "/" + std::to_string(w.commentTo) + " in " + show(w.titleLine);
    if (std::string(g.authorId, w.authorId.size()) != w.authorId || g.authorId[w.authorId.size()] != 0)
      return at + "authorId [" + show(cstr(g.authorId, 11)) + "] want [" + show(w.authorId) + "]";
    if (std::string(g.postDate, w.postDate.size()) != w.postDate || g.postDate[w.postDate.size()] != 0)
      return at + "postDate [" + show(cstr(g.postDate, 11)) + "] want [" + show(w.postDate) + "]";
    if (w.titleLine.size() > 77 || std::string(g.titleLine, w.titleLine.size()) != w.titleLine ||
        g.titleLine[w.titleLine.size()] != 0)
      return at + "titleLine [" + show(cstr(g.titleLine, 78)) + "] want [" + show(w.titleLine) + "]";
  }
  if (!withList) return "";
  for (int form = 0; form < 2; ++form) {
    for (int column = 0; column < 3; ++column) {
      std::string expect;
      for (auto& r : want) expect += ref::outputLine(r, column, form ? &path : nullptr);
      int code = -1;
      std::string out =
          realList(path, form ? TitleOutputForm::Tag : TitleOutputForm::Title, static_cast<std::uint8_t>(column), code);
      if (code != (want.empty() ? 1 : 0)) return "list exit code " + std::to_string(code);
      if (out != expect) {
        std::size_t d = 0;
        while (d < out.size() && d < expect.size() && out[d] == expect[d]) ++d;
        std::size_t from = expect.rfind('\n', d);
        from = from == std::string::npos ? 0 : from + 1;
        return "list form " + std::to_string(form) + " column " + std::to_string(column) + " differs at byte " +
               std::to_string(d) + ": [" + show(out.substr(from, d - from + 40)) + "] want [" +
               show(expect.substr(from, d - from + 40)) + "]";
      }
    }
  }
  return "";
}

std::string generated(std::uint64_t seed, std::uint64_t size) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  kirotools::Generator(seed, size, f, nullptr).run();
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

// ---------------------------------------------------------------- tests

TEST(ListConformance, SampleLog) {
  std::string sample = TempDir::read(KIRO_SOURCE_DIR "/examples/sample.log");
  ASSERT_FALSE(sample.empty());
  EXPECT_EQ(compare(sample), "");
}

TEST(ListConformance, GeneratedLogs) {
  for (std::uint64_t seed : {1u, 2u, 7u, 42u, 1234u})
    EXPECT_EQ(compare(generated(seed, 1u << 20)), "") << "seed " << seed;
}

// The three ways a log used to open only in part: a lone 0x1A left in the
// middle (a newer session appended after an old end mark), one line of
// 10,000 bytes, every line end converted to LF alone. Each opens whole:
// as many titles as the undamaged log, and the plain reading agrees.
TEST(ListConformance, LogsThatUsedToOpenInPartOpenWhole) {
  const std::string sample = TempDir::read(KIRO_SOURCE_DIR "/examples/sample.log");
  ASSERT_FALSE(sample.empty());
  for (const std::string& base : {sample, generated(3, 512u << 10)}) {
    const std::size_t titles = ref::scan(base).size();
    const std::size_t middle = base.find('\n', base.size() / 2) + 1;
    std::string lfAlone;
    for (std::size_t i = 0; i < base.size(); ++i)
      if (!(base[i] == '\r' && i + 1 < base.size() && base[i + 1] == '\n')) lfAlone.push_back(base[i]);
    const struct {
      const char* name;
      std::string log;
    } shapes[] = {
        {"a lone 0x1A with more after it", base.substr(0, middle) + "\x1A" + base.substr(middle)},
        {"a line of 10,000 bytes", base.substr(0, middle) + std::string(10000, 'y') + "\r\n" + base.substr(middle)},
        {"LF alone", lfAlone},
    };
    for (const auto& shape : shapes) {
      SCOPED_TRACE(shape.name);
      EXPECT_EQ(compare(shape.log), "");
      EXPECT_EQ(realScan(TempDir().write("x.log", shape.log)).records.size(), titles);
    }
  }
}

// Damage of the kinds a capture gets (lines cut short, lost CR or LF, a
// stray 0x1A or an old end mark, a half character, long lines, lines lost
// or doubled) put near the headers of a generated log, a few at a time;
// some logs with all their line ends converted to LF alone.
std::string damaged(std::uint64_t seed) {
  kirotools::gen::Rng rng{seed * 7919 + 13};
  // Pieces of about 48 KB of two generated logs (whole lines, from all
  // through each log), each damaged in many ways.
  static const std::vector<std::string> bases = [] {
    std::vector<std::string> v;
    for (std::uint64_t g : {1u, 2u}) {
      std::string whole = generated(g, 1u << 20);
      for (std::size_t at = 0; at + (64u << 10) < whole.size(); at += 150u << 10) {
        std::size_t from = at == 0 ? 0 : whole.find('\n', at) + 1;
        std::size_t to = whole.find('\n', from + (48u << 10)) + 1;
        v.push_back(whole.substr(from, to - from));
      }
    }
    return v;
  }();
  std::string log = bases[seed % bases.size()];
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t e = log.find('\n', at);
    e = e == std::string::npos ? log.size() : e + 1;
    lines.push_back(log.substr(at, e - at));
    at = e;
  }
  std::vector<std::size_t> heads;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(lines[i][0]);
    if (b == '#' || b == '*' || b == 0x81 || b == 0x82 || b == 0x83 || b == 0x94) heads.push_back(i);
  }
  int edits = rng.range(1, 4);
  // Some pieces have their line ends converted to LF alone.
  const bool lfAlone = seed % 5 == 0;
  for (int n = 0; n < edits && !heads.empty(); ++n) {
    std::size_t i =
        std::min(lines.size() - 1, heads[rng.below(static_cast<std::uint32_t>(heads.size()))] + rng.below(7));
    std::string& l = lines[i];
    std::size_t cut = l.empty() ? 0 : rng.below(static_cast<std::uint32_t>(l.size()));
    std::size_t body = l.size() >= 2 && l.ends_with("\r\n") ? l.size() - 2 : l.size();
    switch (rng.below(16)) {
      case 0:
        l.resize(cut);
        break;
      case 1:
        l = l.substr(0, std::min(cut, body)) + "\r\n";
        break;
      case 2:
        if (l.ends_with("\r\n")) l.erase(l.size() - 2, 1);
        break;
      case 3:
        if (!l.empty() && l.back() == '\n') l.pop_back();
        break;
      case 4:
        l.insert(body, 1, static_cast<char>(0x81 + rng.below(0x1F)));
        break;
      case 5:
        l.insert(cut, 1, '\x1A');
        break;
      case 6:
        l.insert(body, std::string(4093 + rng.below(4) - std::min<std::size_t>(body, 4093), 'x'));
        break;
      case 7:
        l.erase();
        break;
      case 8:
        l[cut] = static_cast<char>(rng.below(256));
        break;
      case 9:
        l.insert(cut, 1, '\r');
        break;
      case 10:
        l = sjis("ライブラリィ") + "\r\n" + l;
        break;
      case 11:
        l = l + l;
        break;
      case 12:
        l.insert(cut, 1, '\0');
        break;
      case 13:
        l.insert(cut, std::string(rng.below(12), ' '));
        break;
      case 14:  // an old end mark with a newer session after it
        l = std::string(1 + rng.below(3), '\x1A') + l;
        break;
      case 15:
        l.insert(body, std::string(10000, 'x'));
        break;
    }
  }
  std::string out;
  for (auto& l : lines) {
    if (lfAlone && l.ends_with("\r\n")) l.erase(l.size() - 2, 1);
    out += l;
  }
  return out;
}

// Lines built from the fragments the classifier and the rules look for,
// in any order: the shapes no capture has, where a rule reads bytes that
// are not there.
std::string soup(std::uint64_t seed, std::size_t size) {
  static const std::vector<std::string> bits = [] {
    std::vector<std::string> b = {
        "#",
        "#12/34",
        "#1234/",
        "#12345678/",
        "#12345678         /",
        "/",
        "\x81\x40",
        "  ",
        " ",
        "\r\n",
        "\r",
        "\n",
        "\x1A",
        "\x81",
        "\x9F",
        "\xE0",
        "\xFC",
        "\x82\xA0",
        "12",
        "123456",
        "7",
        "RE",
        "Re:",
        "re#",
        "\x83\x52"
        "E",
        "\x83\x72"
        "e",
        "rE",
        "\x81r",
        "ABCDEFGHIJ",
        "PCS12345",
        "93/04/05",
        "\x81\x40\x81\x40",
        "\t",
        std::string(1, '\0'),
        "*",
    };
    for (const char* u :
         {"★タイトル", "ライブラリィ\r\n", "ＯＳＬ\r\n", "番号またはコマンド", "コマンド=", "発信者：", "登録者：",
          "お知らせを表示しますか", "リターンキーを押して下さい", "＊プロファイルを修正しますか", "漢字のタイトル",
          "　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス"})
      b.push_back(sjis(u));
    b.push_back(sjis("*ﾌﾟﾛﾌｧｲﾙ ｦ ｼｭｳｾｲ ｼﾏｽｶ"));
    return b;
  }();
  kirotools::gen::Rng rng{seed};
  std::string out;
  while (out.size() < size) {
    int n = rng.range(1, 6);
    for (int k = 0; k < n; ++k) out += rng.pick(bits);
    if (rng.chance(70)) out += "\r\n";
  }
  return out;
}

TEST(ListConformance, DamagedLogs) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    std::string why = compare(damaged(seed), seed % 4 == 0);
    EXPECT_EQ(why, "") << "seed " << seed;
    if (!why.empty()) break;
  }
}

TEST(ListConformance, FragmentSoup) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    std::string why = compare(soup(seed, seed % 10 == 0 ? 140000 : 6000), seed % 3 == 0);
    EXPECT_EQ(why, "") << "seed " << seed;
    if (!why.empty()) break;
  }
}

// Every line the real reader hands out against the plain reading of the
// same bytes: status, offset, length and bytes. (The pass that skips the
// lines no header starts with is checked through the scan's line numbers
// and offsets.)
std::string compareLines(const std::string& log) {
  TempDir dir;
  std::string path = dir.write("lines.log", log);
  int fd = ::open(path.c_str(), O_RDONLY);
  LogReader reader;
  if (!reader.openReadBuffer(fd)) return "open";
  std::string why;
  ref::Reader rd{log};
  for (std::uint32_t n = 1; why.empty(); ++n) {
    ref::Got want = rd.next();
    LineView v;
    ReadStatus got = reader.readLineView(v);
    std::string at = "line " + std::to_string(n) + ": ";
    if (static_cast<int>(got) != static_cast<int>(want))
      why = at + "status " + std::to_string(static_cast<int>(got)) + " want " + std::to_string(static_cast<int>(want));
    else if (want != ref::Got::Line)
      break;
    else if (reader.lineStart() != rd.start || reader.lineLength() != rd.line.size() || v.length != rd.line.size() ||
             std::string(v.data, v.length) != rd.line)
      why = at + "at " + std::to_string(reader.lineStart()) + "+" + std::to_string(reader.lineLength()) + " want " +
            std::to_string(rd.start) + "+" + std::to_string(rd.line.size());
  }
  reader.closeReadBuffer();
  ::close(fd);
  return why;
}

// A generated log with bytes set around each chunk end: end marks, line
// ends, header starts and half characters exactly where one chunk stops
// and the next begins.
std::string acrossChunks(std::uint64_t seed) {
  kirotools::gen::Rng rng{seed * 31 + 5};
  static const std::vector<std::string> bases = [] {
    std::vector<std::string> v;
    for (std::uint64_t g : {3u, 4u, 5u}) {
      std::string whole = generated(g, 1u << 20);
      v.push_back(whole.substr(0, whole.find('\n', 200u << 10) + 1));
    }
    return v;
  }();
  std::string log = bases[seed % bases.size()];
  static const std::vector<std::string> marks = {
      "\x1A", "\x1A\x1A", "\x1Ax", "\n",         "\r\n",       "\r",        "\n#", "\n#12/34\x81\x40",
      "\x81", "\x81\r\n", "\n*",   "\n\x81\x96", "\n\x82\x6E", "\n\x83\x89"};
  for (std::size_t end = LogReader::chunkSize; end + 8 < log.size(); end += LogReader::chunkSize) {
    const std::string& m = rng.pick(marks);
    std::size_t at = end - rng.below(4) + (rng.chance(50) ? 0 : rng.below(3));
    log.replace(at, m.size(), m);
  }
  if (rng.chance(30)) {  // a line of about 4095 bytes across the first chunk end
    std::size_t len = 4093 + rng.below(5);
    std::size_t at = LogReader::chunkSize - rng.below(static_cast<std::uint32_t>(len));
    std::string l = "#" + std::string(len - 3, 'x') + "\r\n";
    log.replace(at, l.size(), l);
    log.insert(at, "\n");
  }
  return log;
}

// The readings the index takes where the line's own bytes run out, each
// shown on a small log with the list line it must give.
TEST(ListConformance, ShortAndOddLinesFixtures) {
  const std::string tm = sjis("★タイトル："), fw = "\x81\x40";
  const std::string heading = sjis("　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス");
  struct Case {
    const char* name;
    std::string log;
    std::uint8_t column;
    std::string list;
  } cases[] = {
      {"an ID past the end of a short line reads as spaces",
       "#12/34" + fw + "SIGNAL 93/04/05\r\n" + tm + "AB\r\nHello\r\n", 1,
       "AB" + std::string(8, ' ') + "   12 Hello\r\n"},
      {"so does a date", "#12/34" + fw + "SIGNAL 93/04/05\r\n" + tm + "AB\r\nHello\r\n", 2,
       std::string(10, ' ') + "   12 Hello\r\n"},
      {"the board name stops before a CR inside a pair",
       "#5/9" + fw + "ABC\r\n" + tm + "PCS12345   93/04/05 12:00  h\r\nT\r\n", 0,
       "ABC        "
       "   5 T\r\n"},
      {"a title never ends on a lone lead byte", "#5/9" + fw + "AB\r\n" + tm + "PCS12345   93/04/05\r\nHello\x82\r\n",
       0,
       "AB         "
       "   5 Hello\r\n"},
      {"library entry numbers keep their first four digits", sjis("ライブラリィ") + "\r\n#123456 Tools\r\n", 0,
       sjis("ライブラリ") + " 1234 Tools\r\n"},
      {"so do product news numbers", "#98765 " + fw + "New\r\n", 0, sjis("新製品情報") + " 9876 New\r\n"},
      {"a record without an ID shows its label in the ID column", "#98765 " + fw + "New\r\n", 1,
       sjis("新製品情報") + " 9876 New\r\n"},
      {"the OSL heading is compared over its first 58 bytes",
       sjis("ＯＳＬ") + "\r\n" + sjis("番号またはコマンド") + "=\r\n\r\nLIST GAME\r\n" + heading.substr(0, 58) +
           "X\r\n\r\nGAME01\r\n",
       0, sjis("ＯＳＬ一覧") + "      LIST GAME\r\n"},
      // A 0x1A with more of the file after it is no end: the entry after
      // it is listed too.
      {"a lone 0x1A with more after it", "#1 " + fw + "A\r\n\x1A#2 " + fw + "B\r\n", 0,
       sjis("新製品情報") + "    1 A\r\n" + sjis("新製品情報") + "    2 B\r\n"},
      {"a run of 0x1A that ends the file ends the log", "#1 " + fw + "A\r\n\x1A\x1A\x1A", 0,
       sjis("新製品情報") + "    1 A\r\n"},
      {"a line of 10,000 bytes is read past", "#1 " + fw + "A\r\n" + std::string(10000, 'x') + "\r\n#2 " + fw + "B\r\n",
       0, sjis("新製品情報") + "    1 A\r\n" + sjis("新製品情報") + "    2 B\r\n"},
      {"LF alone: a library list", sjis("ライブラリィ") + "\n#12 Tools\n", 0, sjis("ライブラリ") + "   12 Tools\r\n"},
      {"LF alone: an OSL page",
       sjis("ＯＳＬ") + "\n" + sjis("番号またはコマンド") + "=\n\nLIST GAME\n" + heading + "\n\nGAME01\n", 0,
       sjis("ＯＳＬ一覧") + "      LIST GAME\r\n"},
  };
  for (auto& c : cases) {
    TempDir dir;
    std::string path = dir.write("f.log", c.log);
    int code = -1;
    EXPECT_EQ(realList(path, TitleOutputForm::Title, c.column, code), c.list) << c.name;
    EXPECT_EQ(compare(c.log), "") << c.name;
  }
}

// Where a chunk of the window ends on a 0x1A, the byte after it is the
// file's next byte: a run with more of the file after it is a line of its
// own, a run that reaches the end of the file is the end.
TEST(ListConformance, EndMarkOnTheLastByteOfAChunk) {
  std::string filler;
  while (filler.size() + 100 < LogReader::chunkSize) filler += std::string(98, 'x') + "\r\n";
  filler += std::string(LogReader::chunkSize - 1 - filler.size() - 2, 'y') + "\r\n";
  ASSERT_EQ(filler.size(), LogReader::chunkSize - 1);
  for (std::string after : {"#1 \x81\x40"
                            "A\r\n",
                            "\x1A", ""}) {
    const std::string head = std::string("#7 \x81\x40") + "N\r\n";
    std::string log = head + filler.substr(head.size()) + "\x1A" + after;
    ASSERT_EQ(log[LogReader::chunkSize - 1], '\x1A');
    EXPECT_EQ(compareLines(log), "") << show(after);
    EXPECT_EQ(compare(log, false), "") << show(after);
  }
}

TEST(ListConformance, LinesAcrossChunkEnds) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    std::string log = acrossChunks(seed);
    std::string why = compareLines(log);
    if (why.empty()) why = compare(log, seed % 8 == 0);
    EXPECT_EQ(why, "") << "seed " << seed;
    if (!why.empty()) break;
  }
}

}  // namespace
}  // namespace kiro
