/*
 * Defines the three tables that GraphicsPlane::setPalette loads. The header's extern declarations
 * give these const objects external linkage, so the include is needed for other files to link to
 * them.
 */
#include "platform/screen/graphics_plane.h"

// The palette tables: green, red, blue intensities 0..15 per colour.
namespace kiro {

const Palette defaultPalette = {
    0, 0, 0,  0, 0, 7,  0, 7, 0,   0, 7, 7,   7, 0, 0,   7, 0, 7,   7, 7, 0,   7, 7, 7,
    4, 4, 4,  0, 0, 15, 0, 15, 0,  0, 15, 15, 15, 0, 0,  15, 0, 15, 15, 15, 0, 15, 15, 15,
};

// Entry 1, 8, 8, 15, loads as red 136, green 136, blue 255.
const Palette programPalette = {
    14, 14, 14, 8, 8, 15, 0, 15, 0,  9, 9, 9,    15, 10, 10, 15, 10, 15, 15, 15, 8, 0, 0, 0,
    15, 15, 15, 0, 0, 15, 0, 15, 0,  0, 15, 15,  15, 0, 0,   15, 0, 15,  15, 15, 0, 15, 15, 15,
};

const Palette monochromePalette = {
    0,  0,  0,  0, 0, 0, 15, 15, 15, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0, 0, 0, 15, 15, 15,
    15, 15, 15, 0, 0, 0, 15, 15, 15, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0, 0, 0, 15, 15, 15,
};

}  // namespace kiro
