/* Runs a program and prints on standard error the peak of its own resident
 * memory in KiB: the high-water mark of its address space (VmHWM), read while
 * the kernel holds it at its exit. The memory of this harness, and of the
 * process that it was before it became the program, is not counted. Not part
 * of the program. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: peak PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  pid_t child = fork();
  if (child == 0) {
    (void)ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  /* Stopped right after the exec; from then on also at the exit. */
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return 1;
  (void)ptrace(PTRACE_SETOPTIONS, child, NULL, (void *)PTRACE_O_TRACEEXIT);
  (void)ptrace(PTRACE_CONT, child, NULL, NULL);
  long peak = -1;
  while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      char path[64], line[256];
      snprintf(path, sizeof path, "/proc/%d/status", (int)child);
      FILE *info = fopen(path, "r");
      while (info != NULL && fgets(line, sizeof line, info) != NULL)
        if (strncmp(line, "VmHWM:", 6) == 0) peak = strtol(line + 6, NULL, 10);
      if (info != NULL) fclose(info);
    }
    int pass = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
    (void)ptrace(PTRACE_CONT, child, NULL, (void *)(long)pass);
  }
  fprintf(stderr, "%ld\n", peak);
  return peak < 0;
}
