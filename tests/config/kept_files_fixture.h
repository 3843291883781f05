#pragma once

#include <gtest/gtest.h>

#include "config/id_book.h"
#include "config/settings.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "platform/dos/system_paths.h"
#include "support/temp_dir.h"

namespace kiro::test {

// The settings as a fresh start has them and the critical-error record
// cleared; afterwards KIRO.ID closed, the settings reset, any fault plan
// dropped and the program directory forgotten. `dir` is there to be made
// the program directory.
class KeptFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    clearCriticalError();
  }
  void TearDown() override {
    clearFaultPlan();
    resetSettings();
    closeIdBook();
    programDir().clear();
  }
  TempDir dir;
};

}  // namespace kiro::test
