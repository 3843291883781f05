#include "config/setting_paths.h"

#include <string>

#include <gtest/gtest.h>

#include "support/sjis_convert.h"

namespace kiro {
namespace {

// Settings hold Shift JIS as typed; the host names are UTF-8. A field that
// has no host form fails rather than name some other file.
TEST(SettingPaths, ShiftJisFieldsBecomeHostNames) {
  struct Case {
    const char* name;
    std::string field;
    bool ok;
    std::string host;  // hostFormOfSetting
    std::string dir;   // hostDirOfSetting
  };
  const Case cases[] = {
      {"empty", "", true, "", ""},
      {"ASCII as it stands, case kept", "/home/U/Logs", true, "/home/U/Logs", "/home/U/Logs/"},
      {"a kanji directory", test::sjis("/home/u/ログ/受信"), true, "/home/u/ログ/受信", "/home/u/ログ/受信/"},
      {"a trail byte 0x5C stays inside its character", test::sjis("/x/表/"), true, "/x/表/", "/x/表/"},
      {"half-width katakana", test::sjis("/ｶﾅ"), true, "/ｶﾅ", "/ｶﾅ/"},
      {"the field ends at its NUL", std::string("/a\0/junk", 8), true, "/a", "/a/"},
      {"a lone lead byte at the end", "/a\x83", false, "", ""},
      {"a pair with no character", "/a\x81\x20", false, "", ""},
      {"a byte that is no character", "/a\xFF", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> host = hostFormOfSetting(c.field);
    Result<std::string> dir = hostDirOfSetting(c.field);
    ASSERT_EQ(static_cast<bool>(host), c.ok);
    ASSERT_EQ(static_cast<bool>(dir), c.ok);
    if (!c.ok) {
      EXPECT_EQ(host.error().code, ErrorCode::BadInput);
      continue;
    }
    EXPECT_EQ(*host, c.host);
    EXPECT_EQ(*dir, c.dir);
  }
}

}  // namespace
}  // namespace kiro
