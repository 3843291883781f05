#pragma once

// Where windows stand on screens shorter than the 25 rows they were laid out
// for: every window keeps clear of the function-key row.
namespace kiro {

// The lowest row a window may take: the row above the function-key row.
int lastWindowRow();

// How many rows a window from row `top` to row `bottom` (frames included)
// moves: 0 when it ends above the function-key row, else the negative
// number of rows that brings its bottom frame onto lastWindowRow(), never
// more than takes its top frame to row 0.
int windowRowShift(int top, int bottom);

// Whether that window, moved by windowRowShift, still starts below
// `lastUsedRow`, so that it covers none of the rows a form shows above it.
bool windowClearsRows(int top, int bottom, int lastUsedRow);

}  // namespace kiro
