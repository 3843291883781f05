#pragma once

#include <cstdint>

#include "config/settings.h"
#include "print/page_layout.h"
#include "print/printer_port.h"
#include "ui/widget_style.h"

// The print window: the print settings shown over the message, the start
// question, the editing of the settings, the printer's ready check and the
// one send of the job.
namespace kiro {

enum class PrintEnd : std::uint8_t {
  Printed,   // the whole job reached the printer
  Left,      // ESC in the settings or at the not-ready notice: nothing sent
  NoWindow,  // no memory for the window: nothing shown, nothing sent
};

// Opens the window on columns 20 to 59, rows 6 to 20, and asks whether to
// start; No edits the settings from the printer row until the margin is
// accepted and asks again. The settings are changed in `config` itself, kept
// also when the user leaves with ESC (they reach KIRO.CFG with its next
// save). Yes builds the job from the settings and sends it to `target`;
// while the printer is not ready, or a send fails, "プリンタの準備ができていません"
// stands on row 19 until a key: ESC leaves, any other key checks again and
// sends the whole job anew. The window is closed on return.
PrintEnd printMessage(const WidgetStyle& style, ConfigRecord& config, const PrintedMessage& message,
                      const PrinterTarget& target, PrinterWaits waits = {});

}  // namespace kiro
