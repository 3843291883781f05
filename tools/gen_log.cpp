// gen_log [-d TITLES_PER_MB] SEED SIZE OUT [EXPECT]
//
// Writes a realistic PC-VAN capture log of at most SIZE bytes (a plain
// number, or with a K, M or G suffix) to OUT, deterministic for SEED: the
// whole sessions that fit, or for a SIZE smaller than one session the lines
// of the first that fit. With EXPECT, also the expected title list (see
// log_generator.h). -d sets the density in
// titles per 10^6 bytes (default 2800, as real logs; 0 for the lengths as
// drawn).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log_generator.h"

namespace {

bool parseSize(const char* s, std::uint64_t& out) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(s, &end, 10);
  if (end == s) return false;
  switch (*end) {
    case 'k': case 'K': v <<= 10; ++end; break;
    case 'm': case 'M': v <<= 20; ++end; break;
    case 'g': case 'G': v <<= 30; ++end; break;
    default: break;
  }
  if (*end) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 0, size = 0, density = kirotools::gen::realLikeDensity;
  bool usage = false;
  if (argc > 2 && std::strcmp(argv[1], "-d") == 0) {
    usage = !parseSize(argv[2], density) || density > 100000;
    argc -= 2;
    argv += 2;
  }
  if (usage || (argc != 4 && argc != 5) || !parseSize(argv[1], seed) || !parseSize(argv[2], size)) {
    std::fputs("usage: gen_log [-d TITLES_PER_MB] SEED SIZE OUT [EXPECT]   (SIZE in bytes, or with K, M or G)\n",
               stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  std::FILE* expect = nullptr;
  if (argc == 5 && !(expect = std::fopen(argv[4], "wb"))) {
    std::perror(argv[4]);
    return 1;
  }
  kirotools::Generator(seed, size, out, expect, static_cast<unsigned>(density)).run();
  if (std::fclose(out) != 0 || (expect && std::fclose(expect) != 0)) {
    std::perror("gen_log: close");
    return 1;
  }
  return 0;
}
