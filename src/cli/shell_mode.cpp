/*
 * Finds which log command the command line names and hands the whole argv to that command's own
 * parser and runner. isShellMode and runShellMode each scan the arguments afresh through modeOf,
 * so no state passes between them and either can be called alone. When a parser yields no options,
 * the usage lines go to errFd and the exit code is chosen here.
 */
#include "cli/shell_mode.h"

#include <string_view>

#include "cli/cat_command.h"
#include "cli/export_command.h"
#include "cli/grep_command.h"
#include "msgops/list_command.h"
#include "msgops/shell_words.h"
#include "platform/dos/file_io.h"

namespace kiro {

namespace {

enum class ShellMode : unsigned char { None, List, Grep, Cat, Export };

constexpr std::string_view usageLines =
    "usage: kiro --list [--tag] [-t1|-t2|-t3] [--utf8] LOG\n"
    "       kiro --grep [--tag] [-t1|-t2|-t3] [--utf8] KEY LOG\n"
    "       kiro --cat [--utf8] N LOG\n"
    "       kiro --export mbox|jsonl [--zone ZONE] [--force] LOG [OUT]\n";

// The mode word itself, or for the modes that take a value "--mode=VALUE".
bool isModeWord(std::string_view a, std::string_view name, bool takesValue) {
  if (equalsIgnoringCase(a, name)) return true;
  // The size test keeps the index in range. "--cat=5" has '=' at index 5 after a matching "--cat";
  // "--category" has 'e' there and is refused.
  return takesValue && a.size() > name.size() && a[name.size()] == '=' &&
         equalsIgnoringCase(a.substr(0, name.size()), name);
}

ShellMode modeOf(int argc, char** argv) {
  // Index 0, the program's name, is skipped, and the first mode word wins: "--cat 3 --list" gives
  // Cat.
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") break;
    if (isModeWord(a, "--list", false)) return ShellMode::List;
    if (isModeWord(a, "--grep", false)) return ShellMode::Grep;
    if (isModeWord(a, "--cat", true)) return ShellMode::Cat;
    if (isModeWord(a, "--export", true)) return ShellMode::Export;
  }
  return ShellMode::None;
}

// Hands `code` back so that a caller can return it in one expression; a failed write does not
// change it.
int usage(int errFd, int code) {
  (void)writeAll(errFd, usageLines);
  return code;
}

}  // namespace

bool isShellMode(int argc, char** argv) { return modeOf(argc, argv) != ShellMode::None; }

int runShellMode(int argc, char** argv, int outFd, int errFd) {
  switch (modeOf(argc, argv)) {
    case ShellMode::List: {
      auto opts = parseListArgs(argc, argv);
      return opts ? runList(*opts, outFd, errFd) : usage(errFd, 1);
    }
    case ShellMode::Grep: {
      auto opts = parseGrepArgs(argc, argv);
      return opts ? runGrep(*opts, outFd, errFd) : usage(errFd, 2);
    }
    case ShellMode::Cat: {
      auto opts = parseCatArgs(argc, argv);
      return opts ? runCat(*opts, outFd, errFd) : usage(errFd, 1);
    }
    case ShellMode::Export: {
      auto opts = parseExportArgs(argc, argv);
      return opts ? runExport(*opts, outFd, errFd) : usage(errFd, 1);
    }
    // Reached when the caller did not ask isShellMode first; it falls through to the usage lines.
    case ShellMode::None: break;
  }
  return usage(errFd, 1);
}

}  // namespace kiro
