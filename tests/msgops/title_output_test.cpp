/*
 * Checks how a scanned record becomes output text: what replaces the label columns, how the Title
 * and Tag forms wrap the text, which records are skipped and how the sink writes a long run of
 * them. The sink test builds its expected bytes with `isOutputRecord` and `outputLine`, so it
 * relies on what the tests before it establish. The sink itself is driven in a cycle: `room` lends
 * space, the caller fills it and `take` hands over the filled count. `finish` must come before the
 * file is read back, because lines may still be waiting for the sink's thread.
 */
#include "msgops/title_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::sjis;
using test::utf8;

// Starts from a zeroed record and copies at most one byte less than each field holds, so the
// terminating NUL survives any length of text. An id or date that is left out stays all NUL, which
// the cases below use for a record without that field.
TitleRecord record(LineKind kind, const std::string& titleLine, const std::string& id = "",
                   const std::string& date = "", std::uint32_t lineNumber = 1) {
  TitleRecord r{};
  r.kind = static_cast<std::uint8_t>(kind);
  r.lineNumber = lineNumber;
  std::memcpy(r.titleLine, titleLine.data(), std::min(titleLine.size(), titleLineSize - 1));
  std::memcpy(r.authorId, id.data(), std::min(id.size(), authorIdSize - 1));
  std::memcpy(r.postDate, date.data(), std::min(date.size(), postDateSize - 1));
  return r;
}

std::string text(const TitleRecord& r, std::uint8_t column) {
  char buf[titleTextMax];
  // The length comes from the return value, so the buffer needs no terminating NUL.
  return std::string(buf, formatTitleText(r, column, buf));
}

// Display lines of each kind as the scanner lays them out.
const std::string board = sjis("ＰＣ９８    123 ＭＳ－ＤＯＳの噂");
const std::string libFile = sjis("ゲーム       45 テトリス風パズル Ver1.02");
const std::string libEntry = sjis("ライブラリ    3 ユーティリティ");
const std::string news = sjis("新製品情報  345 新型ノートパソコン発表");
const std::string osl = sjis("ＯＳＬ一覧      L 3");
const std::string mail = sjis("電子メール      しおり★来週のオフ会について");
const std::string notice = sjis("お知らせ");

TEST(TitleOutput, TitleTextByKindAndColumn) {
  // Both are padded to exactly 10 bytes, the width they take over at the start of the display
  // line. In `board` those 10 bytes are four double-byte characters and two spaces, so what
  // follows the ID begins with the two spaces before 123.
  const std::string id = "PCV12345  ";
  const std::string date = "90/05/12  ";
  // Column 1 puts in the ID and column 2 the date; 0 and 0xFF leave the line as it is. An empty
  // field keeps the label, decided per field: the library file without an ID still shows its date.
  // The library entry, news, OSL and notice cases set neither field, so they show the fallback and
  // not what a filled field would give.
  struct Case {
    const char* name;
    TitleRecord r;
    std::uint8_t column;
    std::string expected;
  } cases[] = {
      {"board, board column", record(LineKind::BoardMessage, board, id, date), 0, board},
      {"board, ID column", record(LineKind::BoardMessage, board, id, date), 1, id + board.substr(10)},
      {"board, date column", record(LineKind::BoardMessage, board, id, date), 2, date + board.substr(10)},
      {"unset column is the board column", record(LineKind::BoardMessage, board, id, date), 0xFF, board},
      {"library file, ID column", record(LineKind::LibraryFile, libFile, id, date), 1, id + libFile.substr(10)},
      {"library file without registrant, ID column keeps the label",
       record(LineKind::LibraryFile, libFile, "", date), 1, libFile},
      {"library file without registrant, date column", record(LineKind::LibraryFile, libFile, "", date), 2,
       date + libFile.substr(10)},
      {"library entry, ID column keeps the label", record(LineKind::LibraryEntry, libEntry), 1, libEntry},
      {"library entry, date column keeps the label", record(LineKind::LibraryEntry, libEntry), 2, libEntry},
      {"product news, date column keeps the label", record(LineKind::ProductNews, news), 2, news},
      {"OSL page, ID column keeps the label", record(LineKind::OslList, osl), 1, osl},
      {"mail, ID column", record(LineKind::Mail, mail, id, date), 1, id + mail.substr(10)},
      {"mail, date column", record(LineKind::Mail, mail, id, date), 2, date + mail.substr(10)},
      {"notice, board column", record(LineKind::Notice, notice), 0, notice},
      {"notice, ID column keeps the label", record(LineKind::Notice, notice), 1, notice},
      {"notice, date column keeps the label", record(LineKind::Notice, notice), 2, notice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared as UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(utf8(text(c.r, c.column)), utf8(c.expected));
  }
}

TEST(TitleOutput, FieldsAreReadOnlyWithinTheirWidths) {
  // A full 77-byte display line with an ID gives 10 + 67 bytes.
  std::string full = board + std::string(77 - board.size(), 'x');
  TitleRecord r = record(LineKind::BoardMessage, full, "PCV12345  ", "90/05/12  ");
  EXPECT_EQ(text(r, 1), "PCV12345  " + full.substr(10));
  // The board column passes the whole line through: 77 bytes, as no label is replaced.
  EXPECT_EQ(text(r, 0).size(), 77u);

  // Fields whose terminating NUL is missing are cut at their widths, never
  // run into the next field.
  std::memset(r.authorId, 'I', authorIdSize);
  std::memset(r.postDate, 'D', postDateSize);
  // Filling the whole field overwrites its last byte too, so no NUL is left to stop a read.
  std::memset(r.titleLine, 'T', titleLineSize);
  EXPECT_EQ(text(r, 0), std::string(77, 'T'));
  EXPECT_EQ(text(r, 1), std::string(10, 'I') + std::string(67, 'T'));
  EXPECT_EQ(text(r, 2), std::string(10, 'D') + std::string(67, 'T'));

  // A display line shorter than the label columns leaves only the ID.
  TitleRecord shortLine = record(LineKind::Mail, "abc", "PCV12345  ");
  EXPECT_EQ(text(shortLine, 1), "PCV12345  ");
}

// A Title line is the title text and CR LF. A Tag line puts the path, a space, the line number and
// a colon in front, and the chosen column changes just the text after the colon.
TEST(TitleOutput, WholeLinesOfBothForms) {
  TitleRecord r = record(LineKind::BoardMessage, board, "PCV12345  ", "90/05/12  ", 1234);
  const std::string path = "/home/yuki/logs/pcvan.log";
  EXPECT_EQ(outputLine(TitleOutputForm::Title, r, 0, path), board + "\r\n");
  EXPECT_EQ(outputLine(TitleOutputForm::Tag, r, 0, path), path + " 1234:" + board + "\r\n");
  EXPECT_EQ(outputLine(TitleOutputForm::Tag, r, 1, path), path + " 1234:PCV12345  " + board.substr(10) + "\r\n");

  // The longest line fits the capacity the header promises.
  std::string full(77, 'x');
  // The largest 32-bit line number has 10 digits, so beyond the path the line takes 1 + 10 + 1 +
  // 77 + 2 = 91 bytes. The check is for equality: a capacity with spare bytes would fail as well.
  TitleRecord longest = record(LineKind::BoardMessage, full, "PCV12345  ", "", 4294967295u);
  std::string line = outputLine(TitleOutputForm::Tag, longest, 0, path);
  EXPECT_EQ(line, path + " 4294967295:" + full + "\r\n");
  EXPECT_EQ(line.size(), outputLineCapacity(path));
}

// Either of the cut and deleted flags is enough to leave a record out; a mark neither excludes a
// record nor saves a deleted one.
TEST(TitleOutput, CutAndDeletedRecordsAreLeftOut) {
  struct Case {
    std::uint8_t flags;
    bool written;
  } cases[] = {{0, true},
               {FlagMarked, true},
               {FlagCut, false},
               {FlagDeleted, false},
               {FlagCut | FlagDeleted, false},
               {FlagMarked | FlagDeleted, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    TitleRecord r = record(LineKind::Notice, notice);
    r.flags = c.flags;
    EXPECT_EQ(isOutputRecord(r), c.written);
  }
}

// The sink's lines are the lines of its records, whatever the pieces they
// are taken in and however many of them wait for its thread; a write that
// fails fails the takes after it and finish.
TEST(TitleOutput, SinkWritesEveryLineTakenInOrder) {
  std::vector<TitleRecord> records;
  std::string want;
  const std::string path = "/logs/pc-van.log";
  for (std::uint32_t i = 0; i < 40000; ++i) {
    // The first 16 bytes of `board` end on a whole character. The running number makes a lost,
    // repeated or swapped line visible, and the 0 to 49 trailing letters vary the line length; the
    // longest title, 16 + 5 + 49 = 70 bytes, still fits the 77-byte line.
    const std::string title = board.substr(0, 16) + std::to_string(i) + std::string(i % 50, 'x');
    records.push_back(record(LineKind::BoardMessage, title, "PCV12345  ", "90/05/12  ", i + 1));
    // Deleted records are handed to the sink like the others, so it has to leave them out itself.
    if (i % 7 == 3) records.back().flags = FlagDeleted;
    if (isOutputRecord(records.back())) want += outputLine(TitleOutputForm::Tag, records.back(), 1, path);
  }
  // As a scan fills them: the room lent, then some or all of it taken.
  auto takeAll = [&](TitleOutputSink& sink) {
    Status last = ok();
    std::size_t at = 0;
    for (std::size_t piece = 0; at < records.size() && last; ++piece) {
      std::uint32_t capacity = 0;
      auto room = sink.room(capacity);
      if (!room) return Status(Fail{room.error()});
      // Pieces cycle through the full room, 200 less and 400 less: a room of 1000 gives 1000, 800,
      // 600, then 1000 again. If the room is smaller than the cut, the unsigned subtraction wraps
      // to a huge value and the separate `capacity` entry limits the piece.
      const auto n = static_cast<std::uint32_t>(
          std::min<std::size_t>({capacity - piece % 3 * 200, records.size() - at, capacity}));
      std::memcpy(static_cast<void*>(*room), records.data() + at, n * sizeof(TitleRecord));
      last = sink.take(n);
      at += n;
    }
    return last;
  };
  test::TempDir dir;
  int fd = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    // The inner block ends the sink's life before its descriptor is closed.
    TitleOutputSink sink(fd, TitleOutputForm::Tag, 1, path);
    ASSERT_TRUE(takeAll(sink).has_value());
    ASSERT_TRUE(sink.finish().has_value());
    EXPECT_FALSE(sink.failed());
  }
  ::close(fd);
  const std::string got = test::TempDir::read(dir.file("out"));
  // Size first, then a plain truth check: EXPECT_EQ on the strings would print both of these very
  // long texts on a mismatch.
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);

  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  int full = ::open("/dev/full", O_WRONLY);
  // Writes to /dev/full fail with ENOSPC. The result of `takeAll` is ignored because the failure
  // may reach a take or show up only in `finish`, depending on when the thread writes.
  TitleOutputSink sink(full, TitleOutputForm::Title, 0, "");
  (void)takeAll(sink);
  Status finished = sink.finish();
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error().code, ErrorCode::DiskFull);
  EXPECT_TRUE(sink.failed());
  EXPECT_EQ(sink.error().code, ErrorCode::DiskFull);
  std::uint32_t capacity = 0;
  // Once a write has failed, the sink no longer lends room, so a caller cannot go on filling it.
  EXPECT_FALSE(sink.room(capacity).has_value());
  ::close(full);
}

}  // namespace
}  // namespace kiro
