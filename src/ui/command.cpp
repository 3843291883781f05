/*
 * Beeps first if asked, then shows the notice; without a notice, does neither.
 */
#include "ui/command.h"

#include "ui/message_box.h"

namespace kiro {

void showRefusal(const WidgetStyle& style, const Refusal& refusal) {
  if (!refusal.notice) return;
  if (refusal.extraBeep) messageBeep(style);
  showMessageBox(style, refusal.notice);
}

}  // namespace kiro
