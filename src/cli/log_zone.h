#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "cli/message_fields.h"

// The time zone the log's dates are written in, and the dates the exports
// write: the service's clock was Japan time, so that is the default.
namespace kiro {

class LogZone {
 public:
  // Japan time: +0900 (no summer time in any year of the service).
  LogZone() = default;

  // "+0900", "-0530", "+09:00", "UTC" or "Z", or a name of the system's
  // time zone database ("Asia/Tokyo", "Europe/Berlin"), whose summer time
  // is then taken into account. BadInput for anything else, a name the
  // database does not have included.
  static Result<LogZone> parse(std::string_view text);

  // The zone's offset from UTC in minutes at the local time `t` (its
  // midnight when `t` has no time).
  int offsetMinutes(const PostTime& t) const;

  // The database zone's name; empty for a fixed offset.
  const std::string& name() const { return name_; }

 private:
  int fixedMinutes_ = 9 * 60;
  std::string name_;  // a database zone; empty for a fixed offset
};

// While it lives, the C library's local time is that of a database zone
// (TZ names it), so that the dates of a whole export are worked out without
// reading the zone again for each; TZ is put back when it goes. Nothing for
// a fixed offset.
class ZoneInForce {
 public:
  explicit ZoneInForce(const LogZone& zone);
  ~ZoneInForce();
  ZoneInForce(const ZoneInForce&) = delete;
  ZoneInForce& operator=(const ZoneInForce&) = delete;

 private:
  bool set_ = false;
  bool had_ = false;
  std::string old_;
};

// "Sat, 12 May 1990 21:05:00 +0900" (00:00:00 when `t` has no time).
std::string mailDate(const PostTime& t, int offsetMinutes);
// "1990-05-12T21:05:00+09:00", or "1990-05-12" when `t` has no time.
std::string isoDate(const PostTime& t, int offsetMinutes);
// The date of an mbox From_ line: "Sat May 12 21:05:00 1990".
std::string fromLineDate(const PostTime& t);

}  // namespace kiro
