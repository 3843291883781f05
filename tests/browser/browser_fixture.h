#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/list_state.h"
#include "config/settings.h"
#include "logindex/line_reader.h"
#include "logindex/title_store.h"
#include "msgops/marks.h"
#include "platform/input/keyboard.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro::test {

// A capture log built line by line (UTF-8 in, Shift JIS bytes in the file)
// with a title record for each message added, and the reader open on it.
class LogFixture {
 public:
  ~LogFixture() {
    reader.closeReadBuffer();
    if (fd >= 0) ::close(fd);
  }

  // A raw line (Shift JIS bytes, CR LF added).
  void rawLine(const std::string& sjisBytes) { bytes += sjisBytes + "\r\n"; }
  void line(const std::string& utf8) { rawLine(sjis(utf8)); }

  // A record of `kind` starting at the current end of the log.
  std::uint32_t record(LineKind kind, const std::string& titleUtf8, const std::string& idText = "") {
    TitleRecord* r = *store.nextSlot();
    r->serial = store.fullCount();
    r->logOffset = static_cast<std::uint32_t>(bytes.size());
    r->kind = static_cast<std::uint8_t>(kind);
    const std::string t = sjis(titleUtf8);
    std::strncpy(r->titleLine, t.c_str(), sizeof r->titleLine - 1);
    std::strncpy(r->authorId, idText.c_str(), sizeof r->authorId - 1);
    store.commit();
    return store.fullCount() - 1;
  }

  // A board message: header, title lines and `body`, ended by the service's
  // prompt.
  std::uint32_t board(int number, const std::string& title, const std::vector<std::string>& body, bool prompt = true) {
    // Built with appends: g++ 12 at -O3 warns falsely on chains of operator+.
    const std::string n = std::to_string(number);
    const std::string id = std::to_string(10000 + number);
    std::string t = "BOARD      ";
    t.append(n).append(" ").append(title);
    const std::uint32_t i = record(LineKind::BoardMessage, t, std::string("PCS").append(id).append("  "));
    line(std::string("#").append(n).append("/99　BOARD"));
    line(std::string("★タイトル  PCS").append(id).append("   96/01/15"));
    line(title);
    for (const std::string& b : body) line(b);
    if (prompt) line("コマンド(H,E,Q)=");
    return i;
  }

  void open() {
    const std::string path = dir.write("test.log", bytes);
    fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(reader.openReadBuffer(fd));
  }

  TempDir dir;
  std::string bytes;
  TitleStore store;
  LogReader reader;
  int fd = -1;
};

// A board message of three screens: the service's counters, rules, page
// prompts and answers between them, and its closing prompt.
inline std::uint32_t threeScreenMessage(LogFixture& log) {
  const std::uint32_t i = log.board(7, "long one", {"page one text", "< 1/  3>", "(more)"}, false);
  log.line("コマンド(H,E,Q)=");
  log.line("Y");
  log.line("page two text");
  log.line("< 2/  3>");
  log.line("(more)");
  log.line("番号またはコマンド (N,Q)");
  log.line("Y");
  log.line("page three text");
  log.line("< 3/  3>");
  log.line("(end)");
  log.line("コマンド(H,E,Q)=");
  return i;
}

// A log-in notice whose text the service split with a return prompt: the
// viewer joins "part one " and "continued" into one line.
inline std::uint32_t twoPartNotice(LogFixture& log) {
  log.line("＊プロファイルを修正しますか");
  const std::uint32_t i = log.record(LineKind::Notice, "お知らせ");
  log.line("part one ");
  log.line("リターンキーを押して下さい");
  log.line("");
  log.line("continued");
  log.line("お知らせを表示しますか (Y/N)");
  return i;
}

// Settings, list state, counters and the screen as a fresh start has them,
// with a headless display and scripted keys.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() {
    resetSettings();
    settings().session.titleColumn = 0;
    setScreenRows(25);
    setListGeometry(25);
    listState() = ListState{};
    resetCounters();
    clearKeyLatches();
    textScreen().clearScreen();
    setKeySource(&keys);
  }
  ~ScreenTest() override { setKeySource(nullptr); }

  // The Shift JIS text of screen cells as UTF-8.
  std::string rowText(int row) {
    display.capture();
    return display.row(row);
  }

  HeadlessDisplay display;
  ScriptedKeySource keys;
};

}  // namespace kiro::test
