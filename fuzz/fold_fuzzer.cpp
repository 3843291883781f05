// Any bytes through the search fold and the folded search. The fold writes
// no more than its input (into a buffer of exactly the size it asks for)
// and a NUL; folding folded text changes nothing; folding a text piece by
// piece, each piece's unfinished character carried to the next as the
// message search does line by line, gives the fold of the whole text; and
// the search finds what a plain search finds: the first place, on a
// character boundary of the text, where the key's bytes stand.
//
// Input: byte 0 where the text is cut into pieces (each piece is byte 0's
// low bits + 1 long, so that every cut place is tried), then the key and
// the text, split at the first NUL (no NUL: the whole input is the text
// and its first bytes the key).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/sjis_text.h"
#include "fuzz_support.h"
#include "search/search_fold.h"

using namespace kiro;

namespace {

std::string fold(std::string_view in) {
  // Exactly the room the fold is promised, so that a write past it shows.
  std::unique_ptr<char[]> out(new char[in.size() + 1]);
  const std::size_t n = foldForSearch(in, out.get());
  FUZZ_CHECK(n <= in.size() && out[n] == '\0');
  return std::string(out.get(), n);
}

// The fold of `text` taken `piece` bytes at a time.
std::string foldInPieces(std::string_view text, std::size_t piece) {
  std::string out, carry;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    std::string chunk = carry + std::string(text.substr(at, piece));
    std::unique_ptr<char[]> buf(new char[chunk.size() + 1]);
    std::size_t consumed = 0;
    const std::size_t n = foldWholeCharacters(chunk, buf.get(), consumed);
    FUZZ_CHECK(n <= consumed && (consumed == chunk.size() || consumed + 1 == chunk.size()));
    out.append(buf.get(), n);
    carry = chunk.substr(consumed);
  }
  // A lead byte the text ends with goes with no character.
  return out;
}

std::size_t plainFind(std::string_view text, std::string_view key) {
  if (key.empty()) return std::string_view::npos;
  for (std::size_t p = 0; p < text.size(); p += isLeadByte(text[p]) ? 2 : 1)
    if (text.substr(p).starts_with(key)) return p;
  return std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = (data[0] & 0x1F) + 1;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = in.find('\0');
  const std::string_view key = nul == std::string_view::npos ? in.substr(0, std::min<std::size_t>(in.size(), 4))
                                                             : in.substr(0, nul);
  const std::string_view text = nul == std::string_view::npos ? in : in.substr(nul + 1);

  const std::string folded = fold(text);
  FUZZ_CHECK(fold(folded) == folded);
  FUZZ_CHECK(foldForSearch(text) == folded);
  FUZZ_CHECK(foldInPieces(text, piece) == folded);

  const std::string foldedKey = fold(key);
  FUZZ_CHECK(findFolded(folded, foldedKey) == plainFind(folded, foldedKey));
  // The raw bytes too: the search needs no folded input to be right.
  FUZZ_CHECK(findFolded(text, key) == plainFind(text, key));
  return 0;
}
