#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/result.h"
#include "platform/input/edit_field.h"
#include "platform/input/key_code.h"
#include "platform/screen/text_screen.h"
#include "ui/key_label_row.h"

// What the configuration screens and the ID-book window share: the frame
// of a full-screen form, the states of the function-key row, the keys that
// confirm, and the save after "Y".
namespace kiro {

// The label set of the forms: " End  " over f9 and f10. f10 is the forms'
// confirm key, but terminals often keep F10 for their own menus; f9
// confirms as well, and its label says so.
inline constexpr KeyLabels formEndLabels = {
    "                                                            End    End ",
    {"      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ", " End  ", " End  "},
};

// f9 or f10: the keys that confirm a form.
bool isConfirmKey(KeyCode k);
// The input of the last editLine ended with f9 or f10.
bool confirmPressed();

// Enables exactly `keys` (f9 added wherever f10 is) as editLine exits for
// its lifetime, and puts the table back as it was when it goes.
class FormExits {
 public:
  FormExits(std::initializer_list<ExitKey> keys);
  ~FormExits();
  FormExits(const FormExits&) = delete;
  FormExits& operator=(const FormExits&) = delete;

 private:
  ExitKeyTable before_;
};

// The graphics plane's pixels, taken when made and put back when it goes:
// a form paints its panels and the function-key strip over the screen it
// came from, which comes back as it was.
class PlaneSnapshot {
 public:
  PlaneSnapshot();
  ~PlaneSnapshot();
  PlaneSnapshot(const PlaneSnapshot&) = delete;
  PlaneSnapshot& operator=(const PlaneSnapshot&) = delete;

 private:
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// A full-screen form: saves the whole text screen and the plane, clears the
// screen, writes `title` at row 2, column 1, in textAttr and shows the End
// labels; when it goes, the plane and the screen come back as they were.
// Not open (nothing changed) when the screen could not be saved.
class FormScreen {
 public:
  explicit FormScreen(const char* title);
  ~FormScreen();
  FormScreen(const FormScreen&) = delete;
  FormScreen& operator=(const FormScreen&) = delete;

  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
  PlaneSnapshot plane_;
};

// Runs `Form` (a class with a run() that edits until the form is left)
// in a FormScreen titled `title`; nothing at all when the screen cannot be
// saved.
template <class Form>
void runFullScreenForm(const char* title) {
  FormScreen screen(title);
  if (!screen) return;
  Form().run();
}

// Where a form's hint or question lines stand: in a window of their own,
// moved up on short screens, where that hides none of the form's fields;
// else without a frame on rows the form leaves free.
struct HintPlace {
  int top = 0, bottom = 0;  // the window's rows, frame included, on 25 rows
  int left = 0, right = 0;  // its columns
  int lastFieldRow = 0;     // the lowest row of a field, never to be hidden
  int unframedRow = 0;      // the first line's row without a frame
  int column = 0;           // the lines' text
  int cells = 0;
  int lines = 2;
};

// One form's hint lines at their place; the window, where there is one,
// opened by open() and closed by close() or when the object goes.
class FormHint {
 public:
  explicit FormHint(const HintPlace& place);
  bool framed() const { return framed_; }
  // The first line's row; the others follow it.
  int row() const { return row_; }
  // Opens the window in accentAttr; nothing without a frame.
  void open();
  void close() { window_ = WindowSave{}; }
  // Blanks the lines' cells in white.
  void clear() const;

 private:
  HintPlace place_;
  bool framed_;
  int row_;
  WindowSave window_;
};

// The function-key row while a field is typed with the input method on:
// blank, its button strip painted over in colour 3.
void blankKeyRow();
// The function-key row with its buttons and the End labels.
void showEndKeyRow();

// Saves the settings after a form's "Y" (the critical-error question
// offered), and shows the notice of a failed or skipped save. A skipped
// save (read-only, not one record long) is then not told again at the end
// of the log session.
void saveSettingsFromForm();

}  // namespace kiro
