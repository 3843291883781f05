#pragma once

// Screen texts the widgets share, Shift JIS.
namespace kiro::ui_text {

inline constexpr char textHelpCaption[] = "<< KIRO HELP >>";  // << KIRO HELP >>

// The output-file dialog's help window, rows 4 to 13 from column 57.
inline constexpr const char* outputFileHelp[] = {
    "\x81\xAA\x81\xAB    \x83t\x83@\x83" "C\x83\x8B\x8C\x9F\x8D\xF5",  // ↑↓    ファイル検索
    "ESC     \x92\x86        \x8E~",                                  // ESC     中        止
    "RET     \x83t\x83@\x83" "C\x83\x8B\x91I\x91\xF0",                // RET     ファイル選択
    "HELP    \x83w\x83\x8B\x83v\x89\xE6\x96\xCA",                     // HELP    ヘルプ画面
    "",
    "\x81\xA6\x90V\x8BK\x8D\xEC\x90\xAC\x82\xCC\x8F\xEA\x8D\x87\x82\xCD\x81" "A",  // ※新規作成の場合は、
    "  \x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x93\xFC\x97\xCD",                //   ファイル名を入力
    "",
    "\x81\xA6\x83p\x83X\x95\xCF\x8DX\x82\xCC\x8F\xEA\x8D\x87\x82\xCD\x81" "A",  // ※パス変更の場合は、
    "  \x90\xE2\x91\xCE\x83p\x83X\x96\xBC\x82\xF0\x93\xFC\x97\xCD",             //   絶対パス名を入力
};

}  // namespace kiro::ui_text
