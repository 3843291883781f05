#include "search/search_fold.h"

#include <cstdint>
#include <cstring>

#include "base/sjis_text.h"
#include "search/fold_tables.h"

namespace kiro {

std::size_t foldWholeCharacters(std::string_view in, char* out, std::size_t& consumed) {
  const FoldTables& t = foldTables();
  const auto* s = reinterpret_cast<const std::uint8_t*>(in.data());
  const std::size_t n = in.size();
  char* o = out;
  std::size_t i = 0;
  // Each step writes a whole table entry and then advances by its length:
  // the output never passes the input read so far, so the extra bytes land
  // where later output (or the NUL) goes.
  while (i < n) {
    std::uint8_t b = s[i];
    if (isLeadByte(b)) {
      if (i + 1 == n) break;
      std::uint32_t e = t.pair[b << 8 | s[i + 1]];
      auto bytes = static_cast<std::uint16_t>(e);
      std::memcpy(o, &bytes, 2);
      o += e >> 16;
      i += 2;
    } else {
      std::uint16_t e = t.single[b];
      *o = static_cast<char>(e);
      o += e >> 8;
      i += 1;
    }
  }
  consumed = i;
  return static_cast<std::size_t>(o - out);
}

std::size_t foldForSearch(std::string_view in, char* out) {
  std::size_t consumed = 0;
  std::size_t n = foldWholeCharacters(in, out, consumed);
  out[n] = '\0';
  return n;
}

std::string foldForSearch(std::string_view in) {
  std::string out(in.size() + 1, '\0');
  out.resize(foldForSearch(in, out.data()));
  return out;
}

std::size_t findFolded(std::string_view text, std::string_view key) {
  const std::size_t n = text.size();
  const std::size_t m = key.size();
  if (m == 0 || m > n) return std::string_view::npos;
  // Candidates come in ascending order, so one walk over the characters
  // from the start decides every candidate's boundary: linear in the text
  // however many candidates there are.
  std::size_t boundary = 0;
  std::size_t at = 0;
  while (at + m <= n) {
    const void* hit = ::memmem(text.data() + at, n - at, key.data(), m);
    if (!hit) return std::string_view::npos;
    std::size_t p = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    while (boundary < p) boundary += isLeadByte(text[boundary]) ? 2 : 1;
    if (boundary == p) return p;
    at = p + 1;
  }
  return std::string_view::npos;
}

}  // namespace kiro
