#pragma once

// The function-key labels, spelled as the PC-98 program shows them ("Boad"
// and "Coment" included).
namespace kiro::key_label_text {

// Screens of at most 25 rows: one text line at column 4 over the painted
// button boxes; index = set - 1.
inline constexpr const char* labelLines[5] = {
    "Filer   Exec   Copy   Cut   Delete     Grep   Sort   Mode  Normal  Quit ",
    "Option Config  User  Title   Tag       Boad   Key     ID    Date  Coment",
    "                                               ID    Ish   Print   Quit",
    "                                       Jump   Back  Coment  Next   Root",
    "                                                                    End ",
};

// Taller screens: ten 6-cell reverse fields per set.
inline constexpr const char* labelFields[5][10] = {
    {"Filer ", " Exec ", " Copy ", " Cut  ", "Delete", " Grep ", " Sort ", " Mode ", "Normal", " Quit "},
    {"Option", "Config", " User ", "Title ", " Tag  ", " Boad ", " Key  ", "  ID  ", " Date ", "Coment"},
    {"      ", "      ", "      ", "      ", "      ", "      ", "  ID  ", " Ish  ", "Print ", " Quit "},
    {"      ", "      ", "      ", "      ", "      ", " Jump ", " Back ", "Coment", " Next ", " Root "},
    {"      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ", " End  "},
};

inline constexpr int fieldColumns[10] = {4, 11, 18, 25, 32, 42, 49, 56, 63, 70};

}  // namespace kiro::key_label_text
