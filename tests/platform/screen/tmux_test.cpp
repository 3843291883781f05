// The renderer on a real terminal: the demo screen drawn in tmux reads back
// as the VRAM shows it, and the terminal is given back afterwards.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "demo_screen.h"
#include "platform/screen/cell_view.h"
#include "platform/screen/pc98_glyphs.h"

namespace kiro {
namespace {

// Returns only what the command writes to standard output. Its exit status is dropped, and a
// failed popen gives the same empty string as a command that printed nothing.
std::string shell(const std::string& command) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  pclose(f);
  return out;
}

// Only text ended by a newline counts as a line: "a\n\nb" gives "a" and "", and the "b" is
// dropped.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    out.push_back(text.substr(start, nl - start));
  }
  return out;
}

std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A row as a terminal with narrow ambiguous glyphs shows it.
std::string terminalRow(const RowView& view) {
  std::string out;
  for (const CellView& v : view) {
    if (v.width == 0) continue;
    appendUtf8(out, v.glyph);
    // The VRAM gives this glyph two columns but the terminal draws it in one, so the fill or a
    // space takes the second and later columns stay aligned.
    if (v.width == 2 && glyphWidth(v.glyph) != GlyphWidth::Wide) appendUtf8(out, v.fill ? v.fill : U' ');
  }
  return rstrip(out);
}

// A tmux server of its own: the process id in the socket name keeps it apart from other servers,
// and -f /dev/null keeps the user's configuration out. The destructor kills the server, so a
// failed ASSERT leaves no session behind.
class Tmux {
 public:
  Tmux() : socket_("kiro-screen-test-" + std::to_string(getpid())) {}
  ~Tmux() { run("kill-server 2>/dev/null"); }
  std::string run(const std::string& args) const { return shell("tmux -L " + socket_ + " -f /dev/null " + args); }
  std::string capture(const char* flags = "-p") const { return run(std::string("capture-pane ") + flags); }
  // Polls the pane for text until a deadline.
  bool waitFor(const std::string& text) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST(Tmux, DemoScreenReadsBackAsTheVramAndTheTerminalIsGivenBack) {
  if (shell("command -v tmux").empty()) GTEST_SKIP() << "no tmux";
  Tmux tmux;
  std::string demo = std::string(KIRO_BINARY_DIR) + "/tests/platform/screen/screen_demo";
  // The backslash keeps $? from the shell that starts tmux, so the pane's shell expands it to the
  // demo's exit status. The sleep keeps the pane alive to be captured after the demo ends.
  tmux.run("new-session -d -x 80 -y 25 \"COLORTERM=truecolor " + demo + "; echo DONE-\\$?; sleep 30\"");
  ASSERT_TRUE(tmux.waitFor("END-MARK")) << tmux.capture();

  setScreenRows(25);
  TextScreen s;
  GraphicsPlane p;
  // Held until the end of the test, because the save closes its window when destroyed and the rows
  // below would then differ.
  WindowSave window = test::drawDemoScreen(s, p);
  std::vector<std::string> shown = lines(tmux.capture());
  ASSERT_GE(shown.size(), 25u);
  RowView view;
  for (int r = 0; r < 25; ++r) {
    viewRow(s, p, r, view);
    EXPECT_EQ(rstrip(shown[static_cast<std::size_t>(r)]), terminalRow(view)) << "row " << r;
  }
  // Cursor hidden, alternate screen on; the title after them is cut off here.
  EXPECT_EQ(tmux.run("display -p '#{cursor_flag} #{alternate_on} #{pane_title}'").substr(0, 4), "0 1 ");
  EXPECT_EQ(tmux.run("display -p '#{pane_title}'").find("title"), std::string::npos);
  // The reverse bar: light text on black, in 24-bit colour.
  std::vector<std::string> coloured = lines(tmux.capture("-p -e"));
  ASSERT_GE(coloured.size(), 7u);
  EXPECT_NE(coloured[6].find("38;2;238;238;238"), std::string::npos) << coloured[6];

  tmux.run("send-keys x");  // moves the bar
  tmux.run("send-keys q");
  ASSERT_TRUE(tmux.waitFor("DONE-0")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("END-MARK"), std::string::npos);
  // Both flags have flipped: cursor shown, main screen back.
  EXPECT_EQ(tmux.run("display -p '#{cursor_flag} #{alternate_on}'"), "1 0\n");
}

}  // namespace
}  // namespace kiro
