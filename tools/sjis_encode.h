#pragma once

// UTF-8 to Shift JIS for the log generators: their texts are written in
// UTF-8 so that they stay readable, and turned into the bytes a PC-VAN
// capture log holds (CP932, the NEC rows included) once, at start-up.

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kirotools {

// The Shift JIS bytes of `utf8`; ends the program on a character that has
// no Shift JIS form, since a generator must never write a wrong log.
inline std::string toSjis(std::string_view utf8) {
  static iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fputs("cannot convert UTF-8 to CP932 (iconv)\n", stderr);
    std::exit(2);
  }
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) {
    std::fprintf(stderr, "no Shift JIS form for text \"%.*s\"\n", static_cast<int>(utf8.size()), utf8.data());
    std::exit(2);
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace kirotools
