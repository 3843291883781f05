/*
 * Builds the one LogSession on the first call for all callers.
 */
#include "config/log_session.h"

namespace kiro {

LogSession& logSession() {
  static LogSession s;
  return s;
}

}  // namespace kiro
