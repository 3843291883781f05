#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

// The critical-error record. MS-DOS's interrupt 24h handler recorded disk
// errors here and made the call fail; on the host the file services fill it
// from errno (EROFS = write-protected, ENXIO/ENODEV/ENOMEDIUM = not ready,
// EIO = write or read fault). A full disk is a short write, not a critical
// error. Callers clear it before a call they want to check and read `kind`
// afterwards; criticalErrorPrompt (src/config/critical_prompt.h) shows it.
namespace kiro {

// MS-DOS critical-error codes used on the host.
inline constexpr std::uint8_t CriticalWriteProtected = 0x00;
inline constexpr std::uint8_t CriticalNotReady = 0x02;
inline constexpr std::uint8_t CriticalWriteFault = 0x0A;
inline constexpr std::uint8_t CriticalReadFault = 0x0B;
inline constexpr std::uint8_t CriticalGeneralFailure = 0x0C;

struct CriticalError {
  std::uint8_t kind = 0;   // 0 none; 1 disk error (the only kind the host gives); 3 character device
  std::uint8_t drive = 0;  // kept for the layout; the host names `directory` instead
  std::uint8_t code = 0;   // one of the Critical* codes above
  int sysErrno = 0;        // the errno it came from
  std::string directory;   // directory of the file the failing call named ("" if unknown)
};

// The one record (program-wide, one thread).
CriticalError& criticalError();

// kind = 0 and the rest cleared.
void clearCriticalError();

// The critical-error code for an errno, or -1 when the errno is not a
// critical error (disk full, not found, permission, ...).
int criticalCodeFromErrno(int err, bool writing);

// Fills the record when `err` is a critical error (kind 1, the code, the
// directory of `path`); returns whether it was one. Other errnos leave the
// record as it is.
bool recordCriticalError(int err, bool writing, const std::string& path);

// ErrorCode for a critical code (WriteProtected, NotReady, WriteFault,
// ReadFault, Io).
ErrorCode errorCodeFromCritical(std::uint8_t code);

}  // namespace kiro
