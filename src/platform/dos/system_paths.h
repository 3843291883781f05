#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

// The paths set at start-up and read everywhere (one thread; plain globals
// behind accessors). Directory strings end with '/'.
namespace kiro {

// Where KIRO.CFG and KIRO.ID live: $KIRO_HOME, else $XDG_CONFIG_HOME/kiro,
// else ~/.config/kiro; with a trailing '/'.
std::string& programDir();
// TMP, else TEMP, else TMPDIR, else programDir; stored as found.
std::string& tempDir();
// The current directory at start, with a trailing '/'; shutdown returns to it.
std::string& startDir();
// The value of KIRO, or "": the file selector's start directory when the
// settings name none.
std::string& envLogDir();
// The command interpreter: COMSPEC, else SHELL, else /bin/sh.
std::string& comspecPath();
// The private work directory (mkdtemp under tempDir), with a trailing '/';
// "" before makeWorkDir. Work files (KIRO.TMP and KIRO2.TMP of the user
// commands, KIROSORT.TMP, KIRO.ISH) are made here under their own names.
std::string& workDir();

// The value of an environment variable, "" when unset (names compared
// exactly, as getenv).
std::string getEnv(const char* name);
// The user's home directory ($HOME, else the password entry), with no
// trailing '/'; "" if unknown.
std::string homeDir();

// The program directory by the rule above (not made).
std::string findProgramDir();
// The temporary directory by the rule above.
std::string findTempDir(const std::string& programDirectory);
// The command interpreter by the rule above, or "" when none of the three
// is an executable regular file.
std::string findCommandInterpreter();

// Makes programDir (and missing parents) with mode 0700. Fails when it
// cannot be made or is not a directory.
Status makeProgramDir();
// Makes the private work directory under tempDir (mkdtemp, mode 0700) and
// sets workDir. Falls back to programDir when tempDir is unusable.
Status makeWorkDir();
// Removes the work directory and the files in it; workDir becomes "".
void removeWorkDir();
// The same from a signal handler: async-signal-safe, it removes the work
// files the program makes there by name, then the directory.
void removeWorkDirOnSignal();
// workDir + name.
std::string workFilePath(std::string_view name);

}  // namespace kiro
