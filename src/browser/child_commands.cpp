#include "browser/child_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/key_labels.h"
#include "browser/list_state.h"
#include "browser/log_command_messages.h"
#include "browser/message_text.h"
#include "config/log_session.h"
#include "config/setting_paths.h"
#include "config/settings.h"
#include "ish/ish_decoder.h"
#include "logindex/message_lines.h"
#include "logindex/title_store.h"
#include "msgops/child_texts.h"
#include "msgops/command_macros.h"
#include "msgops/editor_launch.h"
#include "msgops/exec_command.h"
#include "msgops/output_target.h"
#include "msgops/user_command.h"
#include "msgops/user_command_menu.h"
#include "platform/input/keyboard.h"
#include "ui/message_box.h"

namespace kiro {
namespace {

CommandOutcome runUserCommandOn(TitleStore& store, LogReader& reader, std::uint32_t context, int index) {
  const ConfigRecord& config = settings().config;
  LogCommandMessages messages(store, reader, context);
  UserCommandContext c;
  c.logPath = logSession().logPath;
  c.lineNumber = context == LogCommandMessages::noContext ? 0 : store.recordAt(context).lineNumber;
  c.messages = &messages;
  const std::string_view entry(config.userCommands[index], cfg::userCommandWidth);
  if (runUserCommand(entry, c) == CommandRun::NotStarted) showMessageBox(widgetStyle(), child_text::commandFailed);
  return CommandOutcome::stay();
}

std::uint32_t listContext(const TitleList& list) {
  return list.store().recordCount() == 0 ? LogCommandMessages::noContext : cursorTitle();
}

// The whole message the viewer shows, read again without the viewer
// buffer's limit; `complete` is false when the log could not be read to its
// end (no memory for a line).
std::vector<std::string> wholeMessage(MessageViewer& viewer, bool& complete) {
  MessageLines walk(viewer.reader(), viewer.store().recordAt(viewer.index()));
  std::vector<std::string> lines = displayLinesOf(walk);
  complete = walk.end() != WalkEnd::OutOfMemory && walk.end() != WalkEnd::Limit;
  return lines;
}

std::vector<std::string_view> views(const std::vector<std::string>& lines, std::size_t count) {
  return std::vector<std::string_view>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

CommandOutcome execFromList(TitleList&) {
  execDosCommand(widgetStyle());
  return CommandOutcome::stay();
}

CommandOutcome userCommandFromList(TitleList& list, char letter) {
  return runUserCommandOn(list.store(), list.reader(), listContext(list), letter - 'A');
}

CommandOutcome userCommandFromViewer(MessageViewer& viewer, char letter) {
  return runUserCommandOn(viewer.store(), viewer.reader(), viewer.index(), letter - 'A');
}

CommandOutcome userCommandListFromList(TitleList& list) {
  const std::optional<int> index = chooseUserCommand(widgetStyle(), settings().config);
  if (!index) return CommandOutcome::stay();
  return runUserCommandOn(list.store(), list.reader(), listContext(list), *index);
}

CommandOutcome userCommandListFromViewer(MessageViewer& viewer) {
  const std::optional<int> index = chooseUserCommand(widgetStyle(), settings().config);
  if (!index) return CommandOutcome::stay();
  return runUserCommandOn(viewer.store(), viewer.reader(), viewer.index(), *index);
}

CommandOutcome editResponse(MessageViewer& viewer) {
  const WidgetStyle style = widgetStyle();
  const ConfigRecord& config = settings().config;
  // Proposed at responseDir, else in the log's directory; the log and the
  // kept files are refused as for any output.
  Result<OutputFile> file = runOutputFileDialog(
      style, outputFileRequest(child_text::editFilePrompt, logSession().logPath,
                               std::string_view(config.responseDir, sizeof config.responseDir)));
  if (!file) return CommandOutcome::stay();
  const TitleRecord& record = viewer.store().recordAt(viewer.index());
  // A Notice and an OslList have no header line of their own in the viewer.
  std::optional<std::string_view> header;
  if (record.lineKind() != LineKind::Notice && record.lineKind() != LineKind::OslList) header = headerLine();
  bool complete = true;
  const std::vector<std::string> lines = wholeMessage(viewer, complete);
  const std::vector<std::string_view> quoted = views(lines, lines.size() - 1);  // not the end line
  const std::string text =
      responseText(header, quoted, std::string_view(config.quoteMark, cfg::quoteMarkWidth));
  const NoticeBox box{22, 57, 24, NoticeText::Steady, NoticeFrame::Title};
  // A message the log could not give whole (no memory for a line that runs
  // past the reader's window) is quoted as far as it was read: the user is
  // told before the editor opens, and nothing typed so far is thrown away.
  if (!complete) showNotice(style, box, child_text::quotedInPart);
  const EditorLaunch r = writeResponseAndEdit(*file, text, std::string_view(config.editorPath, cfg::dirWidth));
  if (r == EditorLaunch::WriteFailed) showNotice(style, box, child_text::workFileFailed);
  if (r == EditorLaunch::NotStarted) showNotice(style, box, child_text::editorFailed);
  return CommandOutcome::stay();
}

CommandOutcome decodeShownIsh(MessageViewer& viewer) {
  bool complete = true;
  const std::vector<std::string> lines = wholeMessage(viewer, complete);
  const std::vector<std::string_view> shown = views(lines, lines.size());
  const ConfigRecord& config = settings().config;
  // An output directory set but with no host form decodes nowhere else.
  Result<std::string> outDir = hostDirOfSetting(std::string_view(config.ishDir, sizeof config.ishDir));
  const IshResult r = outDir ? decodeIsh(IshText{shown, complete}, *outDir) : IshResult::Failed;
  showMessageBox(widgetStyle(), ishResultText(r));
  return CommandOutcome::stay();
}

}  // namespace kiro
