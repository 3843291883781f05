// A second, deliberately plain reading of how a capture log becomes its
// title list: the whole file in one string, every rule spelled out byte by
// byte, no windows and no vector passes. The real reader, classifier,
// scanner and `--list` writer must agree with it on every record and every
// output byte, for the sample log, generated logs, damaged logs and small
// fixtures of the awkward cases. Nothing here shares code with the index.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools/log_generator.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "msgops/list_command.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::sjis;
using test::TempDir;

// ---------------------------------------------------------------- reference

namespace ref {

bool lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

enum class Got { Line, End };

// Lines of the file: up to and including an LF, or up to a 0x1A, or to the
// end of the file, of any length. A run of 0x1A bytes at the start of a
// line is a line of its own when more of the file follows it; a run that
// reaches the end of the file ends the lines.
struct Reader {
  const std::string& d;
  std::size_t pos = 0;
  bool over = false;
  std::string line;
  std::size_t start = 0;

  Got next() {
    line.clear();
    if (over) return Got::End;
    start = pos;
    if (pos >= d.size()) {
      over = true;
      return Got::End;
    }
    if (d[pos] == '\x1A') {
      std::size_t e = pos;
      while (e < d.size() && d[e] == '\x1A') ++e;
      if (e == d.size()) {
        over = true;
        return Got::End;
      }
      line = d.substr(pos, e - pos);
      pos = e;
      return Got::Line;
    }
    while (pos < d.size() && d[pos] != '\x1A') {
      line.push_back(d[pos]);
      if (d[pos++] == '\n') break;
    }
    return Got::Line;
  }
};

// A line's length as if it ended in CR LF: LF alone counts as CR LF.
std::size_t crlfSize(const std::string& l) {
  return !l.empty() && l.back() == '\n' && (l.size() < 2 || l[l.size() - 2] != '\r') ? l.size() + 1 : l.size();
}

// A line holding the word alone, ended by CR LF or LF.
bool wordAlone(const std::string& l, const std::string& word) { return l == word + "\r\n" || l == word + "\n"; }

bool blank(const std::string& l) { return l == "\r\n" || l == "\n"; }

bool begins(const std::string& l, std::string_view p) { return l.size() >= p.size() && l.compare(0, p.size(), p) == 0; }

unsigned char at(const std::string& l, std::size_t i) { return i < l.size() ? static_cast<unsigned char>(l[i]) : 0; }

// Where the line's text ends: its first CR or LF, else its length.
std::size_t textEnd(const std::string& l) {
  std::size_t i = 0;
  while (i < l.size() && l[i] != '\r' && l[i] != '\n') ++i;
  return i;
}

// Bytes from..from+n-1 of a line, spaces where the text has ended.
std::string field(const std::string& l, std::size_t from, std::size_t n) {
  std::string out;
  std::size_t e = textEnd(l);
  for (std::size_t i = from; i < from + n; ++i) out.push_back(i < e ? l[i] : ' ');
  return out + "  ";
}

bool stopper(unsigned char b) { return b == '\r' || b == '\n' || b == 0x1A; }

// At most `room` bytes from position p up to CR, LF or 0x1A, whole
// characters only.
std::string copyTitle(const std::string& l, std::size_t p, std::size_t room) {
  std::string out;
  while (p < l.size() && !stopper(at(l, p))) {
    unsigned char b = at(l, p);
    if (lead(b)) {
      if (p + 1 >= l.size() || stopper(at(l, p + 1))) break;
      if (out.size() + 2 > room) break;
      out.push_back(l[p]);
      out.push_back(l[p + 1]);
      p += 2;
    } else {
      if (out.size() + 1 > room) break;
      out.push_back(l[p]);
      ++p;
    }
  }
  return out;
}

const std::string& S(const char* u) {
  static std::deque<std::pair<const char*, std::string>> cache;  // references stay valid
  for (auto& [k, v] : cache)
    if (k == u) return v;
  cache.emplace_back(u, sjis(u));
  return cache.back().second;
}

enum Kind { Board = 0, LibEntry = 1, LibFile = 2, Osl = 3, News = 4, Mail = 8, Notice = 9, None = -1 };

struct Classifier {
  bool libraryMode = false;

  Kind classify(const std::string& l) {
    Kind k = rule(l);
    if (k != None && k != LibEntry) libraryMode = false;
    return k;
  }

  Kind rule(const std::string& l) {
    const std::string fw = "\x81\x40";
    if (at(l, 0) == '#' && !l.empty()) {
      if (crlfSize(l) < 5) return None;
      std::size_t slash = l.find('/');
      if (slash != std::string::npos && slash <= 5) {
        for (std::size_t i = 0; i < l.size() && l[i] != '\r'; ++i) {
          if (i + 1 < l.size() && l.compare(i, 2, fw) == 0) return Board;
          if (i + 1 < l.size() && l[i] == ' ' && l[i + 1] == ' ') return LibFile;
        }
      } else if (slash != std::string::npos) {
        for (std::size_t i = 1; i <= 8; ++i)
          if (!(at(l, i) >= '0' && at(l, i) <= '9')) return None;
        for (std::size_t i = 9; i <= 17; ++i)
          if (at(l, i) != ' ') return None;
        return Mail;
      }
      std::size_t i = 1;
      while (i < l.size() && at(l, i) >= '0' && at(l, i) <= '9') ++i;
      if (i == 1 || i >= l.size() || l[i] != ' ') return None;
      if (i + 2 < l.size() + 0 && l.compare(i + 1, 2, fw) == 0) return News;
      return libraryMode ? LibEntry : None;
    }
    if (at(l, 0) == '*' && !l.empty()) return begins(l, S("*ﾌﾟﾛﾌｧｲﾙ ｦ ｼｭｳｾｲ ｼﾏｽｶ")) ? Notice : None;
    if (begins(l, S("＊プロファイルを修正しますか"))) return Notice;
    if (wordAlone(l, S("ＯＳＬ"))) return Osl;
    if (wordAlone(l, S("ライブラリィ"))) libraryMode = true;
    return None;
  }
};

struct Record {
  int kind = 0;
  std::uint32_t logOffset = 0, lineNumber = 0;
  std::string authorId, postDate, titleLine;
  int hasRef = 0;
  std::uint16_t commentTo = 0;
};

void commentRef(const std::string& l, Record& r) {
  std::string up;
  for (std::size_t i = 0; i < l.size(); ++i) {
    unsigned char b = at(l, i);
    if (lead(b) && i + 1 < l.size()) {
      up.push_back(l[i]);
      up.push_back(l[++i]);
    } else {
      up.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : l[i]);
    }
  }
  std::size_t lim = std::min<std::size_t>(up.size(), 80);
  for (std::size_t i = 0; i + 1 < lim; ++i) {
    if (up[i] != 'R' || up[i + 1] != 'E') continue;
    for (std::size_t j = i + 2; j < i + 6 && j < up.size(); ++j) {
      if (up[j] >= '0' && up[j] <= '9') {
        std::uint32_t v = 0;
        while (j < up.size() && up[j] >= '0' && up[j] <= '9') v = (v * 10 + (up[j++] - '0')) & 0xFFFF;
        r.commentTo = static_cast<std::uint16_t>(v);
        r.hasRef = 1;
        return;
      }
    }
    return;
  }
}

std::string boardName(const std::string& l, std::size_t from) {
  std::string n;
  std::size_t p = from;
  for (int pair = 0; pair < 5; ++pair) {
    for (int k = 0; k < 2; ++k) {
      if (p >= l.size() || l[p] == '\r' || l[p] == '\n') return n;
      n.push_back(l[p++]);
    }
    if (p >= l.size() || l[p] == '\r' || l[p] == ' ') return n;
  }
  return n;
}

std::string pad(std::string s, std::size_t w) {
  while (s.size() < w) s.push_back(' ');
  return s;
}
std::string rjust(std::string s, std::size_t w) {
  while (s.size() < w) s.insert(s.begin(), ' ');
  return s;
}

std::vector<Record> scan(const std::string& file) {
  std::vector<Record> out;
  Reader rd{file};
  Classifier cl;
  std::uint32_t lines = 0;
  auto read = [&]() {
    Got g = rd.next();
    if (g != Got::Line) return false;
    ++lines;
    return true;
  };
  Kind pending = None;
  for (;;) {
    Kind k = pending;
    pending = None;
    if (k == None) {
      if (!read()) break;
      k = cl.classify(rd.line);
      if (k == None) continue;
    }
    Record r;
    r.kind = k;
    r.logOffset = static_cast<std::uint32_t>(rd.start);
    r.lineNumber = lines;
    const std::string h = rd.line;
    bool ok = true, end = false;
    auto need = [&]() {
      if (!read()) end = true;
      return !end;
    };
    switch (k) {
      case Board:
      case LibFile: {
        std::size_t m = k == Board ? h.find("\x81\x40") : h.find("  ");
        std::string num = h.substr(1, std::min<std::size_t>(h.find('/') - 1, 4));
        std::string lead11 = pad(boardName(h, m + 2), 11) + rjust(num, 4) + " ";
        if (k == Board) {
          if (!need()) break;
          if (!begins(rd.line, S("★タイトル"))) {
            ok = false;
            break;
          }
          r.authorId = field(rd.line, 12, 8);
          r.postDate = field(rd.line, 23, 8);
          if (!need()) break;
          r.titleLine = lead11 + copyTitle(rd.line, 0, 61);
          commentRef(rd.line, r);
        } else {
          if (!need()) break;
          r.titleLine = lead11 + copyTitle(rd.line, 12, 61);
          if (!need()) break;
          if (begins(rd.line, S("登録者："))) r.authorId = field(rd.line, 8, 8);
          if (!need()) break;
          r.postDate = field(rd.line, 8, 8);
        }
        break;
      }
      case LibEntry:
      case News: {
        std::size_t sp = h.find(' ');
        r.titleLine = S(k == LibEntry ? "ライブラリ" : "新製品情報") + " " +
                      rjust(h.substr(1, std::min<std::size_t>(sp - 1, 4)), 4) + " " +
                      copyTitle(h, sp + 1 + (k == News ? 2 : 0), 61);
        break;
      }
      case Osl: {
        do {
          if (!need()) break;
        } while (!begins(rd.line, S("番号またはコマンド")));
        if (end) break;
        do {
          if (!need()) break;
        } while (blank(rd.line));
        if (end) break;
        if (Kind hk = cl.classify(rd.line); hk != None) {
          pending = hk;
          ok = false;
          break;
        }
        r.titleLine = S("ＯＳＬ一覧") + "      " + copyTitle(rd.line, 0, 61);
        std::string heading = S("　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス").substr(0, 58);
        for (;;) {
          if (!need()) break;
          if (Kind hk = cl.classify(rd.line); hk != None) {
            pending = hk;
            ok = false;
            break;
          }
          if (begins(rd.line, heading)) break;
        }
        if (end || !ok) break;
        do {
          if (!need()) break;
        } while (blank(rd.line));
        if (end) break;
        r.logOffset = static_cast<std::uint32_t>(rd.start);
        r.lineNumber = lines;
        break;
      }
      case Mail: {
        if (!need()) break;
        r.postDate = field(rd.line, 18, 8);
        if (!need()) break;
        if (!begins(rd.line, S("発信者："))) {
          ok = false;
          break;
        }
        r.authorId = field(rd.line, 8, 8);
        std::string t = S("電子メール") + "      " + copyTitle(rd.line, 22, 77) + S("★");
        // The display line is cut at its first character that does not
        // fit: a star that does not fit leaves no room for the subject.
        std::string cut;
        bool full = false;
        for (std::size_t i = 0; i < t.size();) {
          std::size_t w = lead(at(t, i)) ? 2 : 1;
          if (cut.size() + w > 77) {
            full = true;
            break;
          }
          cut.append(t, i, w);
          i += w;
        }
        if (!need() || !need() || !need()) break;
        r.titleLine = cut;
        if (!full) {
          std::string subject = copyTitle(rd.line, 8, 61);
          for (std::size_t i = 0; i < subject.size();) {
            std::size_t w = lead(at(subject, i)) ? 2 : 1;
            if (r.titleLine.size() + w > 77) break;
            r.titleLine.append(subject, i, w);
            i += w;
          }
        }
        break;
      }
      case Notice: {
        for (;;) {
          if (!need()) break;
          if (crlfSize(rd.line) < 3) continue;
          if (begins(rd.line, S("お知らせを表示しますか"))) {
            ok = false;
            break;
          }
          if (begins(rd.line, S("リターンキーを押して下さい"))) {
            if (!need()) break;
            continue;
          }
          break;
        }
        if (end || !ok) break;
        r.logOffset = static_cast<std::uint32_t>(rd.start);
        r.lineNumber = lines;
        r.titleLine = S("お知らせ");
        break;
      }
      default:
        break;
    }
    if (end) break;
    if (ok) out.push_back(r);
  }
  return out;
}

// One output line of a record: the Tag prefix when a path is given, the
// title text by the column setting, CR LF.
std::string outputLine(const Record& r, int column, const std::string* tagPath) {
  std::string line;
  if (tagPath) line = *tagPath + " " + std::to_string(r.lineNumber) + ":";
  const std::string& over = column == 1 ? r.authorId : r.postDate;
  std::string tl = r.titleLine.substr(0, r.titleLine.find('\0'));
  if (column == 0 || over.empty() || over[0] == '\0')
    line += tl;
  else
    line += over.substr(0, over.find('\0')) + (tl.size() > 10 ? tl.substr(10) : "");
  return line + "\r\n";
}

}  // namespace ref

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
