#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/id_book.h"
#include "config/settings.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "platform/dos/system_paths.h"
#include "platform/input/keyboard.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro::test {

// What the screen showed at one key wait: every row as UTF-8, its attribute
// runs, and the plane's colour at the probe points.
struct Frame {
  std::vector<std::string> rows;
  std::vector<std::string> spans;
  std::vector<int> probes;
};

// KIRO.CFG and KIRO.ID made fresh in a temporary program directory, a
// 25-row screen over a plain plane, scripted keys and every frame shown.
class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    resetSettings();
    clearCriticalError();
    programDir() = dir.path() + "/";
    setScreenRows(25);
    textScreen().clearScreen();
    graphics().clearGraphics(0);
    clearKeyLatches();
    setKeySource(&keys);
    display.onPresent = [this](const HeadlessDisplay& d) {
      Frame f;
      for (int r = 0; r < d.rows(); ++r) {
        f.rows.push_back(d.row(r));
        f.spans.push_back(d.attrSpans(r));
      }
      for (auto [x, y] : probePoints) f.probes.push_back(graphics().pixel(x, y));
      frames.push_back(std::move(f));
    };
  }
  ~FormTest() override {
    setKeySource(nullptr);
    clearFaultPlan();
    closeIdBook();
    resetSettings();
    programDir().clear();
  }
  void SetUp() override {
    ASSERT_TRUE(loadSettings());
    applyScreenAttributes();
  }

  std::string cfgPath() const { return dir.file("KIRO.CFG"); }
  std::string cfgFile() const { return TempDir::read(cfgPath()); }
  unsigned modeOf(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }

  // The first frame whose row `r` reads `text`, or nullptr.
  const Frame* frameWith(int r, const std::string& text) const {
    for (const Frame& f : frames)
      if (static_cast<int>(f.rows.size()) > r && f.rows[r] == text) return &f;
    return nullptr;
  }
  // The first frame whose row `r` holds `text`, or nullptr.
  const Frame* frameHolding(int r, const std::string& text) const {
    for (const Frame& f : frames)
      if (static_cast<int>(f.rows.size()) > r && f.rows[r].find(text) != std::string::npos) return &f;
    return nullptr;
  }
  // The frames shown while row `r` read `text`.
  int framesWith(int r, const std::string& text) const {
    int n = 0;
    for (const Frame& f : frames) n += static_cast<int>(f.rows.size()) > r && f.rows[r] == text;
    return n;
  }
  std::string rowNow(int r) {
    display.capture();
    return display.row(r);
  }

  TempDir dir;
  HeadlessDisplay display;
  ScriptedKeySource keys;
  std::vector<std::pair<int, int>> probePoints;
  std::vector<Frame> frames;
};

}  // namespace kiro::test
