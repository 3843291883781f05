#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"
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
// width; decodeConfig guarantees each one holds a NUL within its width.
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

// The 1091 stored bytes of a record.
ConfigBytes encodeConfig(const ConfigRecord& r);

// Overwrites `r` with the first `length` bytes of a stored record; fields
// beyond `length` keep their values (a short file keeps the defaults for its
// tail). Every string field is cut to its width: its last byte is forced to
// NUL whatever the file holds. Numbers and option bytes are taken as stored.
void decodeConfig(const std::uint8_t* bytes, std::size_t length, ConfigRecord& r);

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

// Opens programDir + "KIRO.CFG" for reading and writing and reads the
// record (a short file keeps the defaults for its tail); a missing file is
// created (mode 0600) holding the defaults. Then merges the option bytes
// into optionFlags. Fails on a critical error at the open, a failed create,
// read or write, or a path that is not a regular file.
Status loadSettings();

// Writes the whole record at offset 0 of the open KIRO.CFG (not truncated).
Status saveSettings();

// Closes KIRO.CFG (nothing when it is not open).
void closeSettings();

// Records the resume data for the log being left (its path, its current
// modification time as MS-DOS words) and saves; a failed save is shown with
// the critical-error prompt when a critical error was recorded, and
// otherwise ignored. A path longer than the field is stored as empty, so a
// cut path never names another file.
void finishLogSession(const std::string& logPath);

// textAttr, accentAttr, titleAttr: E1h each in monochrome, else 01h, 41h, 21h.
void applyScreenAttributes();

}  // namespace kiro
