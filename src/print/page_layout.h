#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "logindex/title_record.h"
#include "print/command_set.h"
#include "print/print_settings.h"

// The pages of a printed message: its header, one or two columns of its
// display lines, the page ends, framed by the printer's initialise sequence
// at the start and its reset at the end.
namespace kiro {

// The message on the screen, as the viewer holds it.
struct PrintedMessage {
  LineKind kind = LineKind::BoardMessage;
  std::string_view headerLine;  // the header line the viewer shows (any kind but Notice and OslList)
  std::string_view titleLine;   // the record's titleLine (the header of an OslList)
  // The display lines followed by the end line: the end line is the last
  // element and is printed only when it is the only one.
  std::span<const std::string_view> lines;
};

// Printed rows the header takes in one column: two for a Notice and an
// OslList (their header brings a blank line of its own), else one.
std::uint32_t headerRows(LineKind kind);

// Whether the message, header included, fits one page of one column.
bool fitsOneColumn(const PrintedMessage& message, std::uint32_t linesPerPage);

// The header and the lines in one column, linesPerPage rows to a page, each
// page ended by a form feed (the last one too, never an empty page).
void layOutOneColumn(PrintJob& job, const PrintSettings& settings, const PrintedMessage& message);

// Two columns: each page holds linesPerPage rows; the left column goes on
// with the text, the right one holds the linesPerPage lines after it; the
// first page's left column starts with the header.
void layOutTwoColumns(PrintJob& job, const PrintSettings& settings, const PrintedMessage& message);

// The whole job: initialise, then two columns when they are chosen and the
// message does not fit one page of one column, else one column, then the
// reset that closes the job.
std::string buildPrintJob(const PrintSettings& settings, const PrintedMessage& message);

}  // namespace kiro
