/*
 * Maps errno values to the program's own causes through a single switch, which failFromErrno calls
 * with the errno it has just saved.
 */
#include "base/result.h"

namespace kiro {

ErrorCode errorCodeFromErrno(int err, bool writing) {
  switch (err) {
    case 0: return ErrorCode::None;
    case ENOENT:
    case ENOTDIR: return ErrorCode::NotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP: return ErrorCode::AccessDenied;
    case EROFS: return ErrorCode::WriteProtected;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return ErrorCode::NotReady;
    case EIO: return writing ? ErrorCode::WriteFault : ErrorCode::ReadFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorCode::DiskFull;
    case ENOMEM: return ErrorCode::OutOfMemory;
    case EEXIST: return ErrorCode::Exists;
    case ENAMETOOLONG: return ErrorCode::TooLarge;
    // Unlisted values all become Io; through failFromErrno the number itself still travels in
    // Error::sysErrno.
    default: return ErrorCode::Io;
  }
}

}  // namespace kiro
