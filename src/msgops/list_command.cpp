#include "msgops/list_command.h"

#include <string_view>

#include "msgops/shell_log.h"
#include "msgops/shell_words.h"
#include "platform/dos/file_io.h"
#include "platform/dos/path_names.h"

namespace kiro {

namespace {

// The Tag prefix names the log by its full path, as the title list's Tag
// output does after the session's path expansion; without a current
// directory it names it as given.
std::string tagPathOf(const ListOptions& opts) {
  if (opts.form != TitleOutputForm::Tag) return {};
  auto full = fullPathOf(opts.logPath);
  return tagPathText(full ? *full : opts.logPath);
}

}  // namespace

TitleListWriter::TitleListWriter(ShellOutput& out, const ListOptions& opts)
    : out_(out), opts_(opts), tagPath_(tagPathOf(opts)), line_(outputLineCapacity(tagPath_), '\0') {}

Status TitleListWriter::add(const TitleRecord& r) {
  if (out_.exactBytes()) {
    // The Title and Tag output's own bytes, formatted in place.
    std::string& buf = out_.buffer();
    std::size_t at = buf.size();
    buf.resize(at + line_.size());
    buf.resize(at + formatOutputLine(opts_.form, r, opts_.titleColumn, tagPath_, buf.data() + at));
    return out_.spill();
  }
  if (opts_.form == TitleOutputForm::Tag) {
    std::size_t n = formatTagPrefix(tagPath_, r.lineNumber, line_.data());
    out_.localText(std::string_view(line_.data(), n));
  }
  out_.text(std::string_view(line_.data(), formatTitleText(r, opts_.titleColumn, line_.data())));
  return out_.endLine();
}

bool takeListingOption(std::string_view a, ListOptions& opts) {
  if (equalsIgnoringCase(a, "--tag")) opts.form = TitleOutputForm::Tag;
  else if (equalsIgnoringCase(a, "-t1")) opts.titleColumn = 0;
  else if (equalsIgnoringCase(a, "-t2")) opts.titleColumn = 1;
  else if (equalsIgnoringCase(a, "-t3")) opts.titleColumn = 2;
  else if (equalsIgnoringCase(a, "--utf8")) opts.utf8 = true;
  else return false;
  return true;
}

Result<ListOptions> parseListArgs(int argc, char** argv) {
  ListOptions opts;
  bool haveList = false, haveLog = false;
  ShellWords w(argc, argv);
  while (w.next()) {
    if (w.isOption()) {
      if (w.is("--list")) haveList = true;
      else if (!takeListingOption(w.word(), opts)) return failWith(ErrorCode::BadInput);
      continue;
    }
    if (haveLog) return failWith(ErrorCode::BadInput);
    opts.logPath = w.word();
    haveLog = true;
  }
  if (!haveList || !haveLog || opts.logPath.empty()) return failWith(ErrorCode::BadInput);
  return opts;
}

int runList(const ListOptions& opts, int outFd, int errFd) {
  ShellLog log;
  ShellOutput out(outFd, opts.utf8 ? ShellEncoding::Utf8 : ShellEncoding::ShiftJis);
  Status written = ok();
  if (out.exactBytes()) {
    // The bytes of the title list's own Title and Tag output, written as
    // the scan finds the records: no index of the whole log is built.
    TitleOutputSink sink(outFd, opts.form, opts.titleColumn, tagPathOf(opts));
    if (!log.open(opts.logPath, errFd, &sink) && !sink.failed()) return 1;
    written = sink.failed() ? Status(Fail{sink.error()}) : sink.finish();
  } else {
    if (!log.open(opts.logPath, errFd)) return 1;
    const TitleStore& store = log.store();
    TitleListWriter writer(out, opts);
    for (std::uint32_t i = 0; i < store.recordCount() && written; ++i) {
      const TitleRecord& r = store.recordAt(i);
      if (isOutputRecord(r)) written = writer.add(r);
    }
    if (written) written = out.flush();
  }
  if (!written) {
    writeShellError(errFd, "", std::string("cannot write the title list: ") + std::string(errorReason(written.error())));
    return 1;
  }
  return 0;
}

}  // namespace kiro
