#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "search/message_search.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

// Small logs and stores for the search tests.
namespace kiro::test {

// One board message of a test log; texts in UTF-8.
struct BoardPost {
  std::string board;
  unsigned number;
  std::string title;  // "RE:12 ..." makes it a comment on 12
  std::vector<std::string> body;
  std::string id = "KTA20311";
  std::string date = "90/05/12";
};

// The log of the posts as the service shows them, Shift JIS, CR LF. A
// body line "<page>" ends a screen of a long message: the service's
// counter, rule, page prompt and the user's answer.
inline std::string boardLog(const std::vector<BoardPost>& posts) {
  std::string s = sjis("コマンド=B PC98\r\n");
  for (const BoardPost& p : posts) {
    std::string n = std::to_string(p.number);
    s += sjis("#" + n + "/9999　" + p.board + " " + p.date + " 21:05\r\n");
    s += sjis("★タイトル：" + p.id + "   " + p.date + " 21:05  はかせ\r\n");
    s += sjis(p.title) + "\r\n\r\n";
    for (const std::string& l : p.body)
      s += l == "<page>" ? sjis("( 1/  2)\r\n――――――――――――――――――――\r\nコマンド(N:次頁 Q:中断)=\r\nN\r\n")
                         : sjis(l) + "\r\n";
    s += sjis("番号またはコマンド(N:次 C:コメント Q:終了)=N\r\n");
  }
  return s;
}

// A log written to a file, scanned, and kept open for reading its messages.
class ScannedLog {
 public:
  explicit ScannedLog(const std::string& bytes) {
    fd_ = ::open(dir_.write("log", bytes).c_str(), O_RDONLY);
    EXPECT_TRUE(reader.openReadBuffer(fd_).has_value());
    EXPECT_TRUE(scanLog(reader, store).has_value());
  }
  ~ScannedLog() {
    reader.closeReadBuffer();
    ::close(fd_);
  }
  ScannedLog(const ScannedLog&) = delete;
  ScannedLog& operator=(const ScannedLog&) = delete;

  LogReader reader;
  TitleStore store;

 private:
  TempDir dir_;
  int fd_ = -1;
};

// The store a scan of `bytes` builds.
inline TitleStore scanText(const std::string& bytes) {
  ScannedLog log(bytes);
  return std::move(log.store);
}

// The index of the record with `serial` among the list's records.
inline std::uint32_t indexOfSerial(const TitleStore& store, std::uint32_t serial) {
  for (std::uint32_t i = 0; i < store.recordCount(); ++i)
    if (store.recordAt(i).serial == serial) return i;
  ADD_FAILURE() << "serial " << serial << " not in the list";
  return 0;
}

// The serials of the list's records, in list order.
inline std::vector<std::uint32_t> listSerials(const TitleStore& store) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t i = 0; i < store.recordCount(); ++i) v.push_back(store.recordAt(i).serial);
  return v;
}

// Messages given line by line, by record serial.
class GivenLines : public MessageLineSource {
 public:
  std::map<std::uint32_t, std::vector<std::string>> messages;

  void start(const TitleRecord& record) override {
    current_ = &messages[record.serial];
    next_ = 0;
  }
  bool nextLine(std::string_view& line) override {
    if (next_ >= current_->size()) return false;
    line = (*current_)[next_++];
    return true;
  }

 private:
  const std::vector<std::string>* current_ = nullptr;
  std::size_t next_ = 0;
};

// A record of a store built by hand: the title list's layout of a board
// message (board name padded to 11 bytes, number right-aligned in 4, a
// space, the title). Texts are Shift JIS.
struct Made {
  std::string board = "PC98";
  unsigned number = 1;
  std::uint16_t commentTo = 0;
  std::string id = "KTA20311";
  std::string date = "90/05/12";
  LineKind kind = LineKind::BoardMessage;
};

inline void setField(char* field, std::size_t width, const std::string& s) {
  std::memset(field, 0, width);
  std::memcpy(field, s.data(), std::min(s.size(), width - 1));
}

inline void addRecord(TitleStore& store, const Made& m) {
  auto slot = store.nextSlot();
  ASSERT_TRUE(slot.has_value());
  TitleRecord& r = **slot;
  r.serial = store.fullCount();
  r.logOffset = 100 * r.serial;
  r.lineNumber = 1 + r.serial;
  r.kind = static_cast<std::uint8_t>(m.kind);
  r.commentTo = m.commentTo;
  setField(r.authorId, authorIdSize, m.id.empty() ? "" : m.id + "  ");
  setField(r.postDate, postDateSize, m.date.empty() ? "" : m.date + "  ");
  std::string line = m.board;
  line.resize(11, ' ');
  std::string n = std::to_string(m.number);
  line += std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n + " title";
  setField(r.titleLine, titleLineSize, line);
  store.commit();
}

}  // namespace kiro::test
