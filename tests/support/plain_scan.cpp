/*
 * Reads a capture log into records and, as a separate step, writes a record as a title list line.
 * The scan pulls lines from the Reader and classifies them until one is a header, then reads the
 * further lines which that kind needs for its author, date and title. The classifier remembers
 * whether a library list is open, so lines must reach it in log order. A log that ends while a
 * record still needs lines yields nothing for that record.
 */
#include "support/plain_scan.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "support/sjis_convert.h"

namespace kiro::test::plainscan {

namespace {

// The first byte of a two-byte Shift JIS character. The gap from 0xA0 to 0xDF holds the half-width
// katakana, which are single bytes.
bool lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A line's length as if it ended in CR LF: LF alone counts as CR LF.
std::size_t crlfSize(std::string_view l) {
  return !l.empty() && l.back() == '\n' && (l.size() < 2 || l[l.size() - 2] != '\r') ? l.size() + 1 : l.size();
}

// Byte comparisons are loops rather than memcmp: the fuzzers run this
// reading on every input, and their memcmp hook would cost more than the
// reading itself.
bool begins(std::string_view l, std::string_view p) {
  if (l.size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (l[i] != p[i]) return false;
  return true;
}

// A line holding the word alone, ended by CR LF or LF.
bool wordAlone(std::string_view l, std::string_view word) {
  // A word that the end of the file or a 0x1A cuts off without a line end does not match.
  if (!begins(l, word)) return false;
  const std::size_t rest = l.size() - word.size();
  return (rest == 2 && l[word.size()] == '\r' && l[word.size() + 1] == '\n') || (rest == 1 && l.back() == '\n');
}

bool blank(std::string_view l) {
  return (l.size() == 2 && l[0] == '\r' && l[1] == '\n') || (l.size() == 1 && l[0] == '\n');
}

// Past the end this gives 0, so the rules can test fixed columns on short lines.
unsigned char at(std::string_view l, std::size_t i) { return i < l.size() ? static_cast<unsigned char>(l[i]) : 0; }

// Where the line's text ends: its first CR or LF, else its length.
std::size_t textEnd(std::string_view l) {
  std::size_t i = 0;
  while (i < l.size() && l[i] != '\r' && l[i] != '\n') ++i;
  return i;
}

// Bytes from..from+n-1 of a line, spaces where the text has ended.
std::string field(std::string_view l, std::size_t from, std::size_t n) {
  std::string out;
  std::size_t e = textEnd(l);
  for (std::size_t i = from; i < from + n; ++i) out.push_back(i < e ? l[i] : ' ');
  // The two spaces make an 8-byte field 10 bytes wide, just what outputLine cuts from the front of
  // a title line.
  return out + "  ";
}

bool stopper(unsigned char b) { return b == '\r' || b == '\n' || b == 0x1A; }

// At most `room` bytes from position p up to CR, LF or 0x1A, whole
// characters only.
std::string copyTitle(std::string_view l, std::size_t p, std::size_t room) {
  std::string out;
  while (p < l.size() && !stopper(at(l, p))) {
    unsigned char b = at(l, p);
    if (lead(b)) {
      // A lead byte without its second byte ends the title and is not copied, so no half character
      // gets out.
      if (p + 1 >= l.size() || stopper(at(l, p + 1))) break;
      // With 60 of 61 bytes used, a two-byte character ends the title at 60; a narrower one after
      // it is not tried.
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

// The words the rules look for, in Shift JIS, converted once.
struct Words {
  std::string profileHalf = sjis("*ﾌﾟﾛﾌｧｲﾙ ｦ ｼｭｳｾｲ ｼﾏｽｶ");
  std::string profile = sjis("＊プロファイルを修正しますか");
  std::string osl = sjis("ＯＳＬ");
  std::string library = sjis("ライブラリィ");
  std::string titleMark = sjis("★タイトル");
  std::string registrant = sjis("登録者：");
  std::string libraryEntry = sjis("ライブラリ");
  std::string news = sjis("新製品情報");
  std::string numberOrCommand = sjis("番号またはコマンド");
  std::string oslList = sjis("ＯＳＬ一覧");
  // Only the first 58 bytes of the heading are compared; what follows them in a line does not
  // matter.
  std::string oslHeading = sjis("　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス").substr(0, 58);
  std::string sender = sjis("発信者：");
  std::string mail = sjis("電子メール");
  std::string star = sjis("★");
  std::string showNotices = sjis("お知らせを表示しますか");
  std::string pressReturn = sjis("リターンキーを押して下さい");
  std::string notices = sjis("お知らせ");
};

const Words& words() {
  static const Words w;
  return w;
}

enum Kind { Board = 0, LibEntry = 1, LibFile = 2, Osl = 3, News = 4, Mail = 8, Notice = 9, None = -1 };

struct Classifier {
  // Switched on by a line holding only the library word and off by any header other than a list
  // entry, so a whole run of entries is recognised.
  bool libraryMode = false;

  Kind classify(std::string_view l) {
    Kind k = rule(l);
    if (k != None && k != LibEntry) libraryMode = false;
    return k;
  }

  Kind rule(std::string_view l) {
    const Words& w = words();
    constexpr std::string_view fw = "\x81\x40";
    if (at(l, 0) == '#' && !l.empty()) {
      // "#1" with its line end counts as 4 bytes and is refused, "#12" as 5 and goes on.
      if (crlfSize(l) < 5) return None;
      std::size_t slash = l.find('/');
      // A slash at byte 5 or before leaves at most four bytes for the number. Whichever comes
      // first before the CR, a full-width space or two plain ones, decides the kind; with neither,
      // the line falls through to the number rules below.
      if (slash != std::string::npos && slash <= 5) {
        for (std::size_t i = 0; i < l.size() && l[i] != '\r'; ++i) {
          if (i + 1 < l.size() && l[i] == fw[0] && l[i + 1] == fw[1]) return Board;
          if (i + 1 < l.size() && l[i] == ' ' && l[i + 1] == ' ') return LibFile;
        }
      } else if (slash != std::string::npos) {
        // Mail needs eight digits at bytes 1 to 8 and blanks at bytes 9 to 17. A line whose first
        // slash comes after byte 5 is mail or nothing; it never reaches the number rules.
        for (std::size_t i = 1; i <= 8; ++i)
          if (!(at(l, i) >= '0' && at(l, i) <= '9')) return None;
        for (std::size_t i = 9; i <= 17; ++i)
          if (at(l, i) != ' ') return None;
        return Mail;
      }
      std::size_t i = 1;
      while (i < l.size() && at(l, i) >= '0' && at(l, i) <= '9') ++i;
      // At least one digit and then a space are required. A full-width space after that makes it
      // News in either mode; otherwise it counts only inside a library list.
      if (i == 1 || i >= l.size() || l[i] != ' ') return None;
      if (i + 2 < l.size() + 0 && l[i + 1] == fw[0] && l[i + 2] == fw[1]) return News;
      return libraryMode ? LibEntry : None;
    }
    if (at(l, 0) == '*' && !l.empty()) return begins(l, w.profileHalf) ? Notice : None;
    if (begins(l, w.profile)) return Notice;
    if (wordAlone(l, w.osl)) return Osl;
    // This line is no header itself: it returns None, which leaves the mode on for the entries
    // that follow.
    if (wordAlone(l, w.library)) libraryMode = true;
    return None;
  }
};

// Looks for a reply mark such as "Re:#12", which gives 12. Letters are compared in upper case, but
// two-byte characters are copied untouched, since their second byte may have the value of a small
// letter.
void commentRef(std::string_view l, Record& r) {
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
    // The digits must start within the four bytes after RE. The first RE decides: if no digit is
    // there, later ones are not tried.
    for (std::size_t j = i + 2; j < i + 6 && j < up.size(); ++j) {
      if (up[j] >= '0' && up[j] <= '9') {
        // The number wraps at 16 bits: 70000 becomes 4464.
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

std::string boardName(std::string_view l, std::size_t from) {
  std::string n;
  std::size_t p = from;
  // Takes at most ten bytes, two at a time, and looks for a space only after each pair: "ab cd"
  // gives "ab", but "abc d" comes out whole.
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

}  // namespace

std::vector<Record> scan(const std::string& file) {
  std::vector<Record> out;
  scan(file, out);
  return out;
}

void scan(const std::string& file, std::vector<Record>& out) {
  out.clear();
  const Words& w = words();
  Reader rd{file};
  Classifier cl;
  std::uint32_t lines = 0;
  auto read = [&]() {
    Got g = rd.next();
    if (g != Got::Line) return false;
    // Runs of 0x1A count as lines too, and the first line is number 1.
    ++lines;
    return true;
  };
  // A header met inside an Osl message. Its line is still the reader's current one, so the next
  // round starts from it without reading or classifying it again.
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
    // This is a view into the file's string, so it stays valid when the reader moves on.
    const std::string_view h = rd.line;
    bool ok = true, end = false;
    // A break after a failed read may leave only an inner loop, so the code after such loops tests
    // end again.
    auto need = [&]() {
      if (!read()) end = true;
      return !end;
    };
    switch (k) {
      case Board:
      case LibFile: {
        // The classifier has already found this separator and the slash, so neither search can
        // fail here.
        std::size_t m = k == Board ? h.find("\x81\x40") : h.find("  ");
        std::string num(h.substr(1, std::min<std::size_t>(h.find('/') - 1, 4)));
        // Name 11, number 4 and a space make 16 bytes; with 61 of title the line reaches 77, the
        // limit the mail branch cuts to.
        std::string lead11 = pad(boardName(h, m + 2), 11) + rjust(num, 4) + " ";
        if (k == Board) {
          if (!need()) break;
          if (!begins(rd.line, w.titleMark)) {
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
          // Without this mark the author stays empty and the record is still kept; outputLine then
          // shows the title line unchanged.
          if (begins(rd.line, w.registrant)) r.authorId = field(rd.line, 8, 8);
          if (!need()) break;
          r.postDate = field(rd.line, 8, 8);
        }
        break;
      }
      case LibEntry:
      case News: {
        std::size_t sp = h.find(' ');
        r.titleLine = (k == LibEntry ? w.libraryEntry : w.news) + " " +
                      rjust(std::string(h.substr(1, std::min<std::size_t>(sp - 1, 4))), 4) + " " +
                      copyTitle(h, sp + 1 + (k == News ? 2 : 0), 61);
        break;
      }
      case Osl: {
        // The lead up to the number prompt is passed over unclassified. The first line after it
        // that is not blank gives the title, unless it is a header, which drops this record.
        do {
          if (!need()) break;
        } while (!begins(rd.line, w.numberOrCommand));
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
        r.titleLine = w.oslList + "      " + copyTitle(rd.line, 0, 61);
        for (;;) {
          if (!need()) break;
          if (Kind hk = cl.classify(rd.line); hk != None) {
            pending = hk;
            ok = false;
            break;
          }
          if (begins(rd.line, w.oslHeading)) break;
        }
        if (end || !ok) break;
        do {
          if (!need()) break;
        } while (blank(rd.line));
        if (end) break;
        // The record points at the first line of the list, not at the header.
        r.logOffset = static_cast<std::uint32_t>(rd.start);
        r.lineNumber = lines;
        // The page is no library list, whatever its lead switched on.
        cl.libraryMode = false;
        break;
      }
      case Mail: {
        if (!need()) break;
        r.postDate = field(rd.line, 18, 8);
        if (!need()) break;
        if (!begins(rd.line, w.sender)) {
          ok = false;
          break;
        }
        r.authorId = field(rd.line, 8, 8);
        std::string t = w.mail + "      " + copyTitle(rd.line, 22, 77) + w.star;
        // The display line is cut at its first character that does not
        // fit: a star that does not fit leaves no room for the subject.
        std::string cut;
        bool full = false;
        for (std::size_t i = 0; i < t.size();) {
          // Inside this loop w is the width of one character and hides the word table.
          std::size_t w = lead(at(t, i)) ? 2 : 1;
          if (cut.size() + w > 77) {
            full = true;
            break;
          }
          cut.append(t, i, w);
          i += w;
        }
        // The first two of these lines are passed over unread; the third holds the subject.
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
          if (begins(rd.line, w.showNotices)) {
            ok = false;
            break;
          }
          if (begins(rd.line, w.pressReturn)) {
            // The line after the return prompt is skipped as well, whatever it holds. The first
            // other line that is not blank is where the notices start.
            if (!need()) break;
            continue;
          }
          break;
        }
        if (end || !ok) break;
        r.logOffset = static_cast<std::uint32_t>(rd.start);
        r.lineNumber = lines;
        r.titleLine = w.notices;
        break;
      }
      default:
        break;
    }
    if (end) break;
    if (ok) out.push_back(std::move(r));
  }
}

std::string outputLine(const Record& r, int column, const std::string* tagPath) {
  std::string line;
  if (tagPath) line = *tagPath + " " + std::to_string(r.lineNumber) + ":";
  const std::string& over = column == 1 ? r.authorId : r.postDate;
  std::string tl = r.titleLine.substr(0, r.titleLine.find('\0'));
  // The author or date replaces the first 10 bytes of the title line, so number and title keep
  // their columns. An empty field, or one starting with a zero byte, leaves the title line as it
  // is.
  if (column == 0 || over.empty() || over[0] == '\0')
    line += tl;
  else
    line += over.substr(0, over.find('\0')) + (tl.size() > 10 ? tl.substr(10) : "");
  return line + "\r\n";
}

}  // namespace kiro::test::plainscan
