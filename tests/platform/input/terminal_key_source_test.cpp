/*
 * Feeds bytes through a pipe to TerminalKeySource and checks the keys it decodes. peek waits up to
 * its timeout for a whole key and leaves it in place until pop; the bytes of an unfinished key are
 * kept for later calls. The tests cover plain decoding, the timeout that makes a lone ESC a key,
 * and flushing.
 */
#include "platform/input/terminal_key_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/input/key_decoder.h"

namespace kiro {
namespace {

// The terminal source over a pipe standing in for the terminal.
class TerminalKeySourceTest : public ::testing::Test {
 protected:
  TerminalKeySourceTest() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    readEnd = fds[0];
    writeEnd = fds[1];
  }
  ~TerminalKeySourceTest() override {
    ::close(readEnd);
    ::close(writeEnd);
  }
  void type(const std::string& bytes) { ASSERT_EQ(::write(writeEnd, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  KeyCode next(TerminalKeySource& source, int timeoutMs = 500) {
    std::optional<KeyEvent> e = source.peek(timeoutMs);
    if (!e) return 0xFFFF;
    source.pop();
    return e->code;
  }

  int readEnd = -1;
  int writeEnd = -1;
};

TEST_F(TerminalKeySourceTest, DecodesWhatArrives) {
  TerminalKeySource source(readEnd);
  EXPECT_EQ(source.peek(0), std::nullopt);
  type("a\x1b[A\x1b[1;2P\xe6\xbc\xa2");
  EXPECT_EQ(next(source), keyForChar('a'));
  EXPECT_EQ(next(source), KeyUp);
  EXPECT_EQ(next(source), KeyShiftF1);
  std::optional<KeyEvent> kanji = source.peek(0);
  ASSERT_TRUE(kanji);
  EXPECT_EQ(kanji->typed(), "\xe6\xbc\xa2");
}

TEST_F(TerminalKeySourceTest, EscapeAloneAfterTheTimeout) {
  TerminalKeySource source(readEnd);
  type("\x1b");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(next(source, 1000), KeyEsc);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // ESC may begin a sequence, so it counts as a key only after EscTimeoutMs; the upper bound shows
  // that the full 1000 ms were not waited.
  EXPECT_GE(took.count(), EscTimeoutMs);
  EXPECT_LT(took.count(), 500);
  // A sequence whose rest comes a little later is still one key.
  type("\x1b[");
  EXPECT_EQ(source.peek(0), std::nullopt);
  type("B");
  EXPECT_EQ(next(source), KeyDown);
}

TEST_F(TerminalKeySourceTest, FlushNeverSplitsASequenceOrACharacter) {
  TerminalKeySource source(readEnd);
  type("xyz\x1b[1;2");
  ASSERT_TRUE(source.peek(0));
  // Drops x, y and z but keeps the unfinished sequence, which the A then completes.
  source.flush();
  type("A");
  EXPECT_EQ(next(source), KeyShiftUp);

  type("q\xe3\x81");
  // Only q goes; two of the character's three bytes stay until the third arrives.
  source.flush();
  type("\x82");
  std::optional<KeyEvent> e = source.peek(500);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->typed(), "\xe3\x81\x82");
}

}  // namespace
}  // namespace kiro
