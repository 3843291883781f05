/*
 * Keeps one program-wide record of the last critical disk error and translates between errno
 * values, critical codes and ErrorCode. Both directions meet at ErrorCode: an errno passes through
 * errorCodeFromErrno first, and only four of its results are critical. The record outlives the
 * call that filled it, so clearing it must come before the call being checked.
 */
#include "platform/dos/critical_error.h"

namespace kiro {

CriticalError& criticalError() {
  static CriticalError record;
  return record;
}

void clearCriticalError() { criticalError() = CriticalError{}; }

int criticalCodeFromErrno(int err, bool writing) {
  // The host's equivalents of the MS-DOS critical errors; everything else
  // (a full disk among them) is an ordinary failure of the call.
  switch (errorCodeFromErrno(err, writing)) {
    case ErrorCode::WriteProtected: return CriticalWriteProtected;
    case ErrorCode::NotReady: return CriticalNotReady;
    case ErrorCode::WriteFault: return CriticalWriteFault;
    case ErrorCode::ReadFault: return CriticalReadFault;
    default: return -1;
  }
}

bool recordCriticalError(int err, bool writing, const std::string& path) {
  int code = criticalCodeFromErrno(err, writing);
  // Zero is a real code (write-protected), so only a negative one means not critical.
  if (code < 0) return false;
  CriticalError& r = criticalError();
  r.kind = 1;
  r.drive = 0;
  r.code = static_cast<std::uint8_t>(code);
  r.sysErrno = err;
  auto slash = path.rfind('/');
  // The slash stays: "/a/b.txt" gives "/a/".
  r.directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return true;
}

ErrorCode errorCodeFromCritical(std::uint8_t code) {
  switch (code) {
    case CriticalWriteProtected: return ErrorCode::WriteProtected;
    case CriticalNotReady: return ErrorCode::NotReady;
    case CriticalWriteFault: return ErrorCode::WriteFault;
    case CriticalReadFault: return ErrorCode::ReadFault;
    default: return ErrorCode::Io;
  }
}

}  // namespace kiro
