#pragma once

#include <string_view>

// The words of a shell command's command line, one at a time: options
// (a word beginning with '-', in either case) until a "--", positional
// words (the key, the log, the output file) anywhere.
namespace kiro {

class ShellWords {
 public:
  ShellWords(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Moves to the next word, passing over the "--" that ends the options;
  // false after the last.
  bool next();
  std::string_view word() const { return word_; }
  // True for an option word: "-" alone is a positional word (standard
  // output, where a file may be named).
  bool isOption() const { return option_; }
  // True when the word is `name`, letters in either case.
  bool is(std::string_view name) const;
  // For "--name=VALUE": true, with the value. For "--name" followed by a
  // word: true, with that word, which is then passed over. False (no value
  // taken) when the word is not `name` or no word follows.
  bool takeValue(std::string_view name, std::string_view& value);

 private:
  int argc_;
  char** argv_;
  int at_ = 0;
  bool ended_ = false;
  bool option_ = false;
  std::string_view word_;
};

// `a` equals `b`, ASCII letters compared in either case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kiro
