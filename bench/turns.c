/* Runs several commands in turn, round after round, and prints one line per
 * round: the wall time of each command in seconds, in the order given. The
 * order turns round every round, so that a slower spell of the machine and
 * the place in a round fall on every command alike; a ratio taken within a
 * round compares runs made moments apart. Standard input, output and error
 * are the null device, but a command's last word "<FILE" makes FILE its
 * standard input, and a first word "!FILE" removes FILE before each of its
 * runs, outside the time taken (a file that each run must make afresh).
 * Not part of the program.
 *
 *     turns ROUNDS COMMAND... [-- COMMAND...]...
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

#define MOST_COMMANDS 16

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* The wall time of one run, or a negative number when it did not run or ran
 * out of its time (127 and 124, the statuses of `timeout`). */
static double run(char **command, posix_spawn_file_actions_t *actions) {
  double start = now();
  pid_t child;
  if (posix_spawn(&child, command[0], actions, NULL, command, environ) != 0) return -1;
  int status;
  if (waitpid(child, &status, 0) != child) return -1;
  double took = now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) != 127 && WEXITSTATUS(status) != 124 ? took : -1;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: turns ROUNDS COMMAND... [-- COMMAND...]...\n");
    return 2;
  }
  int rounds = atoi(argv[1]);
  char **commands[MOST_COMMANDS];
  int count = 0;
  commands[count++] = argv + 2;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--") != 0) continue;
    argv[i] = NULL;
    if (count == MOST_COMMANDS) return 2;
    commands[count++] = argv + i + 1;
  }
  posix_spawn_file_actions_t actions[MOST_COMMANDS];
  const char *fresh[MOST_COMMANDS] = {NULL};
  for (int k = 0; k < count; ++k) {
    if (commands[k][0] != NULL && commands[k][0][0] == '!') fresh[k] = *commands[k]++ + 1;
    const char *input = "/dev/null";
    char **last = commands[k];
    while (last[1] != NULL) ++last;
    if (last != commands[k] && (*last)[0] == '<') {
      input = *last + 1;
      *last = NULL;
    }
    posix_spawn_file_actions_init(&actions[k]);
    posix_spawn_file_actions_addopen(&actions[k], 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions[k], 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions[k], 2, "/dev/null", O_WRONLY, 0);
  }
  double times[MOST_COMMANDS];
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < count; ++k) {
      int which = (round + k) % count;
      if (fresh[which] != NULL) (void)unlink(fresh[which]);
      times[which] = run(commands[which], &actions[which]);
      if (times[which] < 0) {
        fprintf(stderr, "turns: %s did not run\n", commands[which][0]);
        return 1;
      }
    }
    for (int k = 0; k < count; ++k) printf(k + 1 < count ? "%.9f " : "%.9f\n", times[k]);
  }
  return 0;
}
