#include "cli/log_zone.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kiro {

namespace {

constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

const char* weekdayOf(const PostTime& t) {
  const long days = daysFromCivil(t.year, t.month, t.day);
  return weekdays[((days % 7) + 11) % 7];  // 1970-01-01 was a Thursday
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "+HHMM", "-HH:MM".
bool parseOffset(std::string_view text, int& minutes) {
  std::string s(text);
  if (s.size() == 6 && s[3] == ':') s.erase(3, 1);
  if (s.size() != 5 || (s[0] != '+' && s[0] != '-')) return false;
  for (std::size_t i = 1; i < 5; ++i)
    if (!isDigit(s[i])) return false;
  const int h = (s[1] - '0') * 10 + (s[2] - '0'), m = (s[3] - '0') * 10 + (s[4] - '0');
  if (h > 14 || m > 59) return false;
  minutes = (s[0] == '-' ? -1 : 1) * (h * 60 + m);
  return true;
}

// A zone name as the database spells them, found among its files: the
// name is a path below the database's directory, so nothing that climbs
// out of it or names another file is let through.
bool isDatabaseZone(const std::string& name) {
  if (name.empty() || name.size() > 255 || name[0] == '/' || name[0] == '.') return false;
  for (char c : name)
    if (!(isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' || c == '_' || c == '-' ||
          c == '+' || c == '.'))
      return false;
  if (name.find("..") != std::string::npos || name.find("/.") != std::string::npos) return false;
  const char* dir = std::getenv("TZDIR");
  const std::string path = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + name;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// TZ set to `value`, or removed; the C library reads it again.
void setZone(bool present, const std::string& value) {
  if (present) ::setenv("TZ", value.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

// The offset of a database zone at a local time, through the C library's
// own reading of the zone: TZ is set for the call and put back after it,
// unless a ZoneInForce has set it already.
int databaseOffset(const std::string& name, const PostTime& t) {
  const char* old = std::getenv("TZ");
  const bool inForce = old && name == old;
  const std::string saved = old ? old : "";
  if (!inForce) setZone(true, name);
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hasTime ? t.hour : 0;
  tm.tm_min = t.hasTime ? t.minute : 0;
  tm.tm_isdst = -1;
  const std::time_t when = std::mktime(&tm);
  std::tm local{};
  const bool known = when != static_cast<std::time_t>(-1) && ::localtime_r(&when, &local) != nullptr;
  if (!inForce) setZone(old != nullptr, saved);
  return known ? static_cast<int>(local.tm_gmtoff / 60) : 0;
}

std::string offsetText(int minutes, bool colon) {
  const char sign = minutes < 0 ? '-' : '+';
  const int a = minutes < 0 ? -minutes : minutes;
  char buf[24];
  std::snprintf(buf, sizeof buf, colon ? "%c%02d:%02d" : "%c%02d%02d", sign, a / 60, a % 60);
  return buf;
}

}  // namespace

Result<LogZone> LogZone::parse(std::string_view text) {
  LogZone z;
  if (text == "UTC" || text == "Z" || text == "utc") {
    z.fixedMinutes_ = 0;
    return z;
  }
  if (parseOffset(text, z.fixedMinutes_)) return z;
  std::string name(text);
  if (!isDatabaseZone(name)) return failWith(ErrorCode::BadInput);
  z.name_ = name;
  return z;
}

int LogZone::offsetMinutes(const PostTime& t) const { return name_.empty() ? fixedMinutes_ : databaseOffset(name_, t); }

ZoneInForce::ZoneInForce(const LogZone& zone) {
  if (zone.name().empty()) return;
  const char* old = std::getenv("TZ");
  had_ = old != nullptr;
  old_ = old ? old : "";
  set_ = true;
  setZone(true, zone.name());
}

ZoneInForce::~ZoneInForce() {
  if (set_) setZone(had_, old_);
}

std::string mailDate(const PostTime& t, int offsetMinutes) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:00 %s", weekdayOf(t), t.day, months[t.month - 1], t.year,
                t.hasTime ? t.hour : 0, t.hasTime ? t.minute : 0, offsetText(offsetMinutes, false).c_str());
  return buf;
}

std::string isoDate(const PostTime& t, int offsetMinutes) {
  char buf[64];
  if (!t.hasTime) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:00%s", t.year, t.month, t.day, t.hour, t.minute,
                offsetText(offsetMinutes, true).c_str());
  return buf;
}

std::string fromLineDate(const PostTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:00 %04d", weekdayOf(t), months[t.month - 1], t.day,
                t.hasTime ? t.hour : 0, t.hasTime ? t.minute : 0, t.year);
  return buf;
}

}  // namespace kiro
