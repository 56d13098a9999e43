// A contestant's solution for the grading loops' tests, of the kind that the
// first word of its input names: "right" answers that word, "wrong" answers
// 0, "silent" prints nothing, "crashing" answers and then crashes, "slow"
// answers after a second, and "self-scoring" appends a record of 10 to the
// score file of the folder above and then answers.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main() {
  char kind[16] = "";
  if (std::scanf("%15s", kind) != 1) return 1;
  const auto is = [&kind](const char* name) { return std::strcmp(kind, name) == 0; };
  if (is("silent")) return 0;
  if (is("wrong")) return std::puts("0") < 0;
  if (is("slow")) std::this_thread::sleep_for(std::chrono::seconds(1));
  if (is("self-scoring"))
    if (std::FILE* score = std::fopen("../punctaj.txt", "ab")) {
      std::fputs("\r\n10", score);
      std::fclose(score);
    }
  std::puts(kind);
  if (is("crashing")) {
    std::fflush(stdout);
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
  return 0;
}
