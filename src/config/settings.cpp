/*
 * Keeps the program's settings in one shared object and carries its record to and from KIRO.CFG.
 * Loading opens or creates the file, decodes its bytes over the record in memory and then merges
 * the stored options into the session's flags; the screen attributes and widget style are worked
 * out from those flags, so they belong after a load. Saving encodes the whole record again, checks
 * what now stands at the path and swaps the open handle for that of the newly written file.
 * Encoding and decoding walk the same field lists, which keeps the two directions on one layout.
 */
#include "config/settings.h"

#include <cerrno>
#include <cstring>

#include "base/sjis_text.h"
#include "config/critical_prompt.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/directory_listing.h"
#include "platform/dos/file_io.h"
#include "platform/dos/kept_files.h"
#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

constexpr const char* configFileName = "KIRO.CFG";

// The notices of a save that did not happen (Shift JIS).
constexpr std::string_view readOnlyNotice =  // "KIRO.CFG は書込禁止のため保存しません"
    "KIRO.CFG \x82\xCD\x8F\x91\x8D\x9E\x8B\xD6\x8E~\x82\xCC\x82\xBD\x82\xDF\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
constexpr std::string_view notOneRecordNotice =  // "KIRO.CFG の長さが違うため保存しません"
    "KIRO.CFG \x82\xCC\x92\xB7\x82\xB3\x82\xAA\x88\xE1\x82\xA4\x82\xBD\x82\xDF\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
constexpr std::string_view notSavedNotice =  // "KIRO.CFG を保存できませんでした"
    "KIRO.CFG \x82\xF0\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void putU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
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

// Hands fn each array member with its place in the record. The arrays differ in type, so fn has to
// be generic. The 16-bit and 32-bit numbers and the single bytes are not visited here;
// encodeConfig and decodeConfig treat them separately.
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

// Maps a record offset to its member. Both callers dereference the result unchecked, so each
// offset in singleBytes needs a case here.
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

// An offset with a case above but not listed here would be written as 0 and not read back, because
// the loops of encodeConfig and decodeConfig run over this list.
constexpr std::size_t singleBytes[] = {
    cfg::textAttr,     cfg::accentAttr,     cfg::titleAttr,     cfg::printerType,    cfg::paperSize,
    cfg::paperOrientation, cfg::charSize,   cfg::twoColumn,     cfg::linesPerPage,   cfg::leftMarginMm,
    cfg::optBeepOff,   cfg::optSortFileNames, cfg::optMonochrome, cfg::optNoQuitQuery, cfg::optResume,
    cfg::optPirketCursor, cfg::optTitleColumn};

// Flags are only added, so a stored 0 does not switch off what the command line switched on. The
// title column works the other way round: the stored value counts only while the session's is
// still unset.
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

std::string_view recordBytes(const ConfigBytes& b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

// Records the text for settingsProblem() and wraps the error, so that a caller can do both in its
// return statement.
Fail withProblem(Settings& s, const std::string& reason, Error e) {
  s.problem = s.configPath + ": " + reason;
  return Fail{e};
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

// Starts from zeros, so bytes that belong to no field come out as 0. The record is copied because
// forEachField takes it by non-const reference.
ConfigBytes encodeConfig(const ConfigRecord& rec) {
  ConfigBytes out{};
  ConfigRecord r = rec;
  forEachField(r, [&](Field f, auto& field) {
    if (f.text) copyTextField(out.data() + f.offset, &field[0], f.width);
    else std::memcpy(out.data() + f.offset, &field[0], f.width);
  });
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
  // Bytes past one record are ignored on reading; saveSettings refuses to overwrite a file of such
  // a length.
  if (length > cfg::recordSize) length = cfg::recordSize;
  if (length > 0) std::memcpy(full.data(), bytes, length);
  forEachField(r, [&](Field f, auto& field) {
    if (f.text) copyTextField(&field[0], full.data() + f.offset, f.width);
    else std::memcpy(&field[0], full.data() + f.offset, f.width);
  });
  r.resumeLogTime = getU16(full.data() + cfg::resumeLogTime);
  r.resumeLogDate = getU16(full.data() + cfg::resumeLogDate);
  r.currentTitle = getU32(full.data() + cfg::currentTitle);
  for (std::size_t off : singleBytes) *byteFields(r, off) = full[off];
}

// Copies at most width - 1 bytes and fills the rest with NULs: for a width of 9, a text of 9 or
// more bytes keeps 8. Clearing the tail keeps leftovers behind the old NUL out of the file, and
// memmove lets source and target overlap.
void copyTextField(void* dst, const void* src, std::size_t width) {
  const auto* from = static_cast<const std::uint8_t*>(src);
  auto* to = static_cast<std::uint8_t*>(dst);
  std::size_t n = 0;
  while (n + 1 < width && from[n] != 0) ++n;
  std::memmove(to, from, n);
  std::memset(to + n, 0, width - n);
}

// Ends each field with a NUL before anything scans it.
void tidyConfigAfterEdit(ConfigRecord& r) {
  r.pcvanId[cfg::pcvanIdWidth - 1] = 0;
  toUpperAscii(r.pcvanId);
  for (char* dir : {r.readDir, r.writeDir, r.ishDir, r.responseDir}) {
    dir[cfg::dirWidth - 1] = 0;
    std::size_t n = std::strlen(dir);
    // The slash needs room for itself and the NUL: a text of dirWidth - 2 bytes still gets one, a
    // text of dirWidth - 1 stays without. Looking at the last byte alone is enough, as the second
    // byte of a Shift JIS pair is never '/'.
    if (n > 0 && dir[n - 1] != '/' && n + 1 < cfg::dirWidth) {
      dir[n] = '/';
      dir[n + 1] = 0;
    }
  }
}

Settings& settings() {
  static Settings s;
  return s;
}

void resetSettings() {
  // Closing comes first, because the assignment overwrites configFd and the open handle would be
  // lost.
  closeSettings();
  settings() = Settings{};
}

Status loadSettings() {
  Settings& s = settings();
  s.readOnly = false;
  auto kept = openProgramFile(configFileName, s.configPath, s.problem);
  if (!kept) return Fail{kept.error()};
  // An empty file that is read-only takes the other branch instead: zero bytes are read and the
  // record keeps its values.
  if (kept->missing || (kept->size == 0 && !kept->readOnly)) {
    // Nothing to read (an empty file is what an interrupted creation of an
    // older build left): the defaults, made in one step.
    closeFile(kept->fd);
    ConfigBytes bytes = encodeConfig(s.config);
    auto made = kept->missing ? createFileWhole(s.configPath, recordBytes(bytes))
                              : replaceFileWhole(s.configPath, recordBytes(bytes));
    if (!made) return withProblem(s, keptCreateReason(made.error()), made.error());
    s.configFd = *made;
  } else {
    s.configFd = kept->fd;
    s.readOnly = kept->readOnly;
    ConfigBytes bytes{};
    Status st = seekFile(s.configFd, 0);
    Result<std::size_t> n = std::size_t{0};
    if (st) n = readFile(s.configFd, bytes.data(), bytes.size());
    if (!st || !n) {
      // When the seek failed, n still holds its initial 0 and has no error to give, so the error
      // comes from whichever step failed.
      Error e = st ? n.error() : st.error();
      closeFile(s.configFd);
      return withProblem(s, keptFailReason("read", e), e);
    }
    decodeConfig(bytes.data(), *n, s.config);
  }
  // Has to follow the decoding, as it reads the option bytes just loaded.
  mergeOptions(s);
  return ok();
}

const std::string& settingsProblem() { return settings().problem; }

Result<KeptFile> openProgramFile(const char* name, std::string& path, std::string& problem) {
  path = programDir() + name;
  problem.clear();
  // Without a program directory the name would be looked up in the current
  // directory, which is never searched.
  if (programDir().empty()) {
    problem = std::string(name) + ": no directory for it (set KIRO_HOME, XDG_CONFIG_HOME or HOME)";
    return failWith(ErrorCode::NotFound, ENOENT);
  }
  // Clears an earlier critical error, so that one found after this call comes from this open.
  clearCriticalError();
  std::string why;
  auto kept = openKeptFile(path, why);
  if (!kept) problem = path + ": " + why;
  return kept;
}

Status saveSettings() {
  Settings& s = settings();
  // The handle is not used for writing; its being open is the condition for saving at all.
  if (s.configFd < 0) return failWith(ErrorCode::NotFound, EBADF);
  ConfigBytes bytes = encodeConfig(s.config);
  // The file as it stands now decides: another program may have changed it.
  KeptFileState now = keptFileState(s.configPath);
  Result<int> written = -1;
  switch (now.shape) {
    case KeptShape::Missing:
      written = createFileWhole(s.configPath, recordBytes(bytes));
      break;
    case KeptShape::Regular:
      // Any length but 0 or one whole record is refused, so a file that loaded although it was
      // short or long is not overwritten. This test precedes the one for write permission, so a
      // read-only file of the wrong length reports BadInput.
      if (now.size != 0 && now.size != cfg::recordSize) return failWith(ErrorCode::BadInput);
      if (!now.writable) return failWith(ErrorCode::AccessDenied, EACCES);
      written = replaceFileWhole(s.configPath, recordBytes(bytes));
      break;
    case KeptShape::DanglingLink: return failWith(ErrorCode::NotFound, ENOENT);
    case KeptShape::NotRegular: return failWith(ErrorCode::AccessDenied, EISDIR);
    case KeptShape::Unknown: return failWith(errorCodeFromErrno(now.err, false), now.err);
  }
  if (!written) return Fail{written.error()};
  // Reached only after a successful write; a failed one returns earlier and leaves the old handle
  // in place.
  closeFile(s.configFd);
  s.configFd = *written;
  s.readOnly = false;
  return ok();
}

// Repeats the save while the user answers Retry. The critical error is cleared on each round,
// since a leftover one would bring up the prompt for an ordinary refusal such as a wrong length.
Status saveSettingsAsking() {
  for (;;) {
    clearCriticalError();
    Status st = saveSettings();
    if (st || criticalError().kind == 0) return st;
    if (criticalErrorPrompt(11, 20, settings().textAttr) != CriticalAnswer::Retry) return st;
  }
}

std::string_view settingsSaveNotice(const Error& e) {
  switch (e.code) {
    case ErrorCode::AccessDenied: return readOnlyNotice;
    case ErrorCode::BadInput: return notOneRecordNotice;
    default: return notSavedNotice;
  }
}

void closeSettings() { closeFile(settings().configFd); }

Status finishLogSession(const std::string& logPath) {
  Settings& s = settings();
  ConfigRecord& c = s.config;
  // A path the field cannot hold is not stored cut: a cut path could name
  // another file.
  std::memset(c.resumeLogPath, 0, sizeof c.resumeLogPath);
  // The strict comparison leaves room for the NUL: a path exactly as long as the field is dropped,
  // and the field stays empty.
  if (logPath.size() < sizeof c.resumeLogPath) std::memcpy(c.resumeLogPath, logPath.data(), logPath.size());
  FindBuffer found;
  // Stores the log's time and date as they are on disk now, or zeros when the log is not found.
  if (findEntry(logPath, found)) {
    c.resumeLogTime = found.time;
    c.resumeLogDate = found.date;
  } else {
    c.resumeLogTime = 0;
    c.resumeLogDate = 0;
  }
  Status st = saveSettingsAsking();
  if (st) return st;
  // A file the program is not to write is the user's choice or another
  // program's file: said once a run, not at the end of every log.
  ErrorCode code = st.error().code;
  if (code == ErrorCode::AccessDenied || code == ErrorCode::BadInput) {
    // The first refusal goes back to the caller as an error; later ones return ok() although
    // nothing was written.
    if (s.skipShown) return ok();
    s.skipShown = true;
  }
  return st;
}

// Decides by the session's flag, not by the record's option byte, so changing the record alone
// does not change the colours. The attribute bytes in the record are not consulted either.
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

// Built anew on each call, so a style kept by a caller does not follow later changes of attributes
// or options.
WidgetStyle widgetStyle() {
  const Settings& s = settings();
  return WidgetStyle{s.textAttr, s.accentAttr, s.titleAttr, optionOn(option::monochrome),
                     optionOn(option::beepOff) ? MessageBeeps::Silent : MessageBeeps::Sound};
}

void beepUnlessOff() { messageBeep(widgetStyle()); }

}  // namespace kiro
