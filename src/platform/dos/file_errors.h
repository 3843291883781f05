#pragma once

#include <string>

#include "base/result.h"

// How the file services turn an errno into their failure: the ErrorCode
// (errorCodeFromErrno), and the critical-error record filled for the errnos
// that were critical errors on MS-DOS, naming the directory of the file the
// call was about. Shared by the file services' own sources.
namespace kiro {

// The failure of a call that named `path`.
Fail failPath(int err, bool writing, const std::string& path);

// The failure of a call on the open file `fd`; the record names the file's
// directory as the system gives it ("" when it does not say).
Fail failFd(int err, bool writing, int fd);

}  // namespace kiro
