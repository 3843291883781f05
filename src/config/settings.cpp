#include "config/settings.h"

#include <cerrno>
#include <cstring>

#include "config/critical_prompt.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/file_services.h"
#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

constexpr const char* configFileName = "KIRO.CFG";

void putU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t getU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One field's place in the record and in memory, for the byte copies of
// encode and decode.
struct Field {
  std::size_t offset;
  std::size_t width;
  bool text;  // a NUL-terminated string: its last byte is forced to NUL on reading
};

template <class Fn>
void forEachField(ConfigRecord& r, Fn&& fn) {
  fn(Field{cfg::userHandle, cfg::userHandleWidth, true}, r.userHandle);
  fn(Field{cfg::pcvanId, cfg::pcvanIdWidth, true}, r.pcvanId);
  fn(Field{cfg::readDir, cfg::dirWidth, true}, r.readDir);
  fn(Field{cfg::writeDir, cfg::dirWidth, true}, r.writeDir);
  fn(Field{cfg::ishDir, cfg::dirWidth, true}, r.ishDir);
  fn(Field{cfg::responseDir, cfg::dirWidth, true}, r.responseDir);
  fn(Field{cfg::editorPath, cfg::dirWidth, true}, r.editorPath);
  fn(Field{cfg::quoteMark, cfg::quoteMarkWidth, true}, r.quoteMark);
  fn(Field{cfg::resumeLogPath, cfg::resumeLogPathWidth, true}, r.resumeLogPath);
  fn(Field{cfg::reserved, cfg::reservedWidth, false}, r.reserved);
  for (std::size_t i = 0; i < cfg::userCommandCount; ++i)
    fn(Field{cfg::userCommands + i * cfg::userCommandWidth, cfg::userCommandWidth, true}, r.userCommands[i]);
}

std::uint8_t* byteFields(ConfigRecord& r, std::size_t offset) {
  switch (offset) {
    case cfg::textAttr: return &r.textAttr;
    case cfg::accentAttr: return &r.accentAttr;
    case cfg::titleAttr: return &r.titleAttr;
    case cfg::printerType: return &r.printerType;
    case cfg::paperSize: return &r.paperSize;
    case cfg::paperOrientation: return &r.paperOrientation;
    case cfg::charSize: return &r.charSize;
    case cfg::twoColumn: return &r.twoColumn;
    case cfg::linesPerPage: return &r.linesPerPage;
    case cfg::leftMarginMm: return &r.leftMarginMm;
    case cfg::optBeepOff: return &r.optBeepOff;
    case cfg::optSortFileNames: return &r.optSortFileNames;
    case cfg::optMonochrome: return &r.optMonochrome;
    case cfg::optNoQuitQuery: return &r.optNoQuitQuery;
    case cfg::optResume: return &r.optResume;
    case cfg::optPirketCursor: return &r.optPirketCursor;
    case cfg::optTitleColumn: return &r.optTitleColumn;
    default: return nullptr;
  }
}

constexpr std::size_t singleBytes[] = {
    cfg::textAttr,     cfg::accentAttr,     cfg::titleAttr,     cfg::printerType,    cfg::paperSize,
    cfg::paperOrientation, cfg::charSize,   cfg::twoColumn,     cfg::linesPerPage,   cfg::leftMarginMm,
    cfg::optBeepOff,   cfg::optSortFileNames, cfg::optMonochrome, cfg::optNoQuitQuery, cfg::optResume,
    cfg::optPirketCursor, cfg::optTitleColumn};

void mergeOptions(Settings& s) {
  const ConfigRecord& c = s.config;
  SessionSettings& o = s.session;
  // Only the byte value 1 turns an option on; the command line's flags stay.
  if (c.optBeepOff == 1) o.optionFlags |= option::beepOff;
  if (c.optMonochrome == 1) o.optionFlags |= option::monochrome;
  if (c.optNoQuitQuery == 1) o.optionFlags |= option::noQuitQuery;
  if (c.optResume == 1) o.optionFlags |= option::resume;
  if (c.optPirketCursor == 1) o.optionFlags |= option::pirketCursor;
  if (c.optSortFileNames == 1) {
    o.optionFlags |= option::sortFileNames;
    o.selectorSortByName = 1;
  }
  if (o.titleColumn == TitleColumnUnset) o.titleColumn = c.optTitleColumn;
}

Status createWithDefaults(Settings& s) {
  auto fd = createFile(s.configPath, CreateMode::Exclusive, 0600);
  if (!fd) return Fail{fd.error()};
  ConfigBytes bytes = encodeConfig(s.config);
  if (auto w = writeAll(*fd, bytes.data(), bytes.size()); !w) {
    int f = *fd;
    closeFile(f);
    return w;
  }
  s.configFd = *fd;
  return ok();
}

}  // namespace

ConfigRecord defaultConfig() {
  ConfigRecord r;
  r.quoteMark[0] = '\x81';
  r.quoteMark[1] = '\x84';
  const std::uint8_t reserved[cfg::reservedWidth] = {0x0E, 0x0E, 0x0E, 0x0F, 0x0F, 0x08};
  std::memcpy(r.reserved, reserved, sizeof reserved);
  r.textAttr = 0x01;
  r.accentAttr = 0x41;
  r.titleAttr = 0x21;
  r.linesPerPage = 96;
  r.leftMarginMm = 20;
  return r;
}

ConfigBytes encodeConfig(const ConfigRecord& rec) {
  ConfigBytes out{};
  ConfigRecord r = rec;
  forEachField(r, [&](Field f, auto& field) { std::memcpy(out.data() + f.offset, &field[0], f.width); });
  putU16(out.data() + cfg::resumeLogTime, r.resumeLogTime);
  putU16(out.data() + cfg::resumeLogDate, r.resumeLogDate);
  putU32(out.data() + cfg::currentTitle, r.currentTitle);
  for (std::size_t off : singleBytes) out[off] = *byteFields(r, off);
  return out;
}

void decodeConfig(const std::uint8_t* bytes, std::size_t length, ConfigRecord& r) {
  // The file's bytes over the record as it stands: a short file leaves the
  // tail (a number cut in two included) as it was.
  ConfigBytes full = encodeConfig(r);
  if (length > cfg::recordSize) length = cfg::recordSize;
  if (length > 0) std::memcpy(full.data(), bytes, length);
  forEachField(r, [&](Field f, auto& field) {
    std::memcpy(&field[0], full.data() + f.offset, f.width);
    if (f.text) field[f.width - 1] = 0;
  });
  r.resumeLogTime = getU16(full.data() + cfg::resumeLogTime);
  r.resumeLogDate = getU16(full.data() + cfg::resumeLogDate);
  r.currentTitle = getU32(full.data() + cfg::currentTitle);
  for (std::size_t off : singleBytes) *byteFields(r, off) = full[off];
}

Settings& settings() {
  static Settings s;
  return s;
}

void resetSettings() {
  closeSettings();
  settings() = Settings{};
}

Status loadSettings() {
  Settings& s = settings();
  s.configPath = programDir() + configFileName;
  // Without a program directory the name would be looked up in the current
  // directory, which is never searched.
  if (programDir().empty()) return failWith(ErrorCode::NotFound, ENOENT);
  clearCriticalError();
  auto fd = openFile(s.configPath, OpenMode::ReadWrite, OpenOptions{.regularOnly = true});
  if (!fd) {
    // A broken disk ends the program; anything else makes a new file, which
    // never replaces an existing entry of that name.
    if (criticalError().kind != 0) return Fail{fd.error()};
    if (fd.error().code != ErrorCode::NotFound) return Fail{fd.error()};
    KIRO_TRY(createWithDefaults(s));
  } else {
    s.configFd = *fd;
    ConfigBytes bytes{};
    Status st = seekFile(s.configFd, 0);
    Result<std::size_t> n = std::size_t{0};
    if (st) n = readFile(s.configFd, bytes.data(), bytes.size());
    if (!st || !n) {
      Error e = st ? n.error() : st.error();
      closeFile(s.configFd);
      return Fail{e};
    }
    decodeConfig(bytes.data(), *n, s.config);
  }
  mergeOptions(s);
  return ok();
}

Status saveSettings() {
  Settings& s = settings();
  if (s.configFd < 0) return failWith(ErrorCode::NotFound, EBADF);
  KIRO_TRY(seekFile(s.configFd, 0));
  ConfigBytes bytes = encodeConfig(s.config);
  return writeAll(s.configFd, bytes.data(), bytes.size());
}

void closeSettings() { closeFile(settings().configFd); }

void finishLogSession(const std::string& logPath) {
  ConfigRecord& c = settings().config;
  // A path the field cannot hold is not stored cut: a cut path could name
  // another file.
  std::memset(c.resumeLogPath, 0, sizeof c.resumeLogPath);
  if (logPath.size() < sizeof c.resumeLogPath) std::memcpy(c.resumeLogPath, logPath.data(), logPath.size());
  FindBuffer found;
  if (findEntry(logPath, found)) {
    c.resumeLogTime = found.time;
    c.resumeLogDate = found.date;
  } else {
    c.resumeLogTime = 0;
    c.resumeLogDate = 0;
  }
  for (;;) {
    clearCriticalError();
    if (saveSettings()) return;
    if (criticalError().kind == 0) return;
    if (criticalErrorPrompt(11, 20, settings().textAttr) != CriticalAnswer::Retry) return;
  }
}

void applyScreenAttributes() {
  Settings& s = settings();
  if (s.session.isOn(option::monochrome)) {
    s.textAttr = s.accentAttr = s.titleAttr = 0xE1;
  } else {
    s.textAttr = 0x01;
    s.accentAttr = 0x41;
    s.titleAttr = 0x21;
  }
}

WidgetStyle widgetStyle() {
  const Settings& s = settings();
  return WidgetStyle{s.textAttr, s.accentAttr, s.titleAttr, optionOn(option::monochrome),
                     optionOn(option::beepOff) ? MessageBeeps::Silent : MessageBeeps::Sound};
}

void beepUnlessOff() { messageBeep(widgetStyle()); }

}  // namespace kiro
