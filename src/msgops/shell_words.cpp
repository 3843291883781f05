/*
 * Walks argv with a single index and classes each word as it is reached. The caller loops on
 * next() and tests the current word with is() or takeValue(), which may move the index on.
 */
#include "msgops/shell_words.h"

namespace kiro {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ShellWords::next() {
  // The index is raised before use, so argv[0] is passed over.
  while (++at_ < argc_) {
    word_ = argv_[at_];
    // Just the first "--" is swallowed; a later one is a positional word.
    if (!ended_ && word_ == "--") {
      ended_ = true;
      continue;
    }
    option_ = !ended_ && word_.size() > 1 && word_[0] == '-';
    return true;
  }
  return false;
}

bool ShellWords::is(std::string_view name) const { return option_ && equalsIgnoringCase(word_, name); }

bool ShellWords::takeValue(std::string_view name, std::string_view& value) {
  if (!option_) return false;
  if (word_.size() > name.size() && word_[name.size()] == '=' && equalsIgnoringCase(word_.substr(0, name.size()), name)) {
    value = word_.substr(name.size() + 1);
    return true;
  }
  if (!is(name) || at_ + 1 >= argc_) return false;
  // The following word is taken as it stands, even if it begins with '-'.
  value = argv_[++at_];
  return true;
}

}  // namespace kiro
