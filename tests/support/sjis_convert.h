#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace kiro::test {

// The Shift JIS (CP932) bytes of a UTF-8 text, so that tests can write
// their Japanese fixtures readably. Throws on a character without a Shift
// JIS form: a fixture must never be silently wrong.
inline std::string sjis(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv CP932");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("no Shift JIS form: " + std::string(utf8));
  out.resize(out.size() - outLeft);
  return out;
}

// The UTF-8 form of Shift JIS bytes, for readable failure messages.
inline std::string utf8(std::string_view sjisBytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv CP932");
  std::string out(sjisBytes.size() * 3 + 8, '\0');
  char* in = const_cast<char*>(sjisBytes.data());
  std::size_t inLeft = sjisBytes.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::string(sjisBytes);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace kiro::test
