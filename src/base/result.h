#pragma once

#include <cerrno>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace kiro {

// The causes the program tells apart. The screen picks the notice text from
// the code; no strings travel with an error.
enum class ErrorCode : std::uint8_t {
  None,
  NotFound,        // no such file or directory
  AccessDenied,    // permission, or a name that is a directory
  WriteProtected,  // critical error 00h
  NotReady,        // critical error 02h
  WriteFault,      // critical error 0Ah
  ReadFault,       // critical error 0Bh
  DiskFull,        // a short write: ENOSPC, EDQUOT, EFBIG
  TooLarge,        // a log of 4 GiB or more, a value past its field
  OutOfMemory,
  Exists,          // the name is taken and must not be overwritten
  Changed,         // the file is no longer what was scanned
  BadInput,        // malformed text, numbers or records
  NothingFound,
  Cancelled,       // the user left with ESC
  LineTooLong,
  Io,              // any other system failure
};

// A small trivially copyable error value: the cause and the errno it came from.
struct Error {
  ErrorCode code = ErrorCode::Io;
  int sysErrno = 0;
};

// Marks the error branch when building a Result: `return Fail{Error{...}};`.
struct Fail {
  Error error;
};

inline Fail failWith(ErrorCode code, int sysErrno = 0) { return Fail{Error{code, sysErrno}}; }

// Success with a T, or an Error. Modelled on std::expected, kept to the part
// the program uses so that it also builds with compilers whose library lacks
// <expected>. Test it, then use `*r`.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(const T& v) : ok_(true) { new (&value_) T(v); }
  Result(T&& v) : ok_(true) { new (&value_) T(std::move(v)); }
  Result(Fail f) : ok_(false), error_(f.error) {}
  Result(const Result& o) : ok_(o.ok_) {
    if (ok_) new (&value_) T(o.value_); else error_ = o.error_;
  }
  Result(Result&& o) noexcept : ok_(o.ok_) {
    if (ok_) new (&value_) T(std::move(o.value_)); else error_ = o.error_;
  }
  Result& operator=(Result o) noexcept {
    this->~Result();
    new (this) Result(std::move(o));
    return *this;
  }
  ~Result() {
    if (ok_) value_.~T();
  }

  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }
  T&& operator*() && { return std::move(value_); }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  const Error& error() const { return error_; }

 private:
  bool ok_;
  union {
    T value_;
    Error error_;
  };
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Fail f) : ok_(false), error_(f.error) {}
  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  bool ok_ = true;
  Error error_{};
};

using Status = Result<void>;

inline Status ok() { return {}; }

// The one place that turns errno into an ErrorCode. `writing` tells a write
// fault from a read fault for EIO.
ErrorCode errorCodeFromErrno(int err, bool writing);

inline Fail failFromErrno(bool writing = false) {
  int e = errno;
  return Fail{Error{errorCodeFromErrno(e, writing), e}};
}

}  // namespace kiro

// Propagates the failure of a Status-returning call.
#define KIRO_TRY(expr)                                         \
  do {                                                         \
    if (auto kiro_try_status_ = (expr); !kiro_try_status_)     \
      return ::kiro::Fail{kiro_try_status_.error()};           \
  } while (0)
