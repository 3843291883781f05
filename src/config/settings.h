#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/dos/kept_files.h"
#include "ui/widget_style.h"

// The settings record KIRO.CFG and the run-time options built from it and
// the command line.
namespace kiro {

// KIRO.CFG byte layout: one 1091-byte record, little-endian numbers,
// NUL-terminated Shift JIS strings whose width includes the NUL.
namespace cfg {
inline constexpr std::size_t recordSize = 1091;
inline constexpr std::size_t userHandle = 0, userHandleWidth = 21;
inline constexpr std::size_t pcvanId = 21, pcvanIdWidth = 9;
inline constexpr std::size_t readDir = 30, dirWidth = 31;
// The longest directory a form may let the user type: one byte shorter than
// the field holds, so that the final '/' and the NUL always fit.
inline constexpr std::size_t dirEditLength = dirWidth - 2;
inline constexpr std::size_t writeDir = 61;
inline constexpr std::size_t ishDir = 92;
inline constexpr std::size_t responseDir = 123;
inline constexpr std::size_t editorPath = 154;
inline constexpr std::size_t quoteMark = 185, quoteMarkWidth = 4;
inline constexpr std::size_t resumeLogPath = 189, resumeLogPathWidth = 65;
inline constexpr std::size_t resumeLogTime = 254;
inline constexpr std::size_t resumeLogDate = 256;
inline constexpr std::size_t currentTitle = 258;
inline constexpr std::size_t reserved = 262, reservedWidth = 6;
inline constexpr std::size_t textAttr = 268;
inline constexpr std::size_t accentAttr = 269;
inline constexpr std::size_t titleAttr = 270;
inline constexpr std::size_t printerType = 271;
inline constexpr std::size_t paperSize = 272;
inline constexpr std::size_t paperOrientation = 273;
inline constexpr std::size_t charSize = 274;
inline constexpr std::size_t twoColumn = 275;
inline constexpr std::size_t linesPerPage = 276;
inline constexpr std::size_t leftMarginMm = 277;
inline constexpr std::size_t userCommands = 278, userCommandWidth = 31, userCommandCount = 26;
inline constexpr std::size_t optBeepOff = 1084;
inline constexpr std::size_t optSortFileNames = 1085;
inline constexpr std::size_t optMonochrome = 1086;
inline constexpr std::size_t optNoQuitQuery = 1087;
inline constexpr std::size_t optResume = 1088;
inline constexpr std::size_t optPirketCursor = 1089;
inline constexpr std::size_t optTitleColumn = 1090;
static_assert(pcvanId == userHandle + userHandleWidth);
static_assert(readDir == pcvanId + pcvanIdWidth);
static_assert(writeDir == readDir + dirWidth && ishDir == writeDir + dirWidth);
static_assert(responseDir == ishDir + dirWidth && editorPath == responseDir + dirWidth);
static_assert(quoteMark == editorPath + dirWidth);
static_assert(resumeLogPath == quoteMark + quoteMarkWidth);
static_assert(resumeLogTime == resumeLogPath + resumeLogPathWidth);
static_assert(reserved == currentTitle + 4 && textAttr == reserved + reservedWidth);
static_assert(userCommands + userCommandWidth * userCommandCount == optBeepOff);
static_assert(optTitleColumn + 1 == recordSize);
}  // namespace cfg

// The record in memory. String fields are char arrays of their stored
// width; decodeConfig guarantees each one holds a NUL within its width and
// only zeros after it.
struct ConfigRecord {
  char userHandle[cfg::userHandleWidth]{};
  char pcvanId[cfg::pcvanIdWidth]{};
  char readDir[cfg::dirWidth]{};
  char writeDir[cfg::dirWidth]{};
  char ishDir[cfg::dirWidth]{};
  char responseDir[cfg::dirWidth]{};
  char editorPath[cfg::dirWidth]{};
  char quoteMark[cfg::quoteMarkWidth]{};
  char resumeLogPath[cfg::resumeLogPathWidth]{};
  std::uint16_t resumeLogTime = 0;
  std::uint16_t resumeLogDate = 0;
  std::uint32_t currentTitle = 0;
  std::uint8_t reserved[cfg::reservedWidth]{};
  std::uint8_t textAttr = 0;
  std::uint8_t accentAttr = 0;
  std::uint8_t titleAttr = 0;
  std::uint8_t printerType = 0;
  std::uint8_t paperSize = 0;
  std::uint8_t paperOrientation = 0;
  std::uint8_t charSize = 0;
  std::uint8_t twoColumn = 0;
  std::uint8_t linesPerPage = 0;
  std::uint8_t leftMarginMm = 0;
  char userCommands[cfg::userCommandCount][cfg::userCommandWidth]{};
  std::uint8_t optBeepOff = 0;
  std::uint8_t optSortFileNames = 0;
  std::uint8_t optMonochrome = 0;
  std::uint8_t optNoQuitQuery = 0;
  std::uint8_t optResume = 0;
  std::uint8_t optPirketCursor = 0;
  std::uint8_t optTitleColumn = 0;

  bool operator==(const ConfigRecord&) const = default;
};

using ConfigBytes = std::array<std::uint8_t, cfg::recordSize>;

// The record of a new KIRO.CFG: "＞" as quote mark, the reserved bytes
// 0E 0E 0E 0F 0F 08, attributes 01 41 21, 96 lines per page, 20 mm margin,
// everything else zero.
ConfigRecord defaultConfig();

// The 1091 stored bytes of a record (string fields as copyTextField).
ConfigBytes encodeConfig(const ConfigRecord& r);

// Overwrites `r` with the first `length` bytes of a stored record; fields
// beyond `length` keep their values (a short file keeps the defaults for its
// tail). Every string field is read as copyTextField does, whatever the
// file holds. Numbers and option bytes are taken as stored.
void decodeConfig(const std::uint8_t* bytes, std::size_t length, ConfigRecord& r);

// Copies a string field of `width` bytes (NUL included): at most
// width - 1 bytes up to the first NUL, then zeros to the end, so that a
// field is terminated and its free space counted right whatever a file
// holds, and nothing but zeros follows the text in a file. Used both ways
// for KIRO.CFG and KIRO.ID.
void copyTextField(void* dst, const void* src, std::size_t width);

// What the KIRO.CFG form does to its record on "Y" before saving: the
// member ID upper-cased (ASCII letters only: it is an ID), and each
// directory that is not empty given a final '/' when it lacks one. Host
// names are case-sensitive: the directories and the editor path keep their
// case. Nothing is written past a field: a directory that fills its field
// (only a file can hold one; the form stops typing at dirEditLength) is
// left as it is.
void tidyConfigAfterEdit(ConfigRecord& r);

// optionFlags bits.
namespace option {
inline constexpr std::uint8_t fileGiven = 0x01;
inline constexpr std::uint8_t monochrome = 0x02;
inline constexpr std::uint8_t resume = 0x04;
inline constexpr std::uint8_t beepOff = 0x08;
inline constexpr std::uint8_t noQuitQuery = 0x10;
inline constexpr std::uint8_t pirketCursor = 0x20;
inline constexpr std::uint8_t sortFileNames = 0x40;
}  // namespace option

inline constexpr std::uint8_t TitleColumnUnset = 0xFF;

// Run-time options: the command line, then KIRO.CFG (either turns an
// option on; neither turns one off).
struct SessionSettings {
  std::uint8_t optionFlags = 0;
  std::uint8_t titleColumn = TitleColumnUnset;  // 0 board, 1 ID, 2 date
  std::uint8_t selectorSortByName = 0;

  bool isOn(std::uint8_t bit) const { return (optionFlags & bit) != 0; }
};

// Everything the settings subsystem holds for the run.
struct Settings {
  ConfigRecord config = defaultConfig();
  SessionSettings session;
  // The three screen attributes every screen writes with (applyScreenAttributes).
  std::uint8_t textAttr = 0x01;
  std::uint8_t accentAttr = 0x41;
  std::uint8_t titleAttr = 0x21;
  std::string configPath;  // programDir + "KIRO.CFG"
  int configFd = -1;       // open from loadSettings to closeSettings
  bool readOnly = false;   // KIRO.CFG could only be opened for reading
  bool skipShown = false;  // the end of a log session told once that KIRO.CFG is not written
  std::string problem;     // why loadSettings failed: "path: reason"
};

// The one settings object.
Settings& settings();
// Shorthands for the options and fields read everywhere.
inline bool optionOn(std::uint8_t bit) { return settings().session.isOn(bit); }
inline std::uint32_t& currentTitle() { return settings().config.currentTitle; }
// The beep of messages, questions and refused commands: silent under
// beepOff. (The selector's, the editors', a wrong yes/no key's and the
// critical-error prompt's beeps always sound and call beep() itself.)
void beepUnlessOff();
// The screen widgets' style as the settings have it now: the three
// attributes, monochrome and the beepOff choice.
WidgetStyle widgetStyle();

// Puts the settings back to their state before start-up (defaults, options
// cleared, file closed). For tests and a second start in one process.
void resetSettings();

// Opens programDir + "KIRO.CFG" (following symbolic links) and reads the
// record; a short file keeps the defaults for its tail. A file the user may
// not write is read and used, and later saves skip it. A missing (or empty)
// file is made in one step (mode 0600) holding the defaults. Then merges the
// option bytes into optionFlags. Fails, with settingsProblem() naming the
// file and the reason, on a critical error at the open, a failed create or
// read, a directory, FIFO or device of that name, a symbolic link to
// nothing, or a file that cannot be read.
Status loadSettings();

// "path: reason" of the last failed loadSettings, for standard error.
const std::string& settingsProblem();

// Opens programDir + `name` (KIRO.CFG, KIRO.ID) as openKeptFile does and
// sets `path` to it. A failure (no program directory included) sets
// `problem` to "path: reason".
Result<KeptFile> openProgramFile(const char* name, std::string& path, std::string& problem);

// Writes the whole record to KIRO.CFG in one step: a new file beside it
// (the file a symbolic link leads to, the link kept) holding the 1091
// bytes, flushed, renamed over it, the directory flushed. The old file
// stays as it was on every failure. Refuses, without writing:
// AccessDenied when the user may not write KIRO.CFG (read-only), BadInput
// when the file is not exactly one record long (another program's file,
// whose bytes past the record would be lost). A file that went away is made
// anew. Callers show settingsSaveNotice on a failure.
Status saveSettings();

// saveSettings, with the critical-error prompt's retry question after a
// critical error (Y retries). What the forms call after "Y".
Status saveSettingsAsking();

// The notice for a failed save (Shift JIS, fits the title list's notice):
//   AccessDenied  "KIRO.CFG は書込禁止のため保存しません"
//   BadInput      "KIRO.CFG の長さが違うため保存しません"
//   any other     "KIRO.CFG を保存できませんでした"
std::string_view settingsSaveNotice(const Error& e);

// Closes KIRO.CFG (nothing when it is not open).
void closeSettings();

// Records the resume data for the log being left (its path, its current
// modification time as MS-DOS words) and saves with saveSettingsAsking.
// Fails when the user is to be shown settingsSaveNotice: a failed save,
// or the first save of the run that was skipped (read-only, not one
// record long); later skipped saves are silent. A path longer than the
// field is stored as empty, so a cut path never names another file.
Status finishLogSession(const std::string& logPath);

// textAttr, accentAttr, titleAttr: E1h each in monochrome, else 01h, 41h, 21h.
void applyScreenAttributes();

}  // namespace kiro
