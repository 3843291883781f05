/*
 * Hands the message on the viewer's screen to the print window. The lines are passed as views, not
 * copies, so the vector, the record and the text must all stay in place until printMessage
 * returns.
 */
#include "browser/viewer_print.h"

#include <cstring>

#include "config/settings.h"
#include "logindex/title_store.h"
#include "print/print_window.h"
#include "print/printer_port.h"

namespace kiro {

PrintedMessage printedMessageOf(const TitleRecord& record, const MessageText& text,
                                std::vector<std::string_view>& lines) {
  lines.clear();
  lines.reserve(text.lineCount);
  for (std::uint32_t i = 0; i < text.lineCount; ++i) lines.emplace_back(text.line(i));
  // The title line may fill its array with no closing NUL, so strnlen stops at the array's size.
  return PrintedMessage{record.lineKind(), text.headerLine,
                        std::string_view(record.titleLine, strnlen(record.titleLine, sizeof record.titleLine)), lines};
}

CommandOutcome printShownMessage(MessageViewer& viewer) {
  std::vector<std::string_view> lines;
  const PrintedMessage message = printedMessageOf(viewer.store().recordAt(viewer.index()), messageText(), lines);
  printMessage(widgetStyle(), settings().config, message, printerTarget());
  return CommandOutcome::stay();
}

}  // namespace kiro
