#pragma once

// Screen texts of the file selector, Shift JIS.
namespace kiro::selector_text {

inline constexpr char textCaption[] = "<< File Selecter >>";  // << File Selecter >>
inline constexpr char textHelpLabel[] = "[ HELP = \x83w\x83\x8B\x83v\x89\xE6\x96\xCA ]";  // [ HELP = ヘルプ画面 ]
inline constexpr char textNoFiles[] = "<< \x83t\x83@\x83" "C\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 >>";  // << ファイルがありません >>
inline constexpr char textBadDirectory[] = "<< \x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A\x82\xCC\x8Ew\x92\xE8\x82\xC9\x8C\xEB\x82\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7 >>";  // << ディレクトリの指定に誤りがあります >>
inline constexpr char textAnyKey[] = "\x94" "C\x88\xD3\x82\xCC\x83L\x81[\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";  // 任意のキーを押して下さい
inline constexpr char textSortTitle[] = "\x83\x5C\x81[\x83g\x82\xB7\x82\xE9\x8F\xF0\x8C\x8F\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";  // ソートする条件を入力して下さい
inline constexpr char textSortQuestion[] = "\x83\x5C\x81[\x83g\x82\xB5\x82\xDC\x82\xB7 [Y]es or [N]o ===> [Y]";  // ソートします [Y]es or [N]o ===> [Y]
inline constexpr char choiceName[] = "[F] : \x83t\x83@\x83" "C\x83\x8B\x96\xBC";  // [F] : ファイル名
inline constexpr char choiceExtension[] = "[E] : \x8Ag  \x92\xA3  \x8Eq";  // [E] : 拡  張  子
inline constexpr char choiceSize[] = "[S] : \x83T  \x83" "C  \x83Y";  // [S] : サ  イ  ズ
inline constexpr char choiceDate[] = "[T] : \x93\xFA      \x95t";  // [T] : 日      付
inline constexpr char choiceAscending[] = "[U] : \x8F\xB8      \x8F\x87";  // [U] : 昇      順
inline constexpr char choiceDescending[] = "[D] : \x8D~      \x8F\x87";  // [D] : 降      順

// The help window, rows 3 to 12 from column 52.
inline constexpr const char* helpLines[] = {
    "\x81\xAA\x81\xAB      : \x83J\x81[\x83\x5C\x83\x8B\x88\xDA\x93\xAE",  // ↑↓      : カーソル移動
    "ROLL UP   : \x8E\x9F\x83y\x81[\x83W(\x81\xA8)",  // ROLL UP   : 次ページ(→)
    "ROLL DOWN : \x91O\x83y\x81[\x83W(\x81\xA9)",  // ROLL DOWN : 前ページ(←)
    "BS        : \x8F\xE3\x91w\xC3\xDE\xA8\xDA\xB8\xC4\xD8\x82\xD6",  // BS        : 上層ﾃﾞｨﾚｸﾄﾘへ
    "\x5C         : \xD9\xB0\xC4\xA5\xC3\xDE\xA8\xDA\xB8\xC4\xD8\x82\xD6",  // \         : ﾙｰﾄ･ﾃﾞｨﾚｸﾄﾘへ
    "L         : \xC3\xDE\xA8\xDA\xB8\xC4\xD8\x96\xBC\x95\xCF\x8DX",  // L         : ﾃﾞｨﾚｸﾄﾘ名変更
    "S         : \x83\x5C\x81[\x83g",  // S         : ソート
    "RET       : \x83t\x83@\x83" "C\x83\x8B\x91I\x91\xF0",  // RET       : ファイル選択
    "ESC       : \x92\x86\x8E~",  // ESC       : 中止
    "HELP      : \x83w\x83\x8B\x83v\x89\xE6\x96\xCA",  // HELP      : ヘルプ画面
};

}  // namespace kiro::selector_text
