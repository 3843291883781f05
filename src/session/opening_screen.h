#pragma once

// The opening screen: attributes, the frame and the button boxes on the
// graphics plane, the banner and the makers' notice. Also used to rebuild the
// screen after a child program.
namespace kiro {

// Sets fkeyRow and rowsPerPage from screenRows, applies the screen
// attributes, paints the frame and the function-key buttons and draws the
// banner "ＫＩＲＯ version 0.5" and the makers' notice line.
void drawOpeningScreen();

// The makers' notice line (Shift JIS), shared with the stderr banner.
const char* makersNotice();

}  // namespace kiro
