#include "ui/output_file_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "base/sjis_text.h"
#include "platform/dos/directory_listing.h"
#include "platform/dos/file_io.h"
#include "platform/dos/file_status.h"
#include "platform/dos/path_names.h"
#include "platform/input/line_editor.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/text_screen.h"
#include "ui/help_window.h"
#include "ui/key_label_row.h"
#include "ui/ui_texts.h"

namespace kiro {

namespace {

constexpr std::uint8_t promptRow = 11;
constexpr std::uint8_t textColumn = 13;
constexpr std::uint8_t editRow = 13;
constexpr std::uint16_t editCells = 54;
constexpr int blankCells = 56;  // the edit row inside the frame, cleared before each edit

constexpr char endOfFileMark = 0x1A;

// Host bytes as the Shift JIS the screen and the editor hold: UTF-8
// converted, or empty when the name has no such form (or holds a control
// byte, which the screen could not show and the editor could not type).
std::string shownForm(std::string_view host) {
  auto sjisForm = utf8ToSjis(host);
  if (!sjisForm) return {};
  for (char c : *sjisForm)
    if (isControlByte(c)) return {};
  return std::move(*sjisForm);
}

// The shown form of a directory, with '?' where a byte has none: the
// dialog maps the text back to the host bytes while it still begins with it.
std::string shownDirectory(const std::string& host) {
  std::string s = shownForm(host);
  if (!s.empty() || host.empty()) return s;
  for (unsigned char c : host) s.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return s;
}

// Moves the file position to where the first byte written goes: over a
// trailing 0x1A, else the end of the file (the start of an empty one).
Status positionForAppend(int fd, std::uint64_t size) {
  if (size == 0) return seekFile(fd, 0);
  KIRO_TRY(seekFile(fd, size - 1));
  char last = 0;
  auto got = readFile(fd, &last, 1);
  if (!got) return Fail{got.error()};
  return seekFile(fd, *got == 1 && last == endOfFileMark ? size - 1 : size);
}

// Restores the line editor's exit keys when the dialog ends, however it ends.
class ExitKeysKept {
 public:
  ExitKeysKept() : saved_(exitEnabled()) {}
  ~ExitKeysKept() { exitEnabled() = saved_; }
  ExitKeysKept(const ExitKeysKept&) = delete;
  ExitKeysKept& operator=(const ExitKeysKept&) = delete;

 private:
  ExitKeyTable saved_;
};

class Dialog {
 public:
  Dialog(const WidgetStyle& style, const OutputFileRequest& request)
      : style_(style), request_(request), screen_(textScreen()), text_(outputPathCapacity + 1u, '\0') {
    dir_ = request.directory;
    if (dir_.empty()) {
      auto cwd = currentDir();
      dir_ = cwd ? *cwd : std::string("/");
    }
    addSlash(dir_);
  }

  Result<OutputFile> run() {
    ExitKeysKept kept;
    exitEnabled().setOnly({ExitKey::Up, ExitKey::Down, ExitKey::Help, ExitKey::Esc});
    clearKeyLabelRow();
    WindowSave w = screen_.openWindow(WindowRect{10, 10, 69, 14, style_.titleAttr});
    if (!w) return failWith(ErrorCode::Cancelled);
    screen_.putText(promptRow, textColumn, style_.accentAttr, request_.prompt);
    Result<OutputFile> chosen = failWith(ErrorCode::Cancelled);
    listDirectory();
    OutputFile file;
    // Each turn after the first lists a directory typed, or the one shown
    // again after a name that could not be used (which beeped).
    while (edit()) {
      if (take(hostPathOfText(), file)) {
        chosen = std::move(file);
        break;
      }
      listDirectory();
    }
    screen_.closeWindow(w);
    return chosen;
  }

 private:
  // The names of dir_ in byte order; the first is proposed.
  void listDirectory() {
    shownDir_ = shownDirectory(dir_);
    entries_.clear();
    proposed_ = 0;
    FindBuffer found;
    for (Status s = findFirstFile(dir_ + "*", found); s; s = findNextFile(found)) {
      if (found.name.empty() || found.name[0] == '.') continue;
      std::string shown = shownForm(found.name);
      if (shown.empty()) continue;
      if (found.attribute & AttrDirectory) shown += '/';
      entries_.emplace_back(found.name, std::move(shown));
    }
    std::sort(entries_.begin(), entries_.end());
  }

  // The edit line with the directory and the proposed name; the keys that
  // move the proposal or show the help come back here. False for ESC.
  bool edit() {
    for (;;) {
      std::string start = shownDir_;
      if (!entries_.empty()) start += entries_[proposed_].second;
      std::fill(text_.begin(), text_.end(), '\0');
      copyText(text_.data(), text_.size(), start);
      screen_.clearCells(editRow, textColumn, blankCells, style_.textAttr);
      EditField field{editRow, textColumn, style_.textAttr, editCells};
      field.capacity = outputPathCapacity;
      if (editLine(field, text_.data(), 0, CursorStart::AtEnd) == EditResult::Accepted) return true;
      const ExitKeyTable& pressed = exitPressed();
      if (pressed[ExitKey::Esc]) return false;
      if (pressed[ExitKey::Up]) {
        if (proposed_ == 0) messageBeep(style_);
        else --proposed_;
      } else if (pressed[ExitKey::Down]) {
        if (proposed_ + 1 >= entries_.size()) messageBeep(style_);
        else ++proposed_;
      } else if (pressed[ExitKey::Help]) {
        showHelpWindow(style_, HelpWindow{55, 3, 78, 14, 59, 57, ui_text::outputFileHelp});
      }
    }
  }

  // The typed text as a host path: while it still begins with the
  // directory shown, that part is the directory's own bytes; a relative
  // name is put behind the directory shown.
  std::string hostPathOfText() const {
    const std::string_view typed(text_.c_str());
    std::string host;
    if (!shownDir_.empty() && beginsWith(typed, shownDir_))
      host = dir_ + sjisToUtf8(typed.substr(shownDir_.size()));
    else
      host = sjisToUtf8(typed);
    if (host.empty() || host[0] != '/') host = dir_ + host;
    return host;
  }

  // What the name typed stands for: true with `out` set for a file opened
  // or created. False for a directory, which becomes the one to list, and
  // for a name that cannot be used, after a beep.
  bool take(const std::string& path, OutputFile& out) {
    auto link = statLink(path);
    if (!link && link.error().code == ErrorCode::NotFound && path.back() != '/') return create(path, out);
    if (auto st = statPath(path); st && st->type == FileType::Directory) {
      dir_ = foldPath(path);
      addSlash(dir_);
      return false;
    }
    if (link && path.back() != '/' && openExisting(path, *link, out)) return true;
    messageBeep(style_);
    return false;
  }

  bool create(const std::string& path, OutputFile& out) {
    auto fd = createFile(path, CreateMode::Exclusive, 0666);
    if (!fd) {
      messageBeep(style_);
      return false;
    }
    out.fd = UniqueFd(*fd);
    out.path = path;
    out.created = true;
    return true;
  }

  // An existing file to append to, unless it is refused.
  bool openExisting(const std::string& path, const FileStatus& link, OutputFile& out) {
    const bool isLink = link.type == FileType::SymbolicLink;
    // Someone else's link could lead anywhere the user may write.
    if (isLink && link.uid != static_cast<std::uint32_t>(::geteuid())) return false;
    // Not a link when it was looked at: the open refuses one put there since.
    auto fd = openFile(path, OpenMode::ReadWrite, OpenOptions{.noFollow = !isLink, .regularOnly = true});
    if (!fd) return false;
    UniqueFd file(*fd);
    auto st = statFile(file.get());
    if (!st) return false;
    for (const std::string& refused : request_.refused) {
      auto other = statPath(refused);
      if (other && other->sameFile(*st)) return false;
    }
    if (!positionForAppend(file.get(), st->size)) return false;
    out.fd = std::move(file);
    out.path = path;
    out.created = false;
    return true;
  }

  const WidgetStyle& style_;
  const OutputFileRequest& request_;
  TextScreen& screen_;
  std::string dir_;       // the directory listed, host bytes, ending in '/'
  std::string shownDir_;  // the same as the edit line shows it
  // Host name and shown form ('/' behind a directory), sorted by host bytes.
  std::vector<std::pair<std::string, std::string>> entries_;
  std::size_t proposed_ = 0;
  std::string text_;  // the edit buffer, outputPathCapacity bytes and a NUL
};

}  // namespace

Result<OutputFile> runOutputFileDialog(const WidgetStyle& style, const OutputFileRequest& request) {
  Dialog dialog(style, request);
  return dialog.run();
}

}  // namespace kiro
