#pragma once

#include <string_view>

// The fixed Shift JIS texts of the service that the classifier and the
// scanner look for, and the labels the scanner writes.
namespace kiro::patterns {

// "ライブラリィ" CR LF: the library list starts.
inline constexpr std::string_view libraryList = "\x83\x89\x83\x43\x83\x75\x83\x89\x83\x8A\x83\x42\x0D\x0A";
// "ＯＳＬ" CR LF: a software-list page.
inline constexpr std::string_view oslPage = "\x82\x6E\x82\x72\x82\x6B\x0D\x0A";
// "＊プロファイルを修正しますか"
inline constexpr std::string_view profilePrompt =
    "\x81\x96\x83\x76\x83\x8D\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8F\x43\x90\xB3\x82\xB5\x82\xDC\x82\xB7\x82\xA9";
// "*ﾌﾟﾛﾌｧｲﾙ ｦ ｼｭｳｾｲ ｼﾏｽｶ" in half-width katakana.
inline constexpr std::string_view profilePromptKana =
    "\x2A\xCC\xDF\xDB\xCC\xA7\xB2\xD9\x20\xA6\x20\xBC\xAD\xB3\xBE\xB2\x20\xBC\xCF\xBD\xB6";
// "番号またはコマンド"
inline constexpr std::string_view numberOrCommand = "\x94\xD4\x8D\x86\x82\xDC\x82\xBD\x82\xCD\x83\x52\x83\x7D\x83\x93\x83\x68";
// "コマンド"
inline constexpr std::string_view command = "\x83\x52\x83\x7D\x83\x93\x83\x68";
// "　　 ファイル名　　登録者ＩＤ　登録日　　サイズ　　アクセス", the column
// heading of a software list, compared over its first 58 bytes (it ends on
// the lead byte of its last character).
inline constexpr std::string_view oslHeading =
    "\x81\x40\x81\x40\x20\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x81\x40\x81\x40\x93\x6F\x98\x5E\x8E\xD2\x82\x68"
    "\x82\x63\x81\x40\x93\x6F\x98\x5E\x93\xFA\x81\x40\x81\x40\x83\x54\x83\x43\x83\x59\x81\x40\x81\x40\x83\x41\x83"
    "\x4E\x83\x5A\x83";
static_assert(oslHeading.size() == 58);
// "★タイトル"
inline constexpr std::string_view titleMark = "\x81\x9A\x83\x5E\x83\x43\x83\x67\x83\x8B";
// "登録者："
inline constexpr std::string_view registrant = "\x93\x6F\x98\x5E\x8E\xD2\x81\x46";
// "発信者："
inline constexpr std::string_view sender = "\x94\xAD\x90\x4D\x8E\xD2\x81\x46";
// "お知らせを表示しますか"
inline constexpr std::string_view showNotices =
    "\x82\xA8\x92\x6D\x82\xE7\x82\xB9\x82\xF0\x95\x5C\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x82\xA9";
// "リターンキーを押して下さい"
inline constexpr std::string_view pressReturn =
    "\x83\x8A\x83\x5E\x81\x5B\x83\x93\x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";

// Labels of titleLine (11 bytes with their space, or the whole text).
inline constexpr std::string_view libraryLabel = "\x83\x89\x83\x43\x83\x75\x83\x89\x83\x8A\x20";      // "ライブラリ "
inline constexpr std::string_view productNewsLabel = "\x90\x56\x90\xBB\x95\x69\x8F\xEE\x95\xF1\x20";  // "新製品情報 "
inline constexpr std::string_view oslLabel = "\x82\x6E\x82\x72\x82\x6B\x88\xEA\x97\x97";           // "ＯＳＬ一覧"
inline constexpr std::string_view mailLabel = "\x93\x64\x8E\x71\x83\x81\x81\x5B\x83\x8B";          // "電子メール"
inline constexpr std::string_view noticeLabel = "\x82\xA8\x92\x6D\x82\xE7\x82\xB9";                // "お知らせ"
inline constexpr std::string_view blackStar = "\x81\x9A";                                          // "★"

}  // namespace kiro::patterns
