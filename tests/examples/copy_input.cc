// A contestant's solution for the grading loops' tests: copies standard
// input to standard output.
#include <cstdio>

int main() {
  char block[512];
  std::size_t size;
  while ((size = std::fread(block, 1, sizeof block, stdin)) > 0)
    if (std::fwrite(block, 1, size, stdout) != size) return 1;
  return 0;
}
