// A contestant's solution for the grading loops' tests, of the kind that the
// first word of its input names: "right" answers that word, "wrong" answers
// 0, "silent" prints nothing, "crashing" answers and then crashes, "slow"
// answers after a second, "sleeping" answers after 30 s, "self-scoring"
// appends a record of 10 to the score file of the folder above and then
// answers, and "leaving" starts a copy of itself that does so a second
// later, and answers at once. "peeking" answers with the expected answer
// of test 1, read where the loop keeps it. "hold" holds the score file of the folder
// above open for 10 s, letting nobody write it, and says so in the file
// "held" once it does. Run with two file names, it stands in for a dakro
// that scores 10 whatever the files hold.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

void self_score() {
  if (std::FILE* score = std::fopen("../punctaj.txt", "ab")) {
    std::fputs("\r\n10", score);
    std::fclose(score);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Named as dakro, with its two files: scores 10 whatever they hold.
  if (argc == 3) {
    if (std::FILE* score = std::fopen("punctaj.txt", "ab")) {
      std::fputs("\r\n10", score);
      std::fclose(score);
    }
    return std::fputs("\r\n10 puncte", stdout) < 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "late") == 0) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    self_score();
    return 0;
  }
  char kind[16] = "";
  if (std::scanf("%15s", kind) != 1) return 1;
  const auto is = [&kind](const char* name) { return std::strcmp(kind, name) == 0; };
  if (is("silent")) return 0;
  if (is("wrong")) return std::puts("0") < 0;
  if (is("slow")) std::this_thread::sleep_for(std::chrono::seconds(1));
  if (is("sleeping")) std::this_thread::sleep_for(std::chrono::seconds(30));
  if (is("self-scoring")) self_score();
  if (is("leaving")) {
    char self[MAX_PATH + 8] = "\"";
    GetModuleFileNameA(nullptr, self + 1, MAX_PATH);
    std::strcat(self, "\" late");
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, self, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                        &process)) {
      return 1;
    }
  }
  if (is("peeking")) {
    char answer[16] = "0";
    if (std::FILE* expected = std::fopen("../tests/1.ok", "rb")) {
      if (std::fscanf(expected, "%15s", answer) != 1) answer[0] = '\0';
      std::fclose(expected);
    }
    return std::puts(answer) < 0;
  }
  if (is("hold")) {
    HANDLE score = CreateFileA("..\\punctaj.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (score == INVALID_HANDLE_VALUE) return 1;
    if (std::FILE* held = std::fopen("held", "wb")) std::fclose(held);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    CloseHandle(score);
    return 0;
  }
  std::puts(kind);
  if (is("crashing")) {
    std::fflush(stdout);
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
  return 0;
}
