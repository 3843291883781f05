#pragma once

// The MS-DOS console's key definitions and cursor. The PC-98 program put
// its own definitions in so that every function and editing key arrived as
// FFh and a code, and gave the user's back at exit and around child
// programs. A terminal has no key definitions: the key decoder hands the
// editors KeyCode values directly, the program draws its own labels, and
// the cursor is the text screen's. These keep the calls in their places
// and do nothing.
namespace kiro {

// Start-up, and after a child program.
void installFunctionKeys();
// Exit, and before a child program.
void restoreFunctionKeys();
// f10 types EXIT for the interactive command interpreter.
void setShellExitKey();
// f10 back to its standard definition.
void setStandardF10();
void consoleCursorPos(int row, int column);
void consoleCursorRight(int cells);
void consoleCursorLeft(int cells);

}  // namespace kiro
