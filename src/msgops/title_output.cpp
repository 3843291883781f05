#include "msgops/title_output.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "base/quiet_thread.h"
#include "base/sjis_text.h"
#include "logindex/title_store.h"
#include "msgops/output_buffer.h"

namespace kiro {

namespace {

// Columns of titleLine that the ID or the date stands over: the board name
// or kind label, with the blank behind it.
constexpr std::size_t labelColumns = 10;

// Fields are read only up to their own width, whatever their last byte: a
// record is bytes, and the output must never run into the next field.
std::size_t fieldLength(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
}

}  // namespace

bool isOutputRecord(const TitleRecord& r) { return (r.flags & (FlagCut | FlagDeleted)) == 0; }

std::size_t formatTitleText(const TitleRecord& r, std::uint8_t titleColumn, char* out) {
  std::size_t lineLen = fieldLength(r.titleLine, titleTextMax);
  const char* column = nullptr;
  std::size_t columnLen = 0;
  if (titleColumn == 1) {
    column = r.authorId;
    columnLen = fieldLength(r.authorId, labelColumns);
  } else if (titleColumn == 2) {
    column = r.postDate;
    columnLen = fieldLength(r.postDate, labelColumns);
  }
  if (columnLen == 0) {
    // Board name column, or a record without an ID or date: the list shows
    // the record's own label, so the output does too.
    std::memcpy(out, r.titleLine, lineLen);
    return lineLen;
  }
  std::memcpy(out, column, columnLen);
  std::size_t restLen = lineLen > labelColumns ? lineLen - labelColumns : 0;
  std::memcpy(out + columnLen, r.titleLine + labelColumns, restLen);
  return columnLen + restLen;
}

std::string tagPathText(std::string_view logPath) {
  bool plain = true;
  for (char c : logPath) plain = plain && !isControlByte(c);
  if (plain) return std::string(logPath);
  std::string out = "\"";
  for (char c : logPath) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (isControlByte(c)) {
          auto b = static_cast<unsigned char>(c);
          out += '\\';
          out += static_cast<char>('0' + (b >> 6));
          out += static_cast<char>('0' + ((b >> 3) & 7));
          out += static_cast<char>('0' + (b & 7));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::size_t formatTagPrefix(std::string_view logPath, std::uint32_t lineNumber, char* out) {
  std::memcpy(out, logPath.data(), logPath.size());
  std::size_t n = logPath.size();
  out[n++] = ' ';
  char digits[11];
  std::size_t d = formatDecimal(lineNumber, digits);
  std::memcpy(out + n, digits, d);
  n += d;
  out[n++] = ':';
  return n;
}

std::size_t formatOutputLine(TitleOutputForm form, const TitleRecord& r, std::uint8_t titleColumn,
                             std::string_view logPath, char* out) {
  std::size_t n = form == TitleOutputForm::Tag ? formatTagPrefix(logPath, r.lineNumber, out) : 0;
  n += formatTitleText(r, titleColumn, out + n);
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}

std::string outputLine(TitleOutputForm form, const TitleRecord& r, std::uint8_t titleColumn,
                       std::string_view logPath) {
  std::string s(outputLineCapacity(logPath), '\0');
  s.resize(formatOutputLine(form, r, titleColumn, logPath, s.data()));
  return s;
}

namespace {

Status appendOutputLine(OutputBuffer& out, const TitleRecord& r, TitleOutputForm form, std::uint8_t titleColumn,
                        std::string_view tagPath) {
  if (!isOutputRecord(r)) return ok();
  return out.appendFormatted(outputLineCapacity(tagPath),
                             [&](char* at) { return formatOutputLine(form, r, titleColumn, tagPath, at); });
}

}  // namespace

Status writeTitleOutput(int fd, const TitleStore& store, std::uint32_t count, TitleOutputForm form,
                        std::uint8_t titleColumn, std::string_view tagPath) {
  OutputBuffer out(fd);
  for (std::uint32_t i = 0; i < count; ++i) KIRO_TRY(appendOutputLine(out, store.recordAt(i), form, titleColumn, tagPath));
  return out.flush();
}

// The sink's thread: the scan fills the slots in turn, and the thread
// formats each one handed to it into the sink's buffer (which the caller's
// thread no longer touches while it runs), zeroes it and gives it back.
// A wake of the thread costs its waker a system call, and on a virtual
// machine more: a slot of 4,440 records has it woken about once per half
// megabyte of records.
class TitleOutputSink::Writer {
 public:
  static constexpr int slotCount = 3;
  static constexpr std::uint32_t slotRecords = 8 * TitleStore::recordsPerBlock;

  explicit Writer(TitleOutputSink& sink) : sink_(sink) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  // Ends the thread without writing what still waits.
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      dropping_ = true;
    }
    stop();
  }

  // Starts the thread, with the signals blocked that are not the writes'
  // own; false when no thread or memory can be had.
  bool start() {
    for (auto& slot : slots_) {
      slot.records.reset(new (std::nothrow) TitleRecord[slotRecords]());
      if (!slot.records) return false;
    }
    running_ = startQuietThread(thread_, &Writer::run, this, {SIGPIPE, SIGXFSZ});
    return running_;
  }

  Result<TitleRecord*> room(std::uint32_t& capacity) {
    std::unique_lock lock(mutex_);
    if (failed_) return Fail{error_};
    Slot& slot = slots_[taken_ % slotCount];
    freed_.wait(lock, [&] { return slot.count == 0; });
    capacity = slotRecords;
    return slot.records.get();
  }

  Status take(std::uint32_t count) {
    {
      std::lock_guard lock(mutex_);
      if (failed_) return Fail{error_};
      slots_[taken_ % slotCount].count = count;
      ++taken_;
    }
    ready_.notify_one();
    return ok();
  }

  // Waits for every slot to be written and ends the thread.
  Status finish() {
    stop();
    if (failed_) return Fail{error_};
    return ok();
  }

  bool failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }
  Error error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  struct Slot {
    std::unique_ptr<TitleRecord[]> records;
    std::uint32_t count = 0;  // records handed to the thread, 0 for a free slot
  };

  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (!running_) return;
      stopping_ = true;
    }
    ready_.notify_one();
    pthread_join(thread_, nullptr);
    running_ = false;
  }

  static void* run(void* self) {
    static_cast<Writer*>(self)->loop();
    return nullptr;
  }

  void loop() {
    std::uint64_t next = 0;
    for (;;) {
      std::unique_lock lock(mutex_);
      Slot& slot = slots_[next % slotCount];
      ready_.wait(lock, [&] { return slot.count != 0 || stopping_; });
      if (slot.count == 0) break;  // stopping, and every slot written
      const bool dropping = failed_ || dropping_;
      lock.unlock();
      Status s = dropping ? ok() : sink_.format(slot.records.get(), slot.count, slotRecords);
      lock.lock();
      if (!s && !failed_) {
        failed_ = true;
        error_ = s.error();
      }
      slot.count = 0;
      ++next;
      lock.unlock();
      freed_.notify_one();
    }
    if (Status s = failed_ || dropping_ ? ok() : sink_.out_.flush(); !s) {
      std::lock_guard lock(mutex_);
      failed_ = true;
      error_ = s.error();
    }
  }

  TitleOutputSink& sink_;
  Slot slots_[slotCount];
  std::uint64_t taken_ = 0;  // slots handed to the thread so far
  std::mutex mutex_;
  std::condition_variable ready_, freed_;
  bool running_ = false;
  bool stopping_ = false;
  bool dropping_ = false;  // ending without writing
  bool failed_ = false;
  Error error_{};
  pthread_t thread_{};
};

TitleOutputSink::TitleOutputSink(int fd, TitleOutputForm form, std::uint8_t titleColumn, std::string_view tagPath)
    : out_(fd), form_(form), titleColumn_(titleColumn), tagPath_(tagPath) {}

TitleOutputSink::~TitleOutputSink() = default;

Status TitleOutputSink::format(TitleRecord* records, std::uint32_t count, std::uint32_t capacity) {
  Status s = ok();
  for (std::uint32_t i = 0; i < count && s; ++i) s = appendOutputLine(out_, records[i], form_, titleColumn_, tagPath_);
  std::memset(static_cast<void*>(records), 0, std::size_t{std::min(count + 1, capacity)} * sizeof(TitleRecord));
  return s;
}

Result<TitleRecord*> TitleOutputSink::room(std::uint32_t& capacity) {
  if (!triedThread_) {
    triedThread_ = true;
    writer_.reset(new (std::nothrow) Writer(*this));
    if (writer_ && !writer_->start()) writer_.reset();
  }
  if (writer_) return writer_->room(capacity);
  if (failed_) return Fail{error_};
  if (!own_) own_.reset(new (std::nothrow) TitleRecord[TitleStore::recordsPerBlock]());
  if (!own_) {
    failed_ = true;
    error_ = Error{ErrorCode::OutOfMemory};
    return Fail{error_};
  }
  capacity = TitleStore::recordsPerBlock;
  return own_.get();
}

Status TitleOutputSink::take(std::uint32_t count) {
  if (writer_) return writer_->take(count);
  if (failed_) return Fail{error_};
  if (Status s = format(own_.get(), count, TitleStore::recordsPerBlock); !s) {
    failed_ = true;
    error_ = s.error();
    return s;
  }
  return ok();
}

Status TitleOutputSink::finish() {
  if (writer_) return writer_->finish();
  if (failed_) return Fail{error_};
  if (Status s = out_.flush(); !s) {
    failed_ = true;
    error_ = s.error();
    return s;
  }
  return ok();
}

bool TitleOutputSink::failed() const { return writer_ ? writer_->failed() : failed_; }

Error TitleOutputSink::error() const { return writer_ ? writer_->error() : error_; }

}  // namespace kiro
