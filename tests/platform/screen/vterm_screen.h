#pragma once

#include <vterm.h>

#include <cstddef>
#include <string>

#include "platform/screen/pc98_glyphs.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/terminal_renderer.h"

// A terminal emulator (libvterm) fed with what the program writes. libvterm
// draws East Asian ambiguous characters one cell wide; with
// AmbiguousWidth::Wide it stands for a terminal that draws them two wide:
// every glyph whose width terminals disagree on is fed as a stand-in from
// a range libvterm draws wide (the Hangul syllables, which no test writes),
// and read back as itself.
namespace kiro::test {

class VtScreen {
 public:
  VtScreen(int rows, int columns, AmbiguousWidth ambiguous = AmbiguousWidth::Narrow)
      : rows_(rows), columns_(columns), ambiguous_(ambiguous), vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      auto* self = static_cast<VtScreen*>(user);
      if (prop == VTERM_PROP_TITLE || prop == VTERM_PROP_ICONNAME) ++self->titles;
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = val->boolean;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = val->number;
      return 1;
    };
    callbacks_.bell = [](void* user) {
      ++static_cast<VtScreen*>(user)->bells;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_output_set_callback(
        vt_, [](const char* s, std::size_t len, void* user) { static_cast<VtScreen*>(user)->answers.append(s, len); },
        this);
    vterm_screen_reset(screen_, 1);
  }
  ~VtScreen() { vterm_free(vt_); }
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(const std::string& bytes) {
    if (ambiguous_ == AmbiguousWidth::Narrow) {
      vterm_input_write(vt_, bytes.data(), bytes.size());
      return;
    }
    std::string wide;
    for (std::size_t i = 0; i < bytes.size();) {
      auto b = static_cast<unsigned char>(bytes[i]);
      std::size_t len = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      if (i + len > bytes.size()) len = 1;
      char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (std::size_t k = 1; k < len; ++k) c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      if (c >= standInFrom && c < standInFrom + standInCount && glyphWidth(c) == GlyphWidth::Uncertain) {
        appendUtf8(wide, standIn + (c - standInFrom));
      } else {
        wide.append(bytes, i, len);
      }
      i += len;
    }
    vterm_input_write(vt_, wide.data(), wide.size());
  }

  // The cell as the emulator holds it (colours as sent: indexed or RGB).
  VTermScreenCell rawCell(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    return cell;
  }
  VTermScreenCell cell(int r, int c) const {
    VTermScreenCell cell = rawCell(r, c);
    vterm_screen_convert_color_to_rgb(screen_, &cell.fg);
    vterm_screen_convert_color_to_rgb(screen_, &cell.bg);
    return cell;
  }
  char32_t glyph(int r, int c) const {
    char32_t g = cell(r, c).chars[0];
    if (g >= standIn && g < standIn + standInCount) g = g - standIn + standInFrom;
    return g == 0 ? U' ' : g;
  }
  // Columns from..to-1 of a row as UTF-8, each glyph once.
  std::string text(int r, int from, int to) const {
    std::string out;
    for (int c = from; c < to; ++c) {
      if (c > from && cell(r, c - 1).width == 2) continue;
      appendUtf8(out, glyph(r, c));
    }
    return out;
  }
  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }

  int rows_, columns_;
  int titles = 0;
  int bells = 0;
  bool cursorVisible = true;
  int cursorShape = 0;
  // What the emulator sent back (answers to queries).
  std::string answers;

 private:
  // U+00A0..U+2C43 (Latin-1 to the box pieces, arrows and symbols) stand
  // in as U+AC00..U+D7A3.
  static constexpr char32_t standIn = 0xAC00;
  static constexpr char32_t standInFrom = 0xA0;
  static constexpr char32_t standInCount = 0xD7A4 - 0xAC00;

  AmbiguousWidth ambiguous_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

}  // namespace kiro::test
