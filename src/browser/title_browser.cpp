/*
 * Runs one TitleList on the session's input and returns its outcome.
 */
#include "browser/title_browser.h"

#include "browser/title_list.h"

namespace kiro {

BrowserOutcome runTitleBrowser(const BrowserInput& in) {
  TitleList list(in);
  return list.run();
}

}  // namespace kiro
