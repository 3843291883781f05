#pragma once

// Screen texts of the configuration screens and the ID-book window,
// Shift JIS.
namespace kiro::config_text {

// The start-up option screen.
inline constexpr char optionTitle[] = "\x8BN\x93\xAE\x83I\x83v\x83V\x83\x87\x83\x93\x90\xDD\x92\xE8";  // 起動オプション設定
inline constexpr char optionBeepOff[] = "BEEP \x89\xB9\x82\xF0\x96\xC2\x82\xE7\x82\xB3\x82\xC8\x82\xA2    OFF    O N";  // BEEP 音を鳴らさない    OFF    O N
inline constexpr char optionSortFileNames[] = "\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xCC\x83\\\x81[\x83g     OFF    O N";  // ファイル名のソート     OFF    O N
inline constexpr char optionMonochrome[] = "\x83\x82\x83m\x83N\x83\x8D\x81" "E\x83\x82\x81[\x83h       OFF    O N";  // モノクロ・モード       OFF    O N
inline constexpr char optionNoQuitQuery[] = "\x8FI\x97\xB9\x8E\x9E\x82\xCC\x96\xE2\x8D\x87\x82\xB9\x82\xC8\x82\xB5     OFF    O N";  // 終了時の問合せなし     OFF    O N
inline constexpr char optionResume[] = "\x83\x8C\x83W\x83\x85\x81[\x83\x80\x8B@\x94\\         OFF    O N";  // レジューム機能         OFF    O N
inline constexpr char optionPirketCursor[] = "PIRKET \x83\x89\x83" "C\x83N          OFF    O N";  // PIRKET ライク          OFF    O N
inline constexpr char optionTitleColumn[] = "\x83^\x83" "C\x83g\x83\x8B\x95\\\x8E\xA6    \xCE\xDE\xB0\xC4\xDE  \x82h\x82" "c  \x93\xFA\x95t";  // タイトル表示    ﾎﾞｰﾄﾞ  ＩＤ  日付
inline constexpr char optionHint[] = "\x81\xA9\x81\xA8\x83L\x81[\x82\xC5\x83I\x83v\x83V\x83\x87\x83\x93\x82\xF0\x90\xDD\x92\xE8\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";  // ←→キーでオプションを設定して下さい
inline constexpr char afterRestart[] = "\x90\xDD\x92\xE8\x82\xCD\x8D\xC4\x8BN\x93\xAE\x8C\xE3\x82\xC9\x97L\x8C\xF8\x82\xC6\x82\xC8\x82\xE8\x82\xDC\x82\xB7";  // 設定は再起動後に有効となります

// Every form.
inline constexpr char moveHint[] = "\x81\xAA\x81\xAB = \x8D\x80\x96\xDA\x88\xDA\x93\xAE / F10 = \x93o\x98^ / ESC = \x92\x86\x8E~";  // ↑↓ = 項目移動 / F10 = 登録 / ESC = 中止
inline constexpr char confirmQuestion[] = "\x82\xB1\x82\xCC\x90\xDD\x92\xE8\x93\xE0\x97" "e\x82\xC5\x93o\x98^\x82\xB5\x82\xDC\x82\xB7( Y or N ) --> [Y]";  // この設定内容で登録します( Y or N ) --> [Y]

// The KIRO.CFG screen: its title, the row labels and the help lines.
inline constexpr char configTitle[] = "KIRO.CFG \x90\xDD\x92\xE8";  // KIRO.CFG 設定
inline constexpr char labelHandle[] = "\x82o\x82" "b\x81|\x82u\x82`\x82m\x83n\x83\x93\x83h\x83\x8B";  // ＰＣ－ＶＡＮハンドル
inline constexpr char labelId[] = "\x82o\x82" "b\x81|\x82u\x82`\x82m  \x82h  \x82" "c";  // ＰＣ－ＶＡＮ  Ｉ  Ｄ
inline constexpr char labelReadDir[] = "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A";  // 読み込みディレクトリ
inline constexpr char labelWriteDir[] = "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A";  // 書き込みディレクトリ
inline constexpr char labelIshDir[] = "Ish \x89\xF0\x93\x80\x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A";  // Ish 解凍ディレクトリ
inline constexpr char labelResponseDir[] = "\xDA\xBD\xCE\xDF\xDD\xBD\xA5\xCC\xA7\xB2\xD9\xA5\xC3\xDE\xA8\xDA\xB8\xC4\xD8";  // ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ･ﾃﾞｨﾚｸﾄﾘ
inline constexpr char labelEditorPath[] = "\x83G\x83" "f\x83" "B\x83^\x83p\x83X(\xB5\xCC\xDF\xBC\xAE\xDD)";  // エディタパス(ｵﾌﾟｼｮﾝ)
inline constexpr char labelQuoteMark[] = "\x88\xF8\x97p\x95\x84 ( 2\xCA\xDE\xB2\xC4\x82\xDC\x82\xC5 )";  // 引用符 ( 2ﾊﾞｲﾄまで )
inline constexpr char helpMove[] = "\x81\xAA\x81\xAB        \x8D\x80\x96\xDA\x88\xDA\x93\xAE";  // ↑↓        項目移動
inline constexpr char helpEsc[] = "ESC         \x90\xDD\x92\xE8\x92\x86\x8E~";  // ESC         設定中止
inline constexpr char helpF10[] = "F10         \x95\xDB\x91\xB6\x8FI\x97\xB9";  // F10         保存終了

// The user-command screen.
inline constexpr char userTitle[] = "\x83\x86\x81[\x83U\x81" "E\x83R\x83}\x83\x93\x83h\x92\xE8\x8B`";  // ユーザ・コマンド定義
inline constexpr char userHint[] = "GRPH + \x89p\x8E\x9A\x82\xC5\x8BN\x93\xAE\x82\xB7\x82\xE9\x83R\x83}\x83\x93\x83h\x82\xF0\x90\xDD\x92\xE8\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";  // GRPH + 英字で起動するコマンドを設定して下さい

// The ID-book window.
inline constexpr char idCaption[] = "<< \x82h  \x82" "c  \x8A\xC7  \x97\x9D >>";  // << Ｉ  Ｄ  管  理 >>
inline constexpr char idConfirmQuestion[] = "\x82\xB1\x82\xCC\x90\xDD\x92\xE8\x82\xC5\x93o\x98^\x82\xB5\x82\xDC\x82\xB7( Y or N ) --> [Y]";  // この設定で登録します( Y or N ) --> [Y]
inline constexpr char idLabelId[] = "PC-VAN ID :";
inline constexpr char idLabelHandle1[] = "Handle  1 :";
inline constexpr char idLabelHandle2[] = "Handle  2 :";
inline constexpr const char* idLabelMemos[] = {"Memo    1 :", "Memo    2 :", "Memo    3 :", "Memo    4 :", "Memo    5 :"};

}  // namespace kiro::config_text
