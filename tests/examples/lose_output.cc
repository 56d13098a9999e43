// A contestant's solution for the grading loops' tests: deletes the file
// its output goes to, as a solution may, so that there is none.
#include <cstdio>

int main() { return std::remove("answer.out") == 0 ? 0 : 1; }
