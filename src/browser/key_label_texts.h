#pragma once

#include "ui/key_label_row.h"

// The function-key labels of the title list and the viewer, spelled as the
// PC-98 program shows them ("Boad" and "Coment" included): the line of
// screens of at most 25 rows, then the ten fields of taller ones.
namespace kiro::key_label_text {

inline constexpr KeyLabels titleList = {
    "Filer   Exec   Copy   Cut   Delete     Grep   Sort   Mode  Normal  Quit ",
    {"Filer ", " Exec ", " Copy ", " Cut  ", "Delete", " Grep ", " Sort ", " Mode ", "Normal", " Quit "},
};
inline constexpr KeyLabels titleListShift = {
    "Option Config  User  Title   Tag       Boad   Key     ID    Date  Coment",
    {"Option", "Config", " User ", "Title ", " Tag  ", " Boad ", " Key  ", "  ID  ", " Date ", "Coment"},
};
inline constexpr KeyLabels viewer = {
    "                                               ID    Ish   Print   Quit",
    {"      ", "      ", "      ", "      ", "      ", "      ", "  ID  ", " Ish  ", "Print ", " Quit "},
};
inline constexpr KeyLabels viewerShift = {
    "                                       Jump   Back  Coment  Next   Root",
    {"      ", "      ", "      ", "      ", "      ", " Jump ", " Back ", "Coment", " Next ", " Root "},
};

}  // namespace kiro::key_label_text
