// The rewrite compared with a second, plain reading of its drop rules
// (support/plain_rewrite.h: the whole log as one string, cut into lines as
// the reader hands them out, each header line paired with the record that
// starts at its offset, and the rules of each kind applied line by line).
// The rewrite must give exactly what this reading gives, on the sample log,
// on generated logs and on damaged ones, whatever set of records is
// deleted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools/log_generator.h"
#include "logindex/line_classifier.h"
#include "logindex/line_patterns.h"
#include "logindex/title_store.h"
#include "session/log_rewrite.h"
#include "session/log_rewrite_fixture.h"
#include "support/plain_rewrite.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::RecordingUi;
using test::ScannedFile;
using test::TempDir;
using Reference = test::PlainRewrite;
using Record = test::PlainRewrite::Record;

std::string firstDifference(const std::string& got, const std::string& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  auto around = [&](const std::string& s) {
    std::size_t from = i < 80 ? 0 : i - 80;
    std::string part = s.substr(from, 160);
    for (char& c : part)
      if (c == '\r') c = '|';
    return part;
  };
  return "sizes " + std::to_string(got.size()) + " / " + std::to_string(want.size()) + ", first difference at " +
         std::to_string(i) + "\n--- rewrite:\n" + around(got) + "\n--- reference:\n" + around(want);
}

// Which records a case deletes (or cuts), by index in log order.
using Pick = std::vector<bool> (*)(const std::vector<LineKind>& kinds, std::mt19937& rng);

std::vector<bool> pickAll(const std::vector<LineKind>& k, std::mt19937&) { return std::vector<bool>(k.size(), true); }
std::vector<bool> pickFirstAndLast(const std::vector<LineKind>& k, std::mt19937&) {
  std::vector<bool> d(k.size(), false);
  d.front() = d.back() = true;
  return d;
}
std::vector<bool> pickRandom(const std::vector<LineKind>& k, std::mt19937& rng) {
  std::vector<bool> d(k.size());
  for (std::size_t i = 0; i < k.size(); ++i) d[i] = rng() % 10 < 3;
  return d;
}
// Runs of two to five neighbours.
std::vector<bool> pickRuns(const std::vector<LineKind>& k, std::mt19937& rng) {
  std::vector<bool> d(k.size(), false);
  for (std::size_t i = rng() % 7; i < k.size(); i += 4 + rng() % 9)
    for (std::size_t n = 2 + rng() % 4; n > 0 && i < k.size(); --n, ++i) d[i] = true;
  return d;
}
// Every record of one kind at a time is covered by going over the kinds
// in turn with the seed.
std::vector<bool> pickOneKind(const std::vector<LineKind>& k, std::mt19937& rng) {
  static const LineKind kinds[] = {LineKind::BoardMessage, LineKind::LibraryEntry, LineKind::LibraryFile,
                                   LineKind::OslList,      LineKind::ProductNews,  LineKind::Mail,
                                   LineKind::Notice};
  LineKind want = kinds[rng() % 7];
  std::vector<bool> d(k.size());
  for (std::size_t i = 0; i < k.size(); ++i) d[i] = k[i] == want;
  return d;
}

struct Outcome {
  bool scanned = false;
  bool rewritten = false;
  ErrorCode code = ErrorCode::Io;
  std::string after, expected;
  bool tempLeft = false;
};

// Scans `log`, flags the records `pick` chooses (every third of them cut
// instead of deleted), rewrites, and reads the plain reference.
Outcome rewriteAndRefer(const std::string& log, Pick pick, std::uint32_t seed) {
  Outcome o;
  TempDir dir;
  ScannedFile file(dir, log);
  if (!file.scanned()) return o;
  o.scanned = true;
  std::vector<LineKind> kinds;
  for (std::uint32_t i = 0; i < file.store.fullCount(); ++i) kinds.push_back(file.store.recordAt(i).lineKind());
  std::mt19937 rng(seed);
  std::vector<bool> flagged = pick(kinds, rng);
  std::map<std::size_t, Record> records;
  int n = 0;
  for (std::uint32_t i = 0; i < file.store.fullCount(); ++i) {
    TitleRecord& r = file.store.recordAt(i);
    if (flagged[i]) r.flags |= (n++ % 3 == 2) ? FlagCut : FlagDeleted;
    records[file.store.headerOffset(r)] = Record{r.lineKind(), flagged[i]};
  }
  Reference ref(log, records);
  std::string tail;
  ref.run(tail);
  o.expected = ref.kept + tail;
  RecordingUi ui;
  Status st = file.rewrite(ui);
  o.rewritten = static_cast<bool>(st);
  if (!st) o.code = st.error().code;
  o.after = TempDir::read(file.path);
  o.tempLeft = test::exists(dir.file("KIRO.TMP"));
  return o;
}

// False when the log indexes to nothing (no rewrite to compare).
bool expectAgreement(const std::string& log, const std::string& name) {
  const struct {
    const char* name;
    Pick pick;
  } picks[] = {{"every record", pickAll},
               {"first and last", pickFirstAndLast},
               {"random", pickRandom},
               {"adjacent runs", pickRuns},
               {"one kind", pickOneKind},
               {"one kind", pickOneKind},
               {"one kind", pickOneKind}};
  std::uint32_t seed = 1;
  for (const auto& p : picks) {
    ++seed;
    SCOPED_TRACE(name + ", " + p.name + ", seed " + std::to_string(seed));
    Outcome o = rewriteAndRefer(log, p.pick, seed);
    if (!o.scanned) return false;  // nothing indexed: nothing to delete
    EXPECT_FALSE(o.tempLeft);
    EXPECT_TRUE(o.rewritten) << static_cast<int>(o.code);
    EXPECT_TRUE(o.after == o.expected) << firstDifference(o.after, o.expected);
  }
  return true;
}

std::string generated(std::uint64_t seed, std::uint64_t bytes) {
  TempDir dir;
  std::string path = dir.file("gen.log");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return {};
  kirotools::Generator(seed, bytes, out, nullptr).run();
  std::fclose(out);
  return TempDir::read(path);
}

TEST(LogRewriteReference, SampleLog) {
  std::string log = TempDir::read(std::string(KIRO_SOURCE_DIR) + "/examples/sample.log");
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(expectAgreement(log, "sample"));
}

TEST(LogRewriteReference, GeneratedLogs) {
  for (std::uint64_t seed : {1u, 2u, 3u, 17u, 99u}) expectAgreement(generated(seed, 200u << 10), "seed " + std::to_string(seed));
}

// The log with every CR LF turned into LF alone, as a common tool converts it.
std::string toLfAlone(const std::string& log) {
  std::string out;
  for (std::size_t i = 0; i < log.size(); ++i)
    if (!(log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n')) out.push_back(log[i]);
  return out;
}

// Small logs in shapes the generator does not make: a header at offset 0
// and one on the first byte of the reader's second chunk, abandoned headers
// inside messages, a two-digit page count, an OSL list over two pages, a
// notice without its closing question, no line end on the last line, the
// MS-DOS end mark, an old end mark with more after it, long lines, line
// ends of LF alone.
TEST(LogRewriteReference, HandMadeLogs) {
  auto lines = [](std::initializer_list<const char*> texts) {
    std::string out;
    for (const char* t : texts) out += test::sjis(t) + "\r\n";
    return out;
  };
  const std::string board = lines({"#5/900　ＰＣ９８ 90/01/02 21:00", "★タイトル：ABC12345   90/01/02 21:00  たろう",
                                   "長い話", "本文"});
  const std::string pages = lines({"  2/ 12", "（続く）", "番号またはコマンド(リターン:次頁)=", "", "三頁目",
                                   "#6/900　ＰＣ９８ 見出しだけ", " 12/ 12", "（終わり）"});
  const std::string prompt = lines({"番号またはコマンド(N:次 Q:終了)=N"});
  const std::string osl = lines({"ＯＳＬ", "番号またはコマンドを入力して下さい", "1", "",
                                 "　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス", "",
                                 " 001. GAME01.LZH", " 002. GAME02.LZH", "番号またはコマンドを入力して下さい", "",
                                 " 003. GAME03.LZH", "#2/3  見出しだけ", "番号またはコマンドを入力して下さい", "Q"});
  const std::string notice = lines({"＊プロファイルを修正しますか（Y/N）=N", "", "★★　お知らせ　★★", "定期保守"});
  const std::string mail = lines({"#00012345         (1/1)", "発信日時　　　　：90/01/02 21:00",
                                  "発信者：ABC12345  　　たろう", "受信者：YUK00512", "同報　：なし", "件名　：やあ", "本文"});
  std::string chunkEdge = lines({"ログイン"});
  while (chunkEdge.size() < LogReader::chunkSize - 40) chunkEdge += lines({"つなぎの行です。つなぎの行です。"});
  chunkEdge += std::string(LogReader::chunkSize - chunkEdge.size() - 2, 'x') + "\r\n";
  const struct {
    const char* name;
    std::string log;
  } cases[] = {
      {"header at offset 0, pages and an abandoned header", board + pages + prompt + board},
      {"header on the first byte of the second chunk", chunkEdge + board + prompt + mail + prompt},
      {"notice without its closing question, then mail", notice + mail + lines({"コマンド(R:返信 Q:終了)=Q"}) + board},
      {"OSL list over two pages with a header in the second", lines({"コマンド=OSL"}) + osl + board + prompt},
      {"no line end on the last line", board + prompt + board + "最後の行"},
      {"the end mark after the last message", board + prompt + mail + "\x1A\x1A"},
      {"a lone end mark with text behind it", board + prompt + "\x1A" + board + prompt},
      {"an old end mark inside a message, a newer session after it", board + "\x1A\x1A" + board + prompt},
      {"lines of 10,000 bytes inside and outside messages",
       board + std::string(10000, 'x') + "\r\n" + prompt + std::string(10000, 'y') + "\r\n" + board + prompt},
      {"line ends of LF alone", toLfAlone(board + pages + prompt + lines({"コマンド=OSL"}) + osl + notice + mail)},
  };
  for (const auto& c : cases) EXPECT_TRUE(expectAgreement(c.log, c.name)) << c.name;
}

// Damage near the header lines of a generated log: the line before, at or
// after a header removed, cut short (its CR LF lost, so it runs into the
// next), a lone 0x1A, NUL bytes, a CR without its LF, a long line; every
// third log with its line ends turned to LF alone.
TEST(LogRewriteReference, DamagedLogs) {
  std::string base = generated(23, 120u << 10);
  ASSERT_FALSE(base.empty());
  // The offsets of the lines that start with a byte headers start with.
  std::vector<std::size_t> starts;
  for (std::size_t p = 0; p < base.size();) {
    std::size_t e = base.find('\n', p);
    e = e == std::string::npos ? base.size() : e + 1;
    starts.push_back(p);
    p = e;
  }
  std::vector<std::size_t> headers;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    unsigned char b = static_cast<unsigned char>(base[starts[k]]);
    if (b == '#' || b == '*' || b == 0x81 || b == 0x82) headers.push_back(k);
  }
  ASSERT_GT(headers.size(), 20u);
  auto lineEnd = [&](std::size_t k) { return k + 1 < starts.size() ? starts[k + 1] : base.size(); };
  // The shapes that used to stop the reading: a line of 10,000 bytes and
  // an old end mark halfway through, every line end LF alone.
  {
    std::string log = base;
    log.insert(starts[headers[headers.size() / 2]], std::string(10000, 'y') + "\r\n");
    log.insert(starts[headers[headers.size() / 3]], "\x1A");
    expectAgreement(log, "long line and end mark in the middle");
    expectAgreement(toLfAlone(base), "LF alone");
  }
  std::mt19937 rng(4242);
  for (int round = 0; round < 24; ++round) {
    std::string log = base;
    std::string what;
    // Damage at several places, from the back so the offsets stay right.
    std::vector<std::size_t> at;
    for (int n = 0; n < 4; ++n) {
      std::size_t h = headers[rng() % headers.size()];
      std::size_t k = h + (rng() % 5) - 2;
      if (k < starts.size()) at.push_back(k);
    }
    std::sort(at.rbegin(), at.rend());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::size_t bound = starts.size();  // lines from here on are damaged already
    for (std::size_t k : at) {
      std::size_t s = starts[k], e = lineEnd(k);
      switch (rng() % 9) {
        case 0:
          log.erase(s, e - s);
          what += " removed";
          break;
        case 1:
          log.erase(s + (e - s) / 2, e - s - (e - s) / 2);
          what += " cut";
          break;
        case 2:
          log.insert(s + rng() % (e - s), 1, '\x1A');
          what += " 0x1A";
          break;
        case 3:
          log.insert(s + rng() % (e - s), 2, '\0');
          what += " NUL";
          break;
        case 4:
          if (e - s >= 2 && log[e - 1] == '\n') log.erase(e - 1, 1);
          what += " CR";
          break;
        case 5:
          if (round % 4 == 0) {
            log.insert(s, std::string(4200, 'x') + "\r\n");
            what += " long";
          }
          break;
        case 6:
          log.insert(s, 1, '\0');
          what += " NUL at start";
          break;
        case 7:
          // The next page counter made one of a two-digit count whose last
          // digit is its page's.
          for (std::size_t j = k; j < bound && j < k + 40; ++j)
            if (base.compare(starts[j], 4, "( 1/") == 0 || base.compare(starts[j], 4, "( 2/") == 0) {
              log.replace(starts[j], 8, "( 2/ 12)");
              what += " counter";
              break;
            }
          break;
        default:
          // The next closing question of a notice or service prompt lost.
          for (std::size_t j = k + 1; j < bound && j < k + 40; ++j) {
            std::string_view l(base.data() + starts[j], lineEnd(j) - starts[j]);
            if (l.starts_with(patterns::showNotices) || isCommandPrompt(l.data(), static_cast<std::uint32_t>(l.size()))) {
              log.erase(starts[j], l.size());
              what += " prompt lost";
              break;
            }
          }
          break;
      }
      bound = k;
    }
    if (round % 3 == 1) {
      log = toLfAlone(log);
      what += " LF alone";
    }
    expectAgreement(log, "round " + std::to_string(round) + what);
  }
}

}  // namespace
}  // namespace kiro
