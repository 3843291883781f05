#pragma once

// The generator of realistic PC-VAN capture logs behind gen_log, also used
// by tests that check the index of a generated log against what was
// generated. Shift JIS, CR LF, whole sessions of log-in notices, board
// messages over several screens, comment chains, library lists and files,
// OSL pages, product news and mail, with the service's prompts and the
// user's typed commands between them. The same seed always gives the same
// bytes.
//
// With an expect file, the generator also writes one line per message header
// the log holds, in log order: the header's line number, ':', and the display
// line the title list must show for it, CR LF. That is the Tag output of the
// log without the path and the blank in front, computed from what was
// generated rather than from reading the log back.
//
// Density: real logs hold about 2,800 titles per megabyte (10^6 bytes). The
// generator aims at a given number of titles per megabyte by lengthening or
// shortening the message bodies and software lists as it goes (the headers,
// prompts and their mix stay as they are); 0 leaves the lengths as drawn,
// which gives about 1,200 titles per megabyte.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sjis_encode.h"

namespace kirotools {

namespace gen {

// splitmix64: tiny, and the same stream on every platform for a seed.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint32_t>(hi - lo + 1))); }
  bool chance(unsigned percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[below(static_cast<std::uint32_t>(v.size()))]; }
};

inline std::vector<std::string> sjisList(std::initializer_list<const char*> texts) {
  std::vector<std::string> out;
  for (const char* t : texts) out.push_back(toSjis(t));
  return out;
}

inline bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The longest prefix of s of at most n bytes that ends on a whole character.
inline std::string fit(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t w = isLead(static_cast<unsigned char>(s[i])) ? 2 : 1;
    if (i + w > n) break;
    i += w;
  }
  return std::string(s.substr(0, i));
}

inline std::string num(long v) { return std::to_string(v); }

inline std::string rjust(std::string s, std::size_t w) {
  if (s.size() > w) s.resize(w);
  return std::string(w - s.size(), ' ') + s;
}

inline std::string two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

struct User {
  std::string id;      // 8 ASCII bytes
  std::string handle;  // Shift JIS
};

struct Board {
  std::string name;  // Shift JIS, double-byte characters only
  std::string code;  // what the user types to enter it
  int next = 1;      // number of the next message
  std::vector<std::pair<int, std::string>> recent;  // number, title
};

inline constexpr unsigned realLikeDensity = 2800;  // titles per 10^6 bytes

class Generator {
 public:
  Generator(std::uint64_t seed, std::uint64_t size, std::FILE* out, std::FILE* expect,
            unsigned titlesPerMb = realLikeDensity)
      : rng_{seed}, size_(size), out_(out), expect_(expect), density_(titlesPerMb) {
    buildVocabulary();
  }

  // Writes whole sessions while they fit in `size` bytes; when not even the
  // first one fits, the lines of it that do. The sessions are the same for
  // a seed whatever the size, so a smaller size gives the start of a larger
  // one's log.
  void run() {
    for (;;) {
      const std::size_t sessionStart = buf_.size();
      const std::size_t expectStart = expectBuf_.size();
      entries_.clear();
      session();
      if (written_ + buf_.size() <= size_) {
        if (buf_.size() > (1u << 20)) flush();
        continue;
      }
      if (written_ + sessionStart == 0) {
        cutFirstSession();
      } else {
        buf_.resize(sessionStart);
        expectBuf_.resize(expectStart);
      }
      break;
    }
    flush();
  }

 private:
  // ---- output ----
  void line(std::string_view s) {
    buf_.append(s);
    buf_.append("\r\n");
    ++lines_;
  }
  std::uint32_t nextLine() const { return lines_ + 1; }
  void flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size()) {
      std::perror("gen_log: write");
      std::exit(1);
    }
    if (expect_ && !expectBuf_.empty() &&
        std::fwrite(expectBuf_.data(), 1, expectBuf_.size(), expect_) != expectBuf_.size()) {
      std::perror("gen_log: write");
      std::exit(1);
    }
    written_ += buf_.size();
    buf_.clear();
    expectBuf_.clear();
  }
  // The first session cut at the last line end within `size`. An entry
  // stays when its header line and every line written before it was made
  // (those its display line comes from) stand before the cut.
  void cutFirstSession() {
    std::size_t cut = 0;
    if (size_ > 0) {
      const std::size_t lf = buf_.rfind('\n', static_cast<std::size_t>(size_) - 1);
      cut = lf == std::string::npos ? 0 : lf + 1;
    }
    buf_.resize(cut);
    const auto lines = static_cast<std::uint32_t>(std::count(buf_.begin(), buf_.end(), '\n'));
    std::size_t keep = 0;
    for (const Entry& e : entries_)
      if (e.logBytes <= cut && e.lineNumber <= lines) keep = e.expectBytes;
    expectBuf_.resize(keep);
  }
  void expect(std::uint32_t lineNumber, const std::string& titleLine) {
    ++titles_;
    if (!expect_) return;
    expectBuf_.append(std::to_string(lineNumber)).append(":").append(titleLine).append("\r\n");
    entries_.push_back(Entry{buf_.size(), lineNumber, expectBuf_.size()});
  }
  // Texts written over and over are converted once.
  const std::string& S(const char* utf8) {
    auto it = sjis_.find(utf8);
    if (it == sjis_.end()) it = sjis_.emplace(utf8, toSjis(utf8)).first;
    return it->second;
  }

  // ---- vocabulary ----
  void buildVocabulary() {
    const char* names[][2] = {
        {"ＰＣ９８", "PC98"},   {"ゲーム", "GAME"},       {"音楽", "MUSIC"},       {"鉄道", "RAIL"},
        {"囲碁将棋", "IGO"},    {"パソコン通信", "NET"},  {"初心者広場", "BEGIN"}, {"ＭＳＸ", "MSX"},
        {"映画", "MOVIE"},      {"ＳＦ", "SF"},           {"料理", "COOK"},        {"アニメ", "ANIME"},
        {"プログラミング", "PROG"},
    };
    for (auto& n : names) {
      Board b;
      b.name = toSjis(n[0]);
      b.code = n[1];
      b.next = rng_.range(1, 3000);
      boards_.push_back(b);
    }
    topics_ = sjisList({"一太郎の使い方", "ＲＳ２３２Ｃケーブル", "２４００ｂｐｓモデム", "ハードディスク増設",
                        "ＥＭＳメモリ", "三国志", "信長の野望", "ドラゴンクエスト", "時刻表", "ＦＭ音源",
                        "ＭＩＤＩ音源", "ＬＨＡ", "通信ソフト", "プリンタの設定", "ＭＳ－ＤＯＳ",
                        "ターボＣ", "アセンブラ", "ＲＡＭディスク", "フロッピーの寿命", "夜行列車",
                        "カレーの作り方", "名人戦", "ＳＦ映画", "新作アニメ", "オフ会", "ＦＭ７７",
                        "ＸＭＯＤＥＭ", "漢字ＲＯＭ", "Ｂ４サイズのプリンタ", "ディスクの整理"});
    asciiTopics_ = {"LHA ver2.13", "Turbo Pascal 5.5", "FM-TOWNS", "ISH 2.01", "MSX2+", "DOS 3.3C",
                    "BASIC", "9801VM", "EMM386", "C-Magazine"};
    titleHead_ = sjisList({"", "", "", "【質問】", "【募集】", "【報告】", "【速報】", "≪雑談≫"});
    titleTail_ = sjisList({"について", "の質問", "を買いました", "の感想", "、教えて下さい", "は最高",
                           "で困っています", "", "の話", "のその後", "（長文です）", "が動きません",
                           "の比較", "、いかがですか"});
    sentences_ = sjisList({
        "こんにちは、はじめて書き込みます。", "よろしくお願いします。", "先日、秋葉原で買ってきました。",
        "設定がうまくいかなくて困っています。", "どなたかご存じの方、教えて下さい。",
        "ＣＯＮＦＩＧ．ＳＹＳの設定を見直したら動きました。", "メモリが足りないと言われます。",
        "ありがとうございました、助かりました。", "私も同じ症状で悩んでいました。",
        "ボーレートを２４００にしたら化けなくなりました。", "結局、買い換えることにしました。",
        "これは便利ですね。", "来週の土曜日に集まりませんか。", "場所は新宿あたりを考えています。",
        "参加希望の方はメールを下さい。", "雑誌に載っていた方法を試してみました。",
        "なかなか良い感じです。", "ちょっと長くなりますが、経緯を書きます。",
        "電源を入れ直したら直りました。", "フロッピーが読めなくなってしまいました。",
        "ハードディスクは２０ＭＢで十分だと思います。", "ソースを載せておきます。",
        "詳しくはライブラリを見て下さい。", "ｺﾝﾆﾁﾊ ﾖﾛｼｸ ｵﾈｶﾞｲｼﾏｽ", "ではでは。",
        "ゲームは三日で解きました。", "最終面が難しすぎます。", "やはり夜行列車は良いですね。",
        "寝台券は一か月前に取りました。", "今夜は冷えますね。", "次の一手が思いつきません。",
        "振り飛車党です。", "ＦＭ音源の音色データを作りました。", "ＭＩＤＩはまだ高いですね。",
        "漢字が化けるのは端末の設定です。", "以上、報告まで。", "ＲＥＳ歓迎します。",
        "このソフトはフリーウェアです。", "転載は自由です。", "バグがあったら教えて下さい。",
    });
    asciiSentences_ = {"A>DIR /W", "Bad command or file name", "10 PRINT \"HELLO\"", "20 GOTO 10",
                       "#include <stdio.h>", "main() { puts(\"hello\"); }", "FILES=20 BUFFERS=30",
                       "DEVICE=A:\\EMM386.SYS", "C>LHA x GAME.LZH", "Abort, Retry, Ignore?"};
    handles_ = sjisList({"しおり", "たろう", "ＫＥＮ", "みどり", "ぽち", "Ｍａｓａ", "風来坊", "はかせ",
                         "ＹＯＵ", "ねこまた", "ひろし", "まさみ", "けいこ", "ＴＯＭ", "ごんべえ",
                         "えいじ", "ゆかり", "モモ", "ＪＵＮ", "さくら"});
    libCategories_ = sjisList({"ユーティリティ", "ゲーム", "グラフィック", "音楽データ", "通信ソフト",
                               "ドキュメント", "プログラミング言語", "ＣＧ作品集", "システムツール",
                               "教育・学習", "テキスト", "フォント"});
    fileTitles_ = sjisList({"高速ファイラ", "圧縮解凍ツール", "ＦＭ音源ドライバ", "テトリス風パズル",
                            "漢字テキストエディタ", "ＭＬ用データ集", "ＣＧ画像ローダ", "ディスクキャッシュ",
                            "通信ログ整理ツール", "ＲＡＭディスクドライバ", "英単語暗記ソフト",
                            "シューティングゲーム", "ＭＩＤＩシーケンサ", "常駐時計"});
    newsTitles_ = sjisList({"新型ノートパソコン発表", "３．５インチＦＤＤ増設キット", "９６００ｂｐｓモデム新発売",
                            "ワープロソフト新版", "カラーイメージスキャナ", "１００ＭＢハードディスク",
                            "ＣＤＲＯＭドライブ", "２４ドットプリンタ値下げ", "ＥＭＳボード２ＭＢ",
                            "日本語ＭＳ－ＤＯＳ新版", "ラップトップ新機種", "高解像度ディスプレイ",
                            "マウス付き表計算ソフト", "サウンドボード"});
    notices_ = sjisList({"年末年始のサービス時間について", "新しいアクセスポイントの開設",
                         "料金改定のお知らせ", "定期保守による休止", "新ＳＩＧ開設のご案内",
                         "パスワードの管理について", "メールボックスの容量について",
                         "オンラインショッピング開始"});
    for (int i = 0; i < 48; ++i) {
      User u;
      char id[16];
      std::snprintf(id, sizeof id, "%c%c%c%05d", 'A' + rng_.below(26), 'A' + rng_.below(26), 'A' + rng_.below(26),
                    static_cast<int>(rng_.below(100000)));
      u.id = id;
      u.handle = rng_.pick(handles_);
      users_.push_back(u);
    }
    owner_ = User{"YUK00512", toSjis("ゆうき")};
    users_.push_back(owner_);
  }

  std::string date() const { return two(year_ % 100) + "/" + two(month_) + "/" + two(day_); }
  std::string time() { return two(hour_) + ":" + two(minute_); }
  void tick() {
    minute_ += rng_.range(0, 3);
    if (minute_ >= 60) minute_ -= 60, hour_ = (hour_ + 1) % 24;
  }
  void nextDay() {
    if (++day_ > 28) day_ = 1, ++month_;
    if (month_ > 12) month_ = 1, ++year_;
    hour_ = rng_.range(18, 23);
    minute_ = rng_.range(0, 59);
  }

  std::string topic() { return rng_.chance(15) ? rng_.pick(asciiTopics_) : rng_.pick(topics_); }
  std::string baseTitle() {
    std::string t = rng_.pick(titleHead_) + topic() + rng_.pick(titleTail_);
    // Now and then a title longer than the list's 61 bytes.
    if (rng_.chance(8)) t += S("　") + (rng_.chance(50) ? std::string("x") : std::string()) + rng_.pick(sentences_) + rng_.pick(sentences_);
    return t;
  }

  // A length drawn for a body or a list, fitted to the density: the scale
  // (in 1/1024) shrinks while the log so far holds fewer titles per byte
  // than it should and grows while it holds more. At least one line stays.
  int scaled(int n) {
    if (density_ == 0) return n;
    const std::uint64_t bytes = written_ + buf_.size();
    if (titles_ >= 16) {
      const bool sparse = bytes * density_ > static_cast<std::uint64_t>(titles_) * 1000000u;
      scale_ = sparse ? scale_ - scale_ / 32 : scale_ + scale_ / 32 + 1;
      scale_ = std::clamp<std::uint32_t>(scale_, 16, 8192);
    }
    return std::max(1, static_cast<int>((static_cast<std::uint64_t>(n) * scale_ + 512) / 1024));
  }

  // A body of `n` lines (fitted to the density): sentences joined up to a
  // screen-wide line, some of them quoted, some blank.
  std::vector<std::string> body(int n, bool quoting) {
    n = scaled(n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      if (rng_.chance(12)) {
        out.emplace_back();
        continue;
      }
      if (rng_.chance(6)) {
        out.push_back(rng_.pick(asciiSentences_));
        continue;
      }
      std::string l = (quoting && i < 4 && rng_.chance(60)) ? std::string("> ") : std::string();
      std::size_t want = static_cast<std::size_t>(rng_.range(20, 76));
      while (l.size() < want) {
        const std::string& s = rng_.pick(sentences_);
        if (!l.empty() && l.size() + s.size() > 78) break;
        l += s;
      }
      if (rng_.chance(2)) {  // an over-long line as some terminals capture them
        while (l.size() < 300) l += rng_.pick(sentences_);
      }
      out.push_back(l);
    }
    return out;
  }

  std::string boardCell(const std::string& name) {
    std::string n = fit(name, 10);
    return n + std::string(11 - n.size(), ' ');
  }

  // ---- the pieces of a session ----
  void session() {
    nextDay();
    line("ATDT 03-5555-0123");
    line("CONNECT 2400");
    line("");
    line(S("ＰＣ－ＶＡＮへようこそ"));
    line("");
    line(S("ＩＤ：") + owner_.id);
    line(S("パスワード："));
    line(S("前回の接続：") + date() + " " + time());
    login();
    int activities = rng_.range(3, 9);
    for (int i = 0; i < activities; ++i) {
      unsigned r = rng_.below(100);
      if (r < 42) boardVisit();
      else if (r < 54) libraryVisit();
      else if (r < 63) oslVisit();
      else if (r < 73) newsVisit();
      else if (r < 88) mailVisit();
      else misc();
    }
    line(S("コマンド=OFF"));
    line(S("ご利用ありがとうございました。"));
    line(S("接続時間　") + "00:" + two(rng_.range(5, 59)) + ":" + two(rng_.range(0, 59)));
    line("");
    line("NO CARRIER");
    line("");
  }

  void login() {
    unsigned form = rng_.below(10);
    if (form == 0) return;  // a capture started after the log-in
    line(rng_.chance(50) ? S("＊プロファイルを修正しますか（Y/N）=N") : S("*ﾌﾟﾛﾌｧｲﾙ ｦ ｼｭｳｾｲ ｼﾏｽｶ (Y/N)=N"));
    if (form <= 2) {
      line(S("お知らせを表示しますか（Y/N）=N"));
      return;
    }
    if (rng_.chance(50)) line("");
    if (form <= 6) {
      line(S("リターンキーを押して下さい"));
      line("");
      if (rng_.chance(30)) {
        line("");
        line(S("リターンキーを押して下さい"));
        line(S("　"));
      }
    }
    std::uint32_t first = nextLine();
    line(S("★★　ＰＣ－ＶＡＮからのお知らせ　★★"));
    expect(first, S("お知らせ"));
    int items = rng_.range(1, 4);
    for (int i = 1; i <= items; ++i) {
      line("");
      line(S("【") + num(i) + S("】") + rng_.pick(notices_));
      for (auto& l : body(rng_.range(2, 8), false)) line(l);
      if (i < items && rng_.chance(60)) {
        line(S("リターンキーを押して下さい"));
        line("");
      }
    }
    line("");
  }

  void writeMessage(Board& b) {
    int n = b.next;
    b.next = b.next >= 9999 ? 1 : b.next + 1;
    if (rng_.chance(3)) {
      // A message its writer took back: the header stands alone, and the
      // title list has no entry for it.
      line("#" + num(n) + "/" + num(b.next + rng_.range(0, 40)) + S("　") + b.name + " " + date() + " " + time());
      line(S("（この書き込みは削除されました）"));
      return;
    }
    const User& u = rng_.chance(8) ? owner_ : rng_.pick(users_);
    std::string title;
    bool comment = !b.recent.empty() && rng_.chance(45);
    if (comment) {
      auto& [pn, pt] = b.recent[rng_.below(static_cast<std::uint32_t>(b.recent.size()))];
      switch (rng_.below(6)) {
        case 0: title = "Re: " + pt; break;
        case 1: title = "RE:" + num(pn) + " " + pt; break;
        case 2: title = "Re #" + num(pn) + " " + pt; break;
        case 3: title = "Re^2: " + pt; break;
        case 4: title = "Re:RE:" + num(pn); break;
        default: title = S("＞") + num(pn) + " " + u.handle + S("さん"); break;
      }
    } else {
      title = baseTitle();
    }
    if (title.size() > 90) title = fit(title, 90);
    b.recent.emplace_back(n, title);
    if (b.recent.size() > 12) b.recent.erase(b.recent.begin());

    tick();
    std::uint32_t header = nextLine();
    line("#" + num(n) + "/" + num(b.next + rng_.range(0, 40)) + S("　") + b.name + " " + date() + " " + time());
    line(S("★タイトル：") + u.id + "   " + date() + " " + time() + "  " + u.handle);
    line(title);
    expect(header, boardCell(b.name) + rjust(num(n), 4) + " " + fit(title, 61));
    line("");
    // Several screens of 18 lines. Each screen of a long message ends with
    // the service's page counter "(pp/ nn)" (page in bytes 1-2, count in
    // bytes 5-6), a rule line, and, before the next screen, the page prompt
    // and the user's answer on a line of its own; the user may stop with Q.
    int length = rng_.chance(25) ? rng_.range(20, 70) : rng_.range(2, 17);
    auto text = body(length, comment);
    int pages = static_cast<int>((text.size() + 17) / 18);
    for (int p = 0; p < pages; ++p) {
      for (std::size_t i = p * 18u; i < text.size() && i < (p + 1) * 18u; ++i) line(text[i]);
      if (pages > 1) {
        line("(" + rjust(num(p + 1), 2) + "/ " + rjust(num(pages), 2) + ")");
        line(S("――――――――――――――――――――――――――――――――――――――"));
      }
      if (p + 1 < pages) {
        bool stop = rng_.chance(10);
        line(S("コマンド(N:次頁 Q:中断)="));
        line(stop ? "Q" : "N");
        if (stop) break;
      }
    }
  }

  void boardVisit() {
    Board& b = boards_[rng_.below(static_cast<std::uint32_t>(boards_.size()))];
    line(S("コマンド=B ") + b.code);
    int count = rng_.range(1, 12);
    line(b.name + S("ボード　未読 ") + num(count) + S(" 件"));
    line("");
    if (rng_.chance(20)) {  // the title list first
      line(S("番号またはコマンド(N:未読 L:一覧 Q:終了)=L"));
      for (int i = 0; i < count; ++i)
        line("  " + rjust(num(b.next + i), 4) + " " + rng_.pick(users_).id + " " + date() + " " + fit(baseTitle(), 40));
    }
    line(S("番号またはコマンド(N:未読 L:一覧 Q:終了)=N"));
    for (int i = 0; i < count; ++i) {
      writeMessage(b);
      bool last = i + 1 == count;
      // The user writes a comment on the message just read; a withdrawn
      // message as the board's first leaves nothing to comment on.
      if (!last && rng_.chance(5) && !b.recent.empty()) {
        line(S("番号またはコマンド(N:次 C:コメント Q:終了)=C"));
        line(S("タイトルを入力して下さい"));
        line("> Re: " + fit(b.recent.back().second, 40));
        line(S("本文を入力して下さい（終了は . だけの行）"));
        for (auto& l : body(rng_.range(1, 5), false)) line(l);
        line(".");
        line(S("登録しました。"));
      }
      line(S("番号またはコマンド(N:次 C:コメント Q:終了)=") + (last ? "Q" : "N"));
    }
  }

  void libraryVisit() {
    const Board& b = rng_.pick(boards_);
    line(S("コマンド=LIB ") + b.code);
    line(b.name + S("ライブラリ"));
    line(S("ライブラリィ"));
    int entries = rng_.range(3, 10);
    for (int i = 1; i <= entries; ++i) {
      std::uint32_t at = nextLine();
      std::string cat = rng_.pick(libCategories_);
      line("#" + num(i) + " " + cat);
      expect(at, S("ライブラリ ") + rjust(num(i), 4) + " " + fit(cat, 61));
    }
    line(S("番号またはコマンド(番号:選択 Q:終了)=") + num(rng_.range(1, entries)));
    int files = rng_.range(1, 5);
    int total = rng_.range(files, 200);
    int first = rng_.range(1, total - files + 1);
    for (int f = first; f < first + files; ++f) {
      std::string title = rng_.pick(fileTitles_) + " Ver" + num(rng_.range(1, 3)) + "." + two(rng_.range(0, 20));
      if (rng_.chance(10)) title += S("（ＰＣ９８０１／ＥＰＳＯＮ両対応版・ソース付き、説明書付き）");
      const User& u = rng_.pick(users_);
      std::uint32_t at = nextLine();
      line("#" + num(f) + "/" + num(total) + "  " + b.name + " " + date());
      line(S("タイトル　：") + title);
      if (rng_.chance(5)) line(S("分類　　：") + rng_.pick(libCategories_));
      else line(S("登録者：") + u.id + "  " + u.handle);
      line(S("登録日：") + date() + S("  サイズ：") + num(rng_.range(1000, 400000)) + S(" バイト"));
      expect(at, boardCell(b.name) + rjust(num(f), 4) + " " + fit(title, 61));
      line("");
      for (auto& l : body(rng_.range(2, 9), false)) line(l);
      line(S("番号またはコマンド(R:読む D:転送 N:次 Q:終了)=") + (f + 1 < first + files ? "N" : "Q"));
    }
  }

  void oslVisit() {
    line(S("コマンド=OSL"));
    int pages = rng_.range(1, 3);
    for (int p = 1; p <= pages; ++p) {
      line(S("ＯＳＬ"));
      line(S("オンライン・ソフトウェア・ライブラリ（ＯＳＬ）"));
      line(S("  1.ゲーム      2.ツール      3.グラフィック"));
      line(S("  4.音楽        5.通信        6.その他"));
      line("");
      line(S("番号またはコマンドを入力して下さい（?:ヘルプ Q:終了）"));
      static const char* const commands[] = {"1", "2", "L 3", "S LHA", "N", "4", "L 6 NEW", "F *.LZH"};
      if (p == 1 && rng_.chance(15)) {
        // Left before any list was shown: no entry until the next header.
        line("Q");
        return;
      }
      std::string cmd = p == 1 ? commands[rng_.below(8)] : "N";
      line(cmd);
      line("");
      line(S("【") + rng_.pick(libCategories_) + S("】　全 ") + num(rng_.range(10, 300)) + S(" 件　（") +
           num(p) + "/" + num(pages) + S(" 頁）"));
      line(S("　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス"));
      if (rng_.chance(60)) line("");
      std::uint32_t first = nextLine();
      expect(first, S("ＯＳＬ一覧") + "      " + fit(cmd, 61));
      int n = scaled(rng_.range(5, 15));
      for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%c%c%c%c%02d", 'A' + rng_.below(26), 'A' + rng_.below(26),
                      'A' + rng_.below(26), 'A' + rng_.below(26), static_cast<int>(rng_.below(100)));
        line(std::string("  ") + name + ".LZH    " + rng_.pick(users_).id + "  " + date() + "  " +
             rjust(num(rng_.range(1000, 300000)), 7) + "  " + rjust(num(rng_.range(0, 999)), 5));
      }
      line("");
      line(S("番号またはコマンドを入力して下さい（?:ヘルプ Q:終了）"));
      line(p < pages ? "N" : "Q");
    }
  }

  void newsVisit() {
    line(S("コマンド=NEWS"));
    int n = rng_.range(3, 10);
    line(S("新製品情報　（最新 ") + num(n) + S(" 件）"));
    line("");
    int top = rng_.chance(3) ? rng_.range(10000, 12000) : rng_.range(n, 9999);
    std::vector<std::string> heads;
    for (int i = 0; i < n; ++i) {
      std::string h = rng_.pick(newsTitles_);
      heads.push_back(h);
      std::uint32_t at = nextLine();
      line("#" + num(top - i) + " " + S("　") + h);
      expect(at, S("新製品情報 ") + rjust(num(top - i), 4) + " " + fit(h, 61));
    }
    int k = rng_.range(0, n - 1);
    line(S("番号またはコマンド(番号:読む Q:終了)=") + num(top - k));
    std::uint32_t at = nextLine();
    line("#" + num(top - k) + " " + S("　") + heads[k]);
    expect(at, S("新製品情報 ") + rjust(num(top - k), 4) + " " + fit(heads[k], 61));
    line("");
    for (auto& l : body(rng_.range(4, 14), false)) line(l);
    line(S("番号またはコマンド(番号:読む Q:終了)=Q"));
  }

  void mailVisit() {
    line(S("コマンド=MAIL"));
    int n = rng_.range(1, 4);
    line(S("未読メールが ") + num(n) + S(" 通あります"));
    line("");
    for (int i = 1; i <= n; ++i) {
      const User& u = rng_.pick(users_);
      char no[16];
      std::snprintf(no, sizeof no, "%08d", static_cast<int>(rng_.below(100000)));
      if (rng_.chance(3)) {
        // A mail the sender cancelled: no sender line, so no entry.
        line(std::string("#") + no + "         (" + num(i) + "/" + num(n) + ")");
        line(S("（このメールは取り消されました）"));
        line(S("コマンド(R:返信 D:削除 N:次 Q:終了)=") + (i < n ? "N" : "Q"));
        continue;
      }
      std::uint32_t at = nextLine();
      line(std::string("#") + no + "         (" + num(i) + "/" + num(n) + ")");
      line(S("発信日時　　　　：") + date() + " " + time());
      line(S("発信者：") + u.id + "  " + S("　　") + u.handle);
      line(S("受信者：") + owner_.id + "  " + S("　　") + owner_.handle);
      line(S("同報　：なし"));
      std::string subject = rng_.chance(30) ? "Re: " + baseTitle() : baseTitle();
      line(S("件名　：") + subject);
      std::string tl = S("電子メール") + "      " + u.handle + S("★");
      tl += fit(subject, std::min<std::size_t>(61, 77 - tl.size()));
      expect(at, tl);
      line("");
      for (auto& l : body(rng_.range(3, 20), false)) line(l);
      line(S("コマンド(R:返信 D:削除 N:次 Q:終了)=") + (i < n ? "N" : "Q"));
    }
  }

  void misc() {
    switch (rng_.below(3)) {
      case 0:
        line(S("コマンド=WHO"));
        line(S("現在の接続者"));
        for (int i = rng_.range(3, 12); i > 0; --i) {
          const User& u = rng_.pick(users_);
          line("  " + u.id + "  " + u.handle);
        }
        break;
      case 1:
        line(S("コマンド(?:ヘルプ)=TIME"));
        line(S("現在の時刻　") + date() + " " + time());
        break;
      default:
        line(S("コマンド=?"));
        line(S("  B ボード名   ：ボードを読む"));
        line(S("  LIB ボード名 ：ライブラリ"));
        line(S("  OSL          ：ソフトウェアライブラリ"));
        line(S("  NEWS         ：新製品情報"));
        line(S("  MAIL         ：電子メール"));
        line(S("  OFF          ：終了"));
        break;
    }
  }

  Rng rng_;
  std::uint64_t size_;
  std::FILE* out_;
  std::FILE* expect_;
  unsigned density_;
  std::uint32_t titles_ = 0;  // entries of the title list so far
  std::uint32_t scale_ = 1024;
  std::string buf_;         // the lines not yet written: whole sessions and the one being made
  std::string expectBuf_;   // their expect lines
  // Where the log and the expect lines stood after each entry of the
  // session being made.
  struct Entry {
    std::size_t logBytes;
    std::uint32_t lineNumber;
    std::size_t expectBytes;
  };
  std::vector<Entry> entries_;
  std::uint64_t written_ = 0;
  std::uint32_t lines_ = 0;
  int year_ = 1990, month_ = 1, day_ = 1, hour_ = 20, minute_ = 0;

  std::unordered_map<const char*, std::string> sjis_;
  std::vector<Board> boards_;
  std::vector<User> users_;
  User owner_;
  std::vector<std::string> topics_, asciiTopics_, titleHead_, titleTail_, sentences_, asciiSentences_, handles_,
      libCategories_, fileTitles_, newsTitles_, notices_;
};

}  // namespace gen

using gen::Generator;

}  // namespace kirotools
