/*
 * Builds the command line while running a state machine over the bytes written, so that a value
 * can be quoted for the exact spot where it lands. Each byte added to out_ also goes through
 * feed(), which keeps levels_ and the frames of each level in step with the text. User text drives
 * that state; a value is put into the innermost frame's form, then escaped outward through the
 * levels. Calls must come in the order of the text, since each builds on the state the earlier
 * ones left.
 */
#include "msgops/shell_line.h"

#include "platform/dos/child_process.h"

namespace kiro {
namespace {

// The bytes the shell un-escapes in the text of a `...` before it reads it.
bool backquoteSpecial(char c, bool insideDouble) {
  return c == '\\' || c == '`' || c == '$' || (insideDouble && c == '"');
}

std::string backquoteEscape(std::string_view text, bool insideDouble) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (backquoteSpecial(c, insideDouble)) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

bool endsWord(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case ';':
    case '&':
    case '|':
    case '<':
    case '>':
    case '(':
    case ')':
      return true;
    default:
      return false;
  }
}

}  // namespace

ShellLine::ShellLine() : levels_(1) {}

// A '$' is held back because its form depends on what follows: more user text writes it plainly, a
// value may need it escaped. In "$$" the second one flushes the first and is held in turn.
void ShellLine::appendText(std::string_view text) {
  for (char c : text) {
    flushDollar();
    if (c == '$') {
      heldDollar_ = true;
      continue;
    }
    feed(c);
    out_.push_back(c);
  }
}

void ShellLine::flushDollar() {
  if (!heldDollar_) return;
  heldDollar_ = false;
  feed('$');
  out_.push_back('$');
}

void ShellLine::prepareForValue() {
  settleBackslashes();
  if (!heldDollar_) return;
  heldDollar_ = false;
  const Frame& f = levels_.back().frames.back();
  // A '$' that the shell would join to the value's first byte is escaped.
  bool special = !f.comment && f.quote != Quote::Single;
  // Inside '...' and in a comment a backslash would be one more byte of the text, so the '$' goes
  // out bare there.
  emitAtLevel(levels_.size() - 1, special ? "\\$" : "$");
}

void ShellLine::appendValue(std::string_view value) {
  prepareForValue();
  emitAtLevel(levels_.size() - 1, innermostForm(value));
}

void ShellLine::appendDigits(std::string_view digits) {
  prepareForValue();
  const Frame& f = levels_.back().frames.back();
  const bool bare = f.arithmetic && f.quote == Quote::None && !f.comment;
  emitAtLevel(levels_.size() - 1, bare ? std::string(digits) : innermostForm(digits));
}

std::string ShellLine::line() const {
  std::string l = out_;
  // The held '$' goes into the copy only, so the builder's state is unchanged and text or a value
  // may still follow.
  if (heldDollar_) l.push_back('$');
  return l;
}

std::string ShellLine::innermostForm(std::string_view value) const {
  const Frame& f = levels_.back().frames.back();
  std::string out;
  if (f.comment) {
    for (char c : value) out.push_back(c == '\n' ? ' ' : c);
    return out;
  }
  switch (f.quote) {
    case Quote::None:
      return shellQuote(std::string(value));
    case Quote::Double:
      for (char c : value) {
        if (c == '$' || c == '`' || c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
      }
      return out;
    case Quote::Single:
      for (char c : value) {
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
      }
      return out;
  }
  return out;
}

// With a `...` just opened and one backslash typed in it, the loop adds one backslash and the last
// step two. The shell un-escapes these four to two and reads the two as one plain backslash.
void ShellLine::settleBackslashes() {
  // From the outermost reading in: a backslash waiting in the text of a
  // `...` is paired with a second one, so the reading inside it gets one
  // backslash, which may in turn be waiting there.
  for (std::size_t k = 1; k < levels_.size(); ++k) {
    if (levels_[k].backslash) emitAtLevel(k - 1, "\\");
  }
  const Frame& f = levels_.back().frames.back();
  if (f.escaped) emitAtLevel(levels_.size() - 1, "\\");
}

// Escapes once for each `...` from `level` outward, then feeds the result from the outside, so
// that the state undergoes the same un-escaping as the text. A '$' meant for level 1 is written
// \$, and for level 2 \\\$. At level 0 nothing is added.
void ShellLine::emitAtLevel(std::size_t level, std::string text) {
  for (std::size_t k = level; k >= 1; --k) text = backquoteEscape(text, levels_[k].insideDouble);
  for (char c : text) feed(c);
  out_ += text;
}

void ShellLine::feed(char c) { feedAt(0, c); }

// Passes a byte inward, one level per call, until it reaches the innermost level, where the top
// frame changes state.
void ShellLine::feedAt(std::size_t i, char c) {
  if (i + 1 < levels_.size()) {
    // Inside a `...` opened at this level: un-escape, then pass the byte on.
    Level& inner = levels_[i + 1];
    if (inner.backslash) {
      inner.backslash = false;
      // A backslash before an ordinary byte stays in the text, so \n goes inward as two bytes but
      // \$ as the '$' alone.
      if (!backquoteSpecial(c, inner.insideDouble)) feedAt(i + 1, '\\');
      feedAt(i + 1, c);
      return;
    }
    if (c == '\\') {
      inner.backslash = true;
      return;
    }
    if (c == '`') {
      // An unescaped backquote ends the text and drops the levels inside it, whatever quote or
      // comment was open there. The frame outside goes on in the middle of a word.
      levels_.resize(i + 1);
      Frame& f = levels_[i].frames.back();
      f.wordStart = false;
      f.dollar = false;
      return;
    }
    feedAt(i + 1, c);
    return;
  }

  Level& level = levels_[i];
  Frame& f = level.frames.back();
  // Both flags describe the byte just before this one, so they are read and cleared before any
  // branch can return.
  bool afterDollar = f.dollar;
  f.dollar = false;
  const bool justOpened = f.opened;
  f.opened = false;
  if (f.comment) {
    if (c == '\n') {
      f.comment = false;
      f.wordStart = true;
    }
    return;
  }
  if (f.escaped) {
    f.escaped = false;
    f.wordStart = false;
    return;
  }
  if (f.quote == Quote::Single) {
    if (c == '\'') f.quote = Quote::None;
    return;
  }
  if (f.quote == Quote::Double) {
    if (c == '\\') {
      f.escaped = true;
    } else if (c == '"') {
      f.quote = Quote::None;
    } else if (c == '`') {
      Level bq;
      bq.insideDouble = true;
      levels_.push_back(bq);
    } else if (c == '(' && afterDollar) {
      // The new frame starts unquoted even inside "..."; the frame below keeps its Double state
      // and resumes it at the closing ')'.
      level.frames.push_back(Frame{.opened = true});
    } else if (c == '$') {
      f.dollar = true;
    }
    return;
  }

  switch (c) {
    case '\\':
      f.escaped = true;
      break;
    case '\'':
      f.quote = Quote::Single;
      break;
    case '"':
      f.quote = Quote::Double;
      break;
    case '`':
      levels_.push_back(Level{});
      break;
    case '#':
      if (f.wordStart) {
        f.comment = true;
        return;
      }
      break;
    case '$':
      f.dollar = true;
      break;
    case '(':
      if (afterDollar) {
        level.frames.push_back(Frame{.opened = true});
        return;
      }
      // The second '(' of $(( is counted in parens. Of the closing )) the first therefore only
      // lowers the count, and the second ends the frame.
      if (justOpened) f.arithmetic = true;
      ++f.parens;
      break;
    case ')':
      if (f.parens > 0) {
        --f.parens;
      } else if (level.frames.size() > 1) {
        level.frames.pop_back();
        // The word goes on after the ')', so a '#' right behind $(x) opens no comment.
        level.frames.back().wordStart = false;
        return;
      }
      break;
    default:
      break;
  }
  f.wordStart = endsWord(c);
}

}  // namespace kiro
