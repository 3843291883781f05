/*
 * Turns the text screen and graphics plane into escape sequences, appending to the caller's buffer
 * just what differs from what the terminal already shows. render compares each row from viewRow
 * with shown_, and for a changed cell calls moveTo, setPen and putGlyph in that order; then it
 * paints the area outside the screen and finally places the cursor. The pen, cursor position and
 * shown cells are a model of the terminal, so each byte sent must be matched by an update to them.
 * Setting full_ discards that model, and the next render clears the terminal and rebuilds it.
 */
#include "platform/screen/terminal_renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen/pc98_glyphs.h"
#include "platform/screen/sjis_unicode.h"

namespace kiro {
namespace {

// A view no real cell has, so that every cell differs from it.
CellView unknownView() {
  CellView v;
  v.glyph = 0xFFFFFFFF;
  return v;
}

// A blank shows only its background (and, without colours, reverse): its
// text colour, blink and bold are invisible and need no bytes.
bool isBlank(const CellView& v) { return v.glyph == U' ' && v.fill == 0 && !(v.flags & ViewUnderline); }

bool sameLook(const CellView& a, const CellView& b, bool mono) {
  // Blanks that differ only in something invisible count as equal, which saves a redraw. Reverse
  // matters only in monochrome, since setPen sends it in no other mode.
  if (a.width == b.width && a.width != 0 && isBlank(a) && isBlank(b)) {
    return a.background == b.background && (!mono || (a.flags & ViewReverse) == (b.flags & ViewReverse));
  }
  return a == b;
}

void appendNumber(std::string& out, int n) {
  // Room for the longest int, eleven characters with its sign, and the terminating zero.
  char buf[12];
  int len = std::snprintf(buf, sizeof buf, "%d", n);
  out.append(buf, static_cast<std::size_t>(len));
}

// The xterm 256-colour cube and grey ramp; the 16 system colours are left
// out because every terminal sets them differently.
int nearest256(const Rgb& c) {
  static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
    }
    return best;
  };
  auto dist = [&](int r, int g, int b) {
    return (r - c.red) * (r - c.red) + (g - c.green) * (g - c.green) + (b - c.blue) * (b - c.blue);
  };
  int r = level(c.red), g = level(c.green), b = level(c.blue);
  int cube = 16 + 36 * r + 6 * g + b;
  int cubeDist = dist(levels[r], levels[g], levels[b]);
  int avg = (c.red + c.green + c.blue) / 3;
  int grey = std::clamp((avg - 3) / 10, 0, 23);
  int greyLevel = 8 + 10 * grey;
  // The grey must be strictly closer to win. For (100, 100, 100) the cube gives 95 per channel,
  // distance 75, and the ramp gives 98, distance 12, so the result is 232 + 9 = 241.
  return dist(greyLevel, greyLevel, greyLevel) < cubeDist ? 232 + grey : cube;
}

void appendColour(std::string& out, ColourMode mode, bool background, const Rgb& c) {
  // A separator is needed except straight after the opening bracket, so out must already hold the
  // start of the sequence.
  if (!out.empty() && out.back() != '[') out.push_back(';');
  out += background ? "48;" : "38;";
  if (mode == ColourMode::TrueColour) {
    out += "2;";
    appendNumber(out, c.red);
    out.push_back(';');
    appendNumber(out, c.green);
    out.push_back(';');
    appendNumber(out, c.blue);
  } else {
    out += "5;";
    appendNumber(out, nearest256(c));
  }
}

void appendParam(std::string& out, const char* p) {
  if (!out.empty() && out.back() != '[') out.push_back(';');
  out += p;
}

}  // namespace

ColourMode colourModeFromEnvironment() {
  // NO_COLOR is tested first and so wins over COLORTERM.
  if (noColorRequested()) return ColourMode::Monochrome;
  const char* ct = std::getenv("COLORTERM");
  if (ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0)) return ColourMode::TrueColour;
  return ColourMode::Colour256;
}

bool noColorRequested() {
  const char* nc = std::getenv("NO_COLOR");
  return nc && *nc;
}

TerminalRenderer::TerminalRenderer(ColourMode mode) : mode_(mode) {}

void TerminalRenderer::setTerminalSize(int rows, int columns) {
  // A new size has to force a full redraw: outsideShown_ gets its length there, and paintOutside
  // indexes it by terminal row.
  if (rows != termRows_ || columns != termColumns_) full_ = true;
  termRows_ = std::max(rows, 0);
  termColumns_ = std::max(columns, 0);
}

void TerminalRenderer::invalidate() { full_ = true; }

void TerminalRenderer::setColourMode(ColourMode mode) {
  if (mode != mode_) full_ = true;
  mode_ = mode;
}

void TerminalRenderer::setAmbiguousWidth(AmbiguousWidth width) {
  if (width != ambiguous_) full_ = true;
  ambiguous_ = width;
}

// Rows and columns count from 0 here and from 1 on the terminal: moving to (4, 0) sends ESC [ 5 H,
// then to (4, 9) sends ESC [ 10 G. A curColumn_ of -1 means the column is unknown and matches no
// target, so a move is sent; the row is still trusted.
void TerminalRenderer::moveTo(int row, int column, std::string& out) {
  if (row == curRow_ && column == curColumn_) return;
  out += "\x1b[";
  if (row == curRow_) {
    appendNumber(out, column + 1);
    out.push_back('G');
  } else {
    appendNumber(out, row + 1);
    if (column > 0) {
      out.push_back(';');
      appendNumber(out, column + 1);
    }
    out.push_back('H');
  }
  curRow_ = row;
  curColumn_ = column;
}

// Sends only the difference between pen_ and what the cell needs, gathered into one sequence.
void TerminalRenderer::setPen(const CellView& v, std::string& out) {
  std::string sgr = "\x1b[";
  bool mono = mode_ == ColourMode::Monochrome;
  std::uint8_t wanted = v.flags & (ViewUnderline | ViewBlink | ViewBold | (mono ? ViewReverse : 0));
  std::uint8_t had = pen_.known ? pen_.flags : 0;
  bool blank = isBlank(v) && pen_.known;
  // A blank leaves bold and blink as they are, since they do not show on it, but underline is
  // switched off because it would. A blank after bold text on the same background thus often costs
  // no bytes.
  if (blank) wanted = static_cast<std::uint8_t>((had & (ViewBlink | ViewBold)) | (wanted & ViewReverse));
  // The reset makes the assumption that had is 0 true on the terminal.
  if (!pen_.known) appendParam(sgr, "0");
  struct Flag {
    std::uint8_t bit;
    const char* on;
    const char* off;
  };
  static constexpr Flag flagCodes[] = {
      {ViewBold, "1", "22"}, {ViewUnderline, "4", "24"}, {ViewBlink, "5", "25"}, {ViewReverse, "7", "27"}};
  for (const Flag& f : flagCodes) {
    if ((wanted & f.bit) != (had & f.bit)) appendParam(sgr, wanted & f.bit ? f.on : f.off);
  }
  if (!mono) {
    if (!pen_.known || (!blank && !(pen_.foreground == v.foreground))) {
      appendColour(sgr, mode_, false, v.foreground);
    }
    if (!pen_.known || !(pen_.background == v.background)) appendColour(sgr, mode_, true, v.background);
  }
  pen_.flags = wanted;
  // A blank did not send its text colour, so pen_ must go on holding the one the terminal really
  // has.
  if (!blank) pen_.foreground = v.foreground;
  pen_.background = v.background;
  pen_.known = true;
  // Two characters are just the opening. Closing it with nothing inside would make ESC [ m, which
  // resets every attribute.
  if (sgr.size() > 2) {
    sgr.push_back('m');
    out += sgr;
  }
}

void TerminalRenderer::putGlyph(char32_t c, std::string& out) {
  // Last guard: no control byte ever reaches the terminal.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) c = U' ';
  appendUtf8(out, c);
}

void TerminalRenderer::paintOutside(const GraphicsPlane& plane, int rows, std::string& out) {
  // Without colours the cells show the terminal's own background, as the
  // outside does.
  if (mode_ == ColourMode::Monochrome || rows <= 0) return;
  for (int r = 0; r < termRows_; ++r) {
    // Beside the screen only the columns to its right are outside; below it the whole row is.
    int from = r < rows ? screenColumns : 0;
    if (from >= termColumns_) continue;
    CellView blank;
    if (plane.shown()) {
      // Rows beside the screen continue the colour of their own last cell; rows below take it from
      // the bottom row.
      auto c = plane.colourOf(plane.cellColour(std::min(r, rows - 1), screenColumns - 1));
      blank.background = {c.red, c.green, c.blue};
    }
    std::optional<Rgb>& shown = outsideShown_[static_cast<std::size_t>(r)];
    if (shown && *shown == blank.background) continue;
    moveTo(r, from, out);
    setPen(blank, out);
    // Spaces rather than an erase, which not every terminal fills with the
    // background colour.
    out.append(static_cast<std::size_t>(termColumns_ - from), ' ');
    curColumn_ = -1;
    shown = blank.background;
  }
}

void TerminalRenderer::render(const TextScreen& screen, const GraphicsPlane& plane, std::string& out) {
  // The resets below mirror what this sequence does to the terminal. shown_ gets maxScreenRows
  // rows, so a later change in screenRows() stays within it.
  if (full_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    pen_.known = false;
    curRow_ = 0;
    curColumn_ = 0;
    cursorKnown_ = false;
    RowView unknown;
    unknown.fill(unknownView());
    shown_.assign(maxScreenRows, unknown);
    outsideShown_.assign(static_cast<std::size_t>(termRows_), std::nullopt);
    full_ = false;
  }
  int rows = std::min(screenRows(), termRows_);
  int columns = std::min(screenColumns, termColumns_);
  RowView view;
  for (int r = 0; r < rows; ++r) {
    viewRow(screen, plane, r, view);
    RowView& shown = shown_[r];
    for (int c = 0; c < columns; ++c) {
      const CellView& v = view[c];
      // The second half of a double-width character is drawn together with the cell before it.
      if (v.width == 0) continue;
      bool mono = mode_ == ColourMode::Monochrome;
      // The second half is compared too, because it may differ while the first does not, and the
      // pair can only be redrawn as a whole.
      bool changed = !sameLook(v, shown[c], mono) ||
                     (v.width == 2 && c + 1 < columns && !sameLook(view[c + 1], shown[c + 1], mono));
      if (!changed) continue;
      moveTo(r, c, out);
      setPen(v, out);
      // Past the last column the terminal's cursor does not advance as counted, so the column
      // becomes unknown there.
      auto after = [&](int cells) { curColumn_ = c + cells < termColumns_ ? c + cells : -1; };
      GlyphWidth kind = glyphWidth(v.glyph);
      if (v.width == 1 || c + 1 >= columns) {
        // A double-width character cut by a narrow terminal shows as a blank.
        char32_t g = v.width == 1 && kind != GlyphWidth::Wide ? v.glyph : U' ';
        // A one-cell glyph the terminal would draw over two cells.
        if (ambiguous_ == AmbiguousWidth::Wide) g = narrowForm(g);
        putGlyph(g, out);
        // If the terminal may disagree about the glyph's width, the column is not trusted and the
        // next cell gets an explicit move.
        if (glyphWidth(g) == GlyphWidth::Narrow) after(1); else curColumn_ = -1;
      } else if (kind == GlyphWidth::Wide) {
        putGlyph(v.glyph, out);
        after(2);
      } else if (kind == GlyphWidth::Narrow) {
        putGlyph(v.glyph, out);
        putGlyph(U' ', out);
        after(2);
      } else if (v.fill != 0 && ambiguous_ == AmbiguousWidth::Narrow) {
        // A box piece: the glyph, then the line that carries it on through
        // the second cell, each placed by the renderer, not the terminal.
        putGlyph(v.glyph, out);
        curColumn_ = -1;
        moveTo(r, c + 1, out);
        putGlyph(v.fill, out);
        curColumn_ = -1;
      } else {
        // Blank both cells first, so that the glyph is whole whichever
        // width the terminal gives it (where ambiguous characters are wide,
        // a box piece reaches across both cells by itself).
        putGlyph(U' ', out);
        putGlyph(U' ', out);
        after(2);
        moveTo(r, c, out);
        putGlyph(v.glyph, out);
        curColumn_ = -1;
      }
      shown[c] = v;
      // Both halves are recorded; otherwise the pair would look changed again on the next render.
      if (v.width == 2 && c + 1 < columns) shown[c + 1] = view[c + 1];
    }
  }
  paintOutside(plane, rows, out);
  const CursorState& cs = screen.cursor();
  // A cursor in a part cut off by a small terminal is hidden, not moved to the edge.
  bool visible = cs.visible && cs.row < rows && cs.column < columns;
  if (visible) {
    // The shape is sent again whenever the cursor reappears, because a change made while it was
    // hidden was recorded in cursorShown_ but not sent.
    if (!cursorKnown_ || !cursorShown_.visible || cursorShown_.form != cs.form) {
      out += cs.form == CursorForm::Underline ? "\x1b[3 q" : "\x1b[1 q";
    }
    // The move comes after all painting, which leaves the cursor elsewhere, and before the cursor
    // is shown, so that it does not appear at the old place.
    moveTo(cs.row, cs.column, out);
    if (!cursorKnown_ || !cursorShown_.visible) out += "\x1b[?25h";
  } else if (!cursorKnown_ || cursorShown_.visible) {
    out += "\x1b[?25l";
  }
  cursorShown_ = cs;
  // Stores what the terminal really shows, which can differ from what the screen asked for.
  cursorShown_.visible = visible;
  cursorKnown_ = true;
}

}  // namespace kiro
