/* Runs a test and passes its output on: label_skip [NAME=VALUE...] PROGRAM
 * [ARGUMENT...], with the variables set as env(1) sets them. When the test
 * skips itself, its reason goes to CTest as a label, so the summary at the
 * end of a test run says what was skipped and why, one line each, without
 * -V; a second label, the same for every skip, counts the skipped tests on
 * the summary's last line. GoogleTest prints "FILE:LINE: Skipped" and the
 * reason on the next line; the test scripts print "skipped: REASON".
 *
 * The test's status is this program's: its exit status, or the signal that
 * ended it, raised here again. CTest ends this program and the test with it
 * on a time-out. A program in C, as every test starts through it: a shell
 * and awk cost each test a few milliseconds of a core more. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* The reason of a skip, as its line gave it. */
static char reason[1024];
static int skipped = 0;

/* Looks at one whole line of the test's output (without its line end);
 * `after_skip` says that the line before it was GoogleTest's "Skipped". */
static int take_line(const char* line, int after_skip) {
  static const char gtest_mark[] = ": Skipped";
  static const char script_mark[] = "skipped: ";
  size_t length = strlen(line);
  if (after_skip) snprintf(reason, sizeof reason, "%s", line);
  if (length >= sizeof gtest_mark - 1 &&
      strcmp(line + length - (sizeof gtest_mark - 1), gtest_mark) == 0) {
    skipped = 1;
    return 1;
  }
  if (strncmp(line, script_mark, sizeof script_mark - 1) == 0) {
    skipped = 1;
    snprintf(reason, sizeof reason, "%s", line + sizeof script_mark - 1);
  }
  return 0;
}

/* The reason with each name in quotes longer than 24 characters cut short,
 * so that the summary stays narrow. */
static void print_labels(void) {
  char shortened[sizeof reason + 8] = "";
  size_t out = 0;
  for (const char* at = reason[0] != '\0' ? reason : "no reason given"; *at != '\0';) {
    const char* close = *at == '"' ? strchr(at + 1, '"') : NULL;
    size_t length = close != NULL ? (size_t)(close - at) + 1 : 1;
    if (close != NULL && length > 24) {
      out += (size_t)snprintf(shortened + out, sizeof shortened - out, "%.17s...\"", at);
    } else {
      memcpy(shortened + out, at, length);
      out += length;
    }
    at += length;
    if (out >= sizeof shortened - 24) break;
  }
  shortened[out] = '\0';
  printf("<CTestLabel>skipped: %s</CTestLabel>\n", shortened);
  printf("<CTestLabel>total of skipped tests</CTestLabel>\n");
}

int main(int argc, char** argv) {
  int first = 1;
  for (; first < argc && strchr(argv[first], '=') != NULL; ++first) putenv(argv[first]);
  if (first == argc) {
    fprintf(stderr, "usage: label_skip [NAME=VALUE...] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  int output[2];
  if (pipe(output) != 0) return 2;
  pid_t test = fork();
  if (test == -1) return 2;
  if (test == 0) {
    (void)dup2(output[1], 1);
    (void)dup2(output[1], 2);
    (void)close(output[0]);
    (void)close(output[1]);
    execvp(argv[first], argv + first);
    perror(argv[first]);
    _exit(127);
  }
  (void)close(output[1]);
  /* Of a line longer than the buffer only its end is looked at: no mark is
   * that long. */
  char line[4096];
  size_t held = 0;
  int after_skip = 0;
  char block[4096];
  for (ssize_t got; (got = read(output[0], block, sizeof block)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    (void)fwrite(block, 1, (size_t)got, stdout);
    (void)fflush(stdout);
    for (ssize_t i = 0; i < got; ++i) {
      if (block[i] == '\n') {
        line[held] = '\0';
        after_skip = take_line(line, after_skip);
        held = 0;
      } else {
        if (held == sizeof line - 1) held = 0;
        line[held++] = block[i];
      }
    }
  }
  if (held > 0) {
    line[held] = '\0';
    (void)take_line(line, after_skip);
  }
  int status = 0;
  while (waitpid(test, &status, 0) == -1) {
  }
  if (skipped) {
    /* The labels go on lines of their own. */
    if (held > 0) putchar('\n');
    print_labels();
  }
  (void)fflush(stdout);
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
