#include "print/page_layout.h"

#include <algorithm>
#include <optional>

#include "print/print_texts.h"

namespace kiro {
namespace {

// A page of fewer than three rows has no room under a two-row header; a
// hand-made PrintSettings gets the same floor as a stored one.
std::uint32_t pageLength(const PrintSettings& s) { return std::max<std::uint32_t>(s.linesPerPage, minLinesPerPage); }

}  // namespace

std::uint32_t headerRows(LineKind kind) { return kind == LineKind::Notice || kind == LineKind::OslList ? 2 : 1; }

bool fitsOneColumn(const PrintedMessage& m, std::uint32_t linesPerPage) {
  std::uint64_t n = m.lines.size();
  // One column prints the header and every line before the end line: n rows
  // for a board message. The other kinds keep the stricter test they always
  // had (two header rows counted).
  std::uint64_t rows = m.kind == LineKind::BoardMessage ? n : n + 1;
  return rows <= linesPerPage;
}

void layOutOneColumn(PrintJob& job, const PrintSettings& s, const PrintedMessage& m) {
  const std::uint32_t pageRows = pageLength(s);
  std::string header;
  if (m.kind == LineKind::Notice) header = std::string(print_text::textNoticeHeader) + "\r\n";
  else if (m.kind == LineKind::OslList) header = std::string(m.titleLine) + "\n\r";
  else header = m.headerLine;
  job.printerLeftMargin(s.leftMarginMm);
  job.printLine(header, s.charSize);

  const std::size_t n = m.lines.size();
  std::uint32_t left = pageRows - headerRows(m.kind);  // rows left on this page
  for (std::size_t i = 0; i < n; ++i) {
    job.printerLeftMargin(s.leftMarginMm);
    job.printLine(m.lines[i], s.charSize);
    // Stop before the end line, or after it when it was the only line.
    if (i + 2 >= n) break;
    if (--left == 0) {
      job.formFeed();
      left = pageRows;
    }
  }
  job.formFeed();
}

void layOutTwoColumns(PrintJob& job, const PrintSettings& s, const PrintedMessage& m) {
  const std::uint64_t pageRows = pageLength(s);
  const std::uint64_t n = m.lines.size();
  // A line "exists" for the right column when it comes before the end line.
  auto exists = [n](std::uint64_t i) { return i + 1 < n; };

  job.setColumnTab(s.charSize);
  std::uint64_t rows = 0;                             // rows on this page
  std::uint64_t left = 0;                             // next line of the left column
  // Next line of the right column, while rightOpen; the column is closed
  // once it runs out. (A plain pair: g++ 12 at -O3 misreads an optional here.)
  std::uint64_t right = pageRows - 1;
  bool rightOpen = true;

  // Takes the right column's next line for the row being built, or ends the
  // right column; the row keeps its tab either way.
  auto takeRight = [&]() -> std::string_view {
    if (!exists(right)) {
      rightOpen = false;
      return {};
    }
    return m.lines[right++];
  };
  // Prints one row; at the page's last row ends the page, and says whether
  // anything is left for another one.
  auto emit = [&](std::string_view l, std::optional<std::string_view> r) -> bool {
    job.printerLeftMargin(s.leftMarginMm);
    if (r) job.printLine(l, *r, s.charSize);
    else job.printLine(l, s.charSize);
    if (++rows < pageRows) return true;
    job.formFeed();
    // The right column ran to the end: every line is printed.
    if (!rightOpen || !exists(right)) return false;
    rows = 0;
    left = right;
    right = left + pageRows;
    rightOpen = exists(right);
    return true;
  };

  std::string_view header = m.kind == LineKind::Notice    ? std::string_view(print_text::textNoticeHeader)
                            : m.kind == LineKind::OslList ? m.titleLine
                                                          : m.headerLine;
  if (!emit(header, takeRight())) return;
  while (true) {
    if (!exists(left)) {
      job.formFeed();
      return;
    }
    std::string_view l = m.lines[left++];
    std::optional<std::string_view> r;
    if (rightOpen) r = takeRight();
    if (!emit(l, r)) return;
  }
}

std::string buildPrintJob(const PrintSettings& s, const PrintedMessage& m) {
  PrintJob job(s.commandSet);
  job.printerInit();
  if (s.twoColumn && !fitsOneColumn(m, pageLength(s))) layOutTwoColumns(job, s, m);
  else layOutOneColumn(job, s, m);
  // The reset closes the job, as after every print, so the next job (or a
  // program printing after this one) starts from the printer's defaults.
  job.printerInit();
  return job.take();
}

}  // namespace kiro
