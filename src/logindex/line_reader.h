#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace kiro {

// What readLineView handed out.
enum class ReadStatus : std::uint8_t {
  Line,         // a line, with its CR LF or LF if it had one
  EndOfLog,     // no more lines
  OutOfMemory,  // no memory to hold a line that crosses the window; seekTo before reading on
};

// The length a line would have with CR LF as its line end: a log whose
// lines end in LF alone (converted by a common tool) reads by the same
// rules as its CR LF original. A line without a line end keeps its length.
constexpr std::uint32_t lengthAsCrLf(const char* data, std::uint32_t length) {
  const bool lfAlone = length > 0 && data[length - 1] == '\n' && (length == 1 || data[length - 2] != '\r');
  return lfAlone ? length + 1 : length;
}

// A line borrowed from the reader: its bytes (line end included, no NUL
// behind them) stay valid until the next read, seek or close. Behind them
// lie at least LogReader::linePadding readable bytes that are not part of
// the line, so that a pass over a line may read whole vectors.
struct LineView {
  const char* data = nullptr;
  std::uint32_t length = 0;

  std::string_view view() const { return {data, length}; }
  // The line without its CR LF or LF.
  std::string_view text() const {
    std::uint32_t n = length;
    if (n > 0 && data[n - 1] == '\n') --n;
    if (n > 0 && data[n - 1] == '\r') --n;
    return {data, n};
  }
  std::uint32_t lengthAsCrLf() const { return kiro::lengthAsCrLf(data, length); }
};

// Which lines a pass over the log wants to see, judged from their first
// two bytes: a first byte b is wanted when want[b] is Any, or when it is
// Second and the next byte equals second[b]. A filter may let through more
// lines than its reader needs, never fewer.
struct LineFilter {
  enum : std::uint8_t { Skip = 0, Any = 1, Second = 2 };
  std::array<std::uint8_t, 256> want{};
  std::array<std::uint8_t, 256> second{};
  // The same wants as byte lists for the wide pass (0x1A where unused: the
  // pass stops at a 0x1A in any case). A filter with more first bytes than
  // these hold is read line by line.
  std::array<std::uint8_t, 2> anyFirsts{0x1A, 0x1A};
  std::array<std::uint8_t, 3> pairFirsts{0x1A, 0x1A, 0x1A};
  std::array<std::uint8_t, 3> pairSeconds{0x1A, 0x1A, 0x1A};
  bool wide = true;
  // The same wants as tables by half-byte, for passes that look bytes up
  // in 16-entry tables: nibbles[0..16) by the low half of a first byte b,
  // nibbles[16..32) by its high half; their AND is b's class, bit 0x80 for
  // Any and 0x40 for Second, whose next byte must then be nibbles[32 +
  // (b & 15)]. The class may take in bytes the filter does not want, never
  // leave one out; nibblesExact is false when two Second bytes with the
  // same low half want different next bytes.
  std::array<std::uint8_t, 48> nibbles{};
  bool nibblesExact = true;

  // Wants lines whose first byte is `first` (and, with Second, whose next
  // byte is `secondByte`). Each first byte is set once.
  void set(std::uint8_t first, std::uint8_t how, std::uint8_t secondByte = 0) {
    want[first] = how;
    second[first] = secondByte;
    const std::uint8_t bit = how == Any ? 0x80 : 0x40;
    nibbles[first & 15] |= bit;
    nibbles[16 + (first >> 4)] |= bit;
    if (how == Any) {
      if (anyCount_ == anyFirsts.size()) wide = false;
      else anyFirsts[anyCount_++] = first;
    } else {
      std::uint8_t& next = nibbles[32 + (first & 15)];
      if (secondTaken_ & (1u << (first & 15))) nibblesExact = nibblesExact && next == secondByte;
      secondTaken_ |= static_cast<std::uint16_t>(1u << (first & 15));
      next = secondByte;
      if (pairCount_ == pairFirsts.size()) {
        wide = false;
      } else {
        pairFirsts[pairCount_] = first;
        pairSeconds[pairCount_++] = secondByte;
      }
    }
  }

 private:
  std::size_t anyCount_ = 0;
  std::size_t pairCount_ = 0;
  std::uint16_t secondTaken_ = 0;  // low halves that nibbles[32..48) holds a next byte for
};

// Sees the bytes of each read the window is filled with, as they were read
// from the file (the session hashes the bytes its scan read this way).
class FillObserver {
 public:
  virtual ~FillObserver() = default;
  // `data` holds the `length` bytes of the file from `offset` on (at least
  // one): a whole chunk, or a part of one read after a seek or read on
  // behind the part before it.
  virtual void chunkFilled(std::uint64_t offset, const std::uint8_t* data, std::size_t length) = 0;
};

// The one reader of the open log: a window of the file in 64512-byte
// chunks, handed out a line at a time. Reading from the start fills whole
// chunks; a seek elsewhere reads only from its offset on, a little at
// first and twice as much each time more is needed, up to whole chunks
// again, so that a look at one message costs about one read of its bytes.
// A line ends after its LF, before a 0x1A, or at the end of the file, and
// may be of any length. A 0x1A at the start of a line begins a run of 0x1A
// bytes: a run that reaches the end of the file is the MS-DOS end mark and
// ends the log; any other run (transfer padding, an old end mark with a
// newer session appended behind it) is a line of its own, and reading goes
// on after it. Where the file ends in the window, the bytes behind it up to
// two past the chunk are 0x1A, so that passes over the data stop there
// without a bound check. Offsets are 32-bit, which is why logs of 4 GiB or
// more are refused at open.
class LogReader {
 public:
  static constexpr std::uint32_t chunkSize = 64512;
  static constexpr std::size_t windowSize = 65536;
  static constexpr char endMark = 0x1A;
  // Readable bytes behind every line handed out (see LineView).
  static constexpr std::uint32_t linePadding = 64;
  static_assert(chunkSize + linePadding <= windowSize);
  // The first read after a seek: most messages fit in it whole.
  static constexpr std::uint32_t firstReadBytes = 1024;
  // A seek at most this far behind the held bytes reads on from their end
  // instead: reading the bytes between costs less than starting afresh.
  static constexpr std::uint32_t readOnGap = 4096;

  LogReader() = default;
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;
  ~LogReader();

  // Binds the reader to fd (which stays the caller's) and fills the window
  // with chunk 0. TooLarge for a file of 4 GiB or more, OutOfMemory when no
  // window can be had, the errno's code when fd cannot be examined. Opened
  // again without closeReadBuffer, the reader reuses its buffers.
  Status openReadBuffer(int fd);

  // True between a successful openReadBuffer and closeReadBuffer.
  bool isOpen() const { return window_ != nullptr; }
  // The file's size when openReadBuffer looked at it (it may grow since).
  std::uint64_t sizeAtOpen() const { return sizeAtOpen_; }

  // The next line, its line end included: a view into the window, or into
  // the reader's own copy for a line that crosses the window's end. After
  // EndOfLog (or OutOfMemory) every call returns the same until the next
  // seekTo. A read error of the file counts as its end.
  ReadStatus readLineView(LineView& line);

  // readLineView, passing over the lines that `filter` does not want (each
  // added to `passed`): the same lines, offsets and statuses as reading
  // them one by one, without handing out each of them.
  ReadStatus readWantedLineView(LineView& line, const LineFilter& filter, std::uint32_t& passed);

  // The next readLine returns the bytes from `offset` on. No file access
  // when the offset lies within the bytes of the file the window holds (its
  // end included); a read on from their end when it lies at most readOnGap
  // behind them; else the file is read afresh from the offset on.
  void seekTo(std::uint32_t offset);
  // The same where the caller knows about how many bytes it will read from
  // there (a message whose extent the next record's offset tells): a read
  // afresh asks for that many (at least 64) instead of firstReadBytes, so
  // that a short message costs no more bytes than it has and a long one no
  // second read.
  void seekTo(std::uint32_t offset, std::uint32_t expectBytes);
  // The same with the bytes that reading afresh would bring read already,
  // by readAhead(offset, expectBytes, ...) on another thread: where the
  // seek would read the file, it takes the `got` bytes at `bytes` instead
  // and counts them as its read (fillCount, the fill observer); where the
  // window holds the offset already, they are not used.
  void seekTo(std::uint32_t offset, std::uint32_t expectBytes, const std::uint8_t* bytes, std::size_t got);

  // The room readAhead needs for a seek to any offset with expectBytes.
  static constexpr std::size_t readAheadBytes(std::uint32_t expectBytes) {
    return std::size_t{freshReadBytes(expectBytes)} + 1;
  }
  // What seekTo(offset, expectBytes) reads from the file afresh, read into
  // `into` (readAheadBytes(expectBytes) of room); returns the bytes read,
  // for the seekTo above. Safe on any thread while the reader is open: it
  // touches nothing but the file, so that a helper thread can read the
  // next messages of a walk while this reader hands out the lines of one.
  std::size_t readAhead(std::uint32_t offset, std::uint32_t expectBytes, std::uint8_t* into) const;

  // File offset of the line handed out last (after seekTo: the offset).
  std::uint32_t lineStart() const { return lineStart_; }
  // Bytes of that line, its LF included; 0 after seekTo and EndOfLog.
  std::uint32_t lineLength() const { return lineLength_; }

  // Gives the window back; fd is left open.
  void closeReadBuffer();

  // Reads of the file made so far, for tests that check which seeks touch
  // the file.
  std::uint64_t fillCount() const { return fillCount_; }
  // Tests and the fuzzer: pass over lines with 16-byte vectors only, even
  // where the processor has wider ones.
  static void useNarrowVectorsOnly(bool narrow);

  // Number of the chunk (offset / 64512) that the window holds.
  std::uint32_t windowChunk() const { return chunk_; }

  // Every fill from now on is shown to `observer` (nullptr: none), the one
  // of openReadBuffer included.
  void observeFills(FillObserver* observer) { observer_ = observer; }

  // From here to endReadingAhead (or the close), a helper thread reads the
  // chunk behind a whole chunk in the window into a second window while the
  // lines of this one are handed out, for a pass through the log. Nothing a
  // caller sees changes: the same lines, offsets, fills (counted and
  // observed in order, when the window moves on) and end; a read ahead that
  // found the file ending is read again when its chunk is reached, so that
  // a log growing meanwhile reads as without it. The thread takes no
  // signals and is gone once endReadingAhead returns; on one processor, or
  // without a thread or memory for it, reading goes on as before.
  void beginReadingAhead();
  void endReadingAhead();

 private:
  class ChunkAhead;
  void readNextAhead();
  // What a read afresh after a seek asks for.
  static constexpr std::uint32_t freshReadBytes(std::uint32_t expectBytes) {
    return expectBytes < linePadding ? linePadding : expectBytes > chunkSize ? chunkSize : expectBytes;
  }
  void fillWindow(std::uint32_t chunk, std::uint32_t from, std::uint32_t want);
  void readOn(std::uint32_t asked);
  std::size_t readAt(std::uint64_t start, std::uint32_t want, std::uint8_t* into) const;
  void tookRead(std::uint64_t start, std::uint32_t asked, std::uint32_t want, std::size_t got);
  bool readMore();
  bool nextChunkIfDone();
  bool reserve(std::uint32_t n);
  ReadStatus carryLine(LineView& line);
  ReadStatus markRun(LineView& line);

  int fd_ = -1;
  std::uint8_t* window_ = nullptr;  // windowSize bytes
  char* carry_ = nullptr;           // carryCapacity_ bytes, for lines that cross a chunk end
  std::uint32_t carryCapacity_ = 0;
  std::uint32_t carried_ = 0;       // bytes of the line in carry_
  std::uint32_t chunk_ = 0;         // chunk in the window
  std::uint32_t lo_ = 0;            // the window holds the chunk's bytes from lo_ ...
  std::uint32_t data_ = 0;          // ... to data_ (chunkSize once read to its end)
  bool fileEndsHere_ = false;       // no byte of the file lies past the window's data
  std::uint32_t nextRead_ = chunkSize;  // bytes the next read on asks for
  std::uint32_t pos_ = 0;           // next byte to hand out; at data_: read more first
  std::uint32_t lineStart_ = 0;
  std::uint32_t lineLength_ = 0;
  bool atEnd_ = false;              // EndOfLog handed out
  bool noMemory_ = false;           // OutOfMemory handed out
  std::uint64_t fillCount_ = 0;
  FillObserver* observer_ = nullptr;
  std::uint64_t sizeAtOpen_ = 0;
  ChunkAhead* ahead_ = nullptr;  // owned, while reading ahead
};

// The program's reader, bound to the open log.
LogReader& logReader();

}  // namespace kiro
