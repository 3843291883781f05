#include <cstdio>

int main() {
  std::fputs("kiro: not built yet\n", stderr);
  return 1;
}
