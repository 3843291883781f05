#pragma once

// Screen texts of the title list and the message viewer, Shift JIS.
namespace kiro::browser_text {

inline constexpr char textScope[] = "[ Scope  ]";                           // [ Scope  ]
inline constexpr char textSort[] = "[  Sort  ]";                            // [  Sort  ]
inline constexpr char textNormal[] = "[ Normal ]";                          // [ Normal ]
inline constexpr char textTitles[] = "Titles";                              // Titles
inline constexpr char textNoticeTitle[] = "\x82\xA8\x92m\x82\xE7\x82\xB9";  // お知らせ
inline constexpr char textNoCopyMarks[] =
    "\x83R\x83s\x81[\x82\xB7\x82\xE9\x83\x81\x83"
    "b\x83Z\x81[\x83W\x82\xF0\x83}\x81[\x83N\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";  // コピーするメッセージをマークして下さい
inline constexpr char textNoCutMarks[] =
    "\x83J\x83"
    "b\x83g\x82\xB7\x82\xE9\x83\x81\x83"
    "b\x83Z\x81[\x83W\x82\xF0\x83}\x81[\x83N\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";  // カットするメッセージをマークして下さい
inline constexpr char textNoDeleteMarks[] =
    "\x8D\xED\x8F\x9C\x82\xB7\x82\xE9\x83\x81\x83"
    "b\x83Z\x81[\x83W\x82\xF0\x83}\x81[\x83N\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";  // 削除するメッセージをマークして下さい
inline constexpr char textNoTitlesToWrite[] =
    "\x8Fo\x97\xCD\x82\xB7\x82\xE9\x83^\x83"
    "C\x83g\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // 出力するタイトルがありません
inline constexpr char textQuitQuestion[] =
    "\x82j\x82h\x82q\x82n\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7( Y or N) --> [Y]";  // ＫＩＲＯを終了します( Y or
                                                                                           // N) --> [Y]
inline constexpr char textRewriteQuestion[] =
    "\x83\x8D\x83O\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x8F"
    "C\x90\xB3\x82\xB5\x82\xDC\x82\xB7( Y or N ) --> [Y]";    // ログファイルを修正します( Y or N ) --> [Y]
// The title list's help window, one line per row from row 7.
inline constexpr const char* listHelp[] = {
    "\x81\xAA\x81\xAB      (CTRL-E/X)  \x83J\x81[\x83\x5C\x83\x8B\x82\xCC\x8F\xE3\x89\xBA\x88\xDA\x93\xAE",  // ↑↓
                                                                                                             // (CTRL-E/X)
                                                                                                             // カーソルの上下移動
    "ROLL UP   (CTRL-C,\x81\xA8) \x8E\x9F\x83y\x81[\x83W",  // ROLL UP   (CTRL-C,→) 次ページ
    "ROLL DOWN (CTRL-R,\x81\xA9) \x91O\x83y\x81[\x83W",     // ROLL DOWN (CTRL-R,←) 前ページ
    "HOME                  \x8D\xC5\x8F\x89\x82\xCC\x83^\x83"
    "C\x83g\x83\x8B\x82\xD6",  // HOME                  最初のタイトルへ
    "SHIFT+HOME            \x8D\xC5\x8C\xE3\x82\xCC\x83^\x83"
    "C\x83g\x83\x8B\x82\xD6",                                   // SHIFT+HOME            最後のタイトルへ
    "SPACE                 \x83}\x81[\x83N\x82\xCC ON | OFF",   // SPACE                 マークの ON | OFF
    "DEL                   \x8D\xED\x8F\x9C\x82\xCC ON | OFF",  // DEL                   削除の ON | OFF
    "SHIFT+\x81\xAB              \x8E\x9F\x8C\x9F\x8D\xF5",     // SHIFT+↓              次検索
    "SHIFT+\x81\xAA              \x91O\x8C\x9F\x8D\xF5",        // SHIFT+↑              前検索
    "RET       (CTRL-M)    \x83\x81\x83"
    "b\x83Z\x81[\x83W\x82\xCC\x95\x5C\x8E\xA6",                  // RET       (CTRL-M)    メッセージの表示
    "HELP                  \x83w\x83\x8B\x83v\x89\xE6\x96\xCA",  // HELP                  ヘルプ画面
    "GRPH + \x89p\x8E\x9A\xB7\xB0         \x83\x86\x81[\x83U\x92\xE8\x8B`\x83R\x83}\x83\x93\x83h",  // GRPH + 英字ｷｰ
                                                                                                    // ユーザ定義コマンド
    "ESC                   \x82j\x82h\x82q\x82n\x82\xCC\x8FI\x97\xB9",  // ESC                   ＫＩＲＯの終了
};

// The viewer's help window, one line per row from row 8.
inline constexpr const char* viewerHelp[] = {
    "\x81\xAA\x81\xAB      (CTRL-E/X)  \x82P\x83\x89\x83"
    "C\x83\x93\x83X\x83N\x83\x8D\x81[\x83\x8B",  // ↑↓      (CTRL-E/X)  １ラインスクロール
    "ROLL UP   (CTRL-C,\x81\xA8) \x82P\x83y\x81[\x83W\x83X\x83N\x83\x8D\x81[\x83\x8B",  // ROLL UP   (CTRL-C,→)
                                                                                        // １ページスクロール
    "ROLL DOWN (CTRL-R,\x81\xA9) \x82P\x83y\x81[\x83W\x83X\x83N\x83\x8D\x81[\x83\x8B",  // ROLL DOWN (CTRL-R,←)
                                                                                        // １ページスクロール
    "HOME                  \x83\x81\x83"
    "b\x83Z\x81[\x83W\x82\xCC\x8D\xC5\x8F\x89\x82\xD6",  // HOME                  メッセージの最初へ
    "SHIFT + HOME          \x83\x81\x83"
    "b\x83Z\x81[\x83W\x82\xCC\x8D\xC5\x8C\xE3\x82\xD6",         // SHIFT + HOME          メッセージの最後へ
    "SPACE                 \x83}\x81[\x83N\x82\xCC ON | OFF",   // SPACE                 マークの ON | OFF
    "DEL                   \x8D\xED\x8F\x9C\x82\xCC ON | OFF",  // DEL                   削除の ON | OFF
    "ESC       (RET,CTRL-M)\x83^\x83"
    "C\x83g\x83\x8B\x88\xEA\x97\x97\x83\x82\x81[\x83h",  // ESC       (RET,CTRL-M)タイトル一覧モード
    "SHIFT + RET           \x83G \x83"
    "f \x83"
    "B \x83^ \x8BN \x93\xAE",  // SHIFT + RET           エ デ ィ タ 起 動
    "GRPH + \x89p\x8E\x9A\xB7\xB0         \x83\x86\x81[\x83U\x92\xE8\x8B`\x83R\x83}\x83\x93\x83h",  // GRPH + 英字ｷｰ
                                                                                                    // ユーザ定義コマンド
    "HELP                  \x83w  \x83\x8B  \x83v  \x89\xE6  \x96\xCA",  // HELP                  ヘ  ル  プ  画  面
};

}  // namespace kiro::browser_text
