#pragma once

// The log rewrite's drop rules read plainly: the whole log as one string,
// cut into lines as the reader hands them out, each header line paired with
// the record that starts at its offset, and the rules of each kind applied
// line by line, with the classifier as the only shared code (no reader
// window, no message walker). The rewrite reference test and the fuzzers
// hold the real copy against it. Header-only, so that support stays on
// kiro_base: its users link the index anyway.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "logindex/line_classifier.h"
#include "logindex/line_patterns.h"
#include "logindex/title_record.h"

namespace kiro::test {

// The plain reading. Lines end after their LF, before a 0x1A, or at the
// end of the file, and may be of any length. A run of 0x1A bytes at the
// start of a line is a line of its own that belongs to no message (every
// drop ends at it), unless it reaches the end of the file: the file from
// there on is copied as it is. run() leaves the kept lines in `kept` and
// appends that tail to its argument: the rewritten log is kept + tail.
class PlainRewrite {
 public:
  struct Record {
    LineKind kind;
    bool drop;
  };
  // The records by the offset of their header lines.
  using Records = std::map<std::size_t, Record>;

  PlainRewrite(const std::string& log, const Records& records) : log_(log), records_(records) {}

  // Reads the log once; see above.
  void run(std::string& out) {
    std::size_t tail = log_.size();
    for (std::size_t p = 0; p < log_.size();) {
      std::size_t e = p;
      if (log_[p] == '\x1A') {
        while (e < log_.size() && log_[e] == '\x1A') ++e;
        if (e == log_.size()) {
          tail = p;
          break;
        }
        lines_.push_back({p, e - p, true});
        p = e;
        continue;
      }
      while (e < log_.size() && log_[e] != '\x1A' && log_[e] != '\n') ++e;
      if (e < log_.size() && log_[e] == '\n') ++e;
      lines_.push_back({p, e - p, false});
      p = e;
    }
    classes_.assign(lines_.size(), -1);
    i_ = 0;
    while (i_ < lines_.size()) {
      const Record* r = record();
      if (r == nullptr || !r->drop) {
        keep();
        continue;
      }
      // The lines of a dropped message are classified from its header on,
      // with the library-list state the scan had there.
      state_ = ClassifierState::afterHeader(r->kind);
      kind_ = r->kind;
      if (r->kind == LineKind::Notice)
        dropNotice();
      else if (r->kind == LineKind::OslList)
        dropOsl();
      else
        dropOther();
    }
    out += log_.substr(tail);
  }

  std::string kept;

 private:
  struct Line {
    std::size_t at;
    std::size_t length;
    bool mark;  // a run of 0x1A bytes
  };

  const char* data(std::size_t j) const { return log_.data() + lines_[j].at; }
  std::uint32_t length(std::size_t j) const { return static_cast<std::uint32_t>(lines_[j].length); }
  const char* data() const { return data(i_); }
  std::uint32_t length() const { return length(i_); }
  bool more() const { return i_ < lines_.size(); }
  const Record* record(std::size_t j) const {
    auto it = records_.find(lines_[j].at);
    return it == records_.end() ? nullptr : &it->second;
  }
  const Record* record() const { return record(i_); }
  // A drop ends at a record's header line and at a run of 0x1A.
  bool boundary(std::size_t j) const { return lines_[j].mark || record(j) != nullptr; }
  bool boundary() const { return boundary(i_); }
  // The length with CR LF for a line end: LF alone counts as CR LF.
  std::size_t crlfLength() const {
    const char* d = data();
    std::size_t n = length();
    return n > 0 && d[n - 1] == '\n' && (n < 2 || d[n - 2] != '\r') ? n + 1 : n;
  }
  bool isShort() const { return crlfLength() < 3; }
  // Each line is classified once, in log order (the state moves).
  bool isHeader(std::size_t j) {
    if (classes_[j] < 0) classes_[j] = classifyLine(data(j), length(j), state_).isHeader ? 1 : 0;
    return classes_[j] == 1;
  }
  bool isHeader() { return isHeader(i_); }
  bool isPrompt(std::size_t j) const { return isCommandPrompt(data(j), length(j)); }
  bool isPrompt() const { return isPrompt(i_); }
  bool begins(std::string_view p) const { return length() >= p.size() && std::memcmp(data(), p.data(), p.size()) == 0; }
  bool isListLine() const { return length() > 4 && data()[4] == '.'; }
  // A drop ends at the header line of a record, at a run of 0x1A, or at
  // any header.
  bool stopsHere() { return boundary() || isHeader(); }
  void keep() {
    kept.append(data(), length());
    ++i_;
  }
  void drop() { ++i_; }

  void dropNotice() {
    keep();  // the profile prompt
    bool text = false;
    while (more()) {
      if (boundary()) return;
      if (!text && isShort()) {
        keep();
        continue;
      }
      text = true;
      if (isHeader()) return;
      if (begins(patterns::showNotices) || isPrompt()) return keep();
      drop();
    }
  }

  // The header, the lead up to the column heading and the blank lines
  // after it, then the list lines up to the service prompt, which stays.
  // After a prompt: a list line goes on with the next page; else the
  // user's command and the blank lines after it stay, and a list line
  // after them goes on with the next page too.
  void dropOsl() {
    drop();  // "ＯＳＬ"
    for (;;) {
      if (!more() || stopsHere()) return;
      bool heading = begins(patterns::oslHeading);
      drop();
      if (heading) break;
    }
    while (more() && !boundary() && isShort()) drop();
    for (;;) {
      for (;;) {
        if (!more() || stopsHere()) return;
        if (isPrompt()) break;
        drop();
      }
      keep();  // the prompt under the page
      if (!more() || stopsHere() || isPrompt()) return;
      if (isListLine()) continue;
      keep();  // the user's command
      while (more() && !boundary() && isShort()) keep();
      if (!more() || stopsHere() || !isListLine()) return;
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isDigitOrBlank(char c) { return isDigit(c) || c == ' '; }

  // A page counter: the whole shape ('/' at byte 3, digits at bytes 2 and
  // 6, digits or blanks at bytes 1 and 5), standing where the service puts
  // it: the next line ends nothing, the one after it is a service prompt.
  bool counterAt(std::size_t j) {
    const char* d = data(j);
    if (length(j) < 7 || d[3] != '/' || !isDigit(d[2]) || !isDigit(d[6]) || !isDigitOrBlank(d[1]) ||
        !isDigitOrBlank(d[5]))
      return false;
    if (j + 2 >= lines_.size() || boundary(j + 1) || isHeader(j + 1) || isPrompt(j + 1)) return false;
    return !boundary(j + 2) && !isHeader(j + 2) && isPrompt(j + 2);
  }

  // The header and every line up to a service prompt, which stays, or the
  // next header. A counter that is not the last page's takes the line
  // under it, the prompt and the answer with it (a header or a prompt
  // where the answer should stand ends the message instead); the lines the
  // index's fields come from are never counters.
  void dropOther() {
    int titles = kind_ == LineKind::BoardMessage ? 2 : kind_ == LineKind::LibraryFile ? 3 : kind_ == LineKind::Mail ? 5 : 0;
    drop();
    while (more()) {
      if (boundary() || isHeader()) return;
      if (isPrompt()) return keep();
      if (titles > 0) {
        --titles;
        drop();
        continue;
      }
      if (counterAt(i_)) {
        const char* d = data();
        bool last = d[1] == d[5] && d[2] == d[6];
        drop();
        drop();
        if (last) return keep();
        drop();  // the page prompt
        if (!more() || boundary() || isHeader()) return;
        if (isPrompt()) return keep();
        drop();  // the answer
        continue;
      }
      drop();
    }
  }

  const std::string& log_;
  const Records& records_;
  std::vector<Line> lines_;
  std::vector<signed char> classes_;  // per line: -1 not yet, 0 text, 1 header
  ClassifierState state_;
  LineKind kind_ = LineKind::BoardMessage;
  std::size_t i_ = 0;
};

}  // namespace kiro::test
