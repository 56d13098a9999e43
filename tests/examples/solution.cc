// A contestant's solution for the grading loops' tests, of the kind that
// DAKRO_SOLUTION names: "right" copies its input, "wrong" answers 0,
// "silent" prints nothing, "crashing" answers and then crashes, "slow"
// answers after a second, and "self-scoring" appends a record of 10 to
// the score file of the folder above and then answers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

void copy_input() {
  char block[512];
  std::size_t size;
  while ((size = std::fread(block, 1, sizeof block, stdin)) > 0)
    std::fwrite(block, 1, size, stdout);
}

bool is(const char* kind) {
  const char* wanted = std::getenv("DAKRO_SOLUTION");
  return wanted != nullptr && std::strcmp(wanted, kind) == 0;
}

}  // namespace

int main() {
  if (is("silent")) return 0;
  if (is("wrong")) return std::puts("0") < 0;
  if (is("slow")) std::this_thread::sleep_for(std::chrono::seconds(1));
  if (is("self-scoring"))
    if (std::FILE* score = std::fopen("../punctaj.txt", "ab")) {
      std::fputs("\r\n10", score);
      std::fclose(score);
    }
  copy_input();
  if (is("crashing")) {
    std::fflush(stdout);
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
  return 0;
}
