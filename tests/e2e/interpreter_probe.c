/* Stands in for the command interpreter of the pause: before anything else
 * can change them it reads its own signal masks and lists its open
 * descriptors, then records them with its arguments, the variable MARK and
 * what its standard output held when it started, in PROGRAM.report, and
 * writes a line to the console it shares with the checker. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char status[8192];
  int in = open("/proc/self/status", O_RDONLY);
  ssize_t got = in == -1 ? -1 : read(in, status, sizeof status - 1);
  if (in != -1) close(in);
  status[got > 0 ? got : 0] = '\0';
  char open_handles[16] = "";
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) != -1) open_handles[strlen(open_handles)] = (char)('0' + fd);

  char report_path[4096];
  snprintf(report_path, sizeof report_path, "%s.report", argv[0]);
  FILE* report = fopen(report_path, "w");
  if (report == NULL) return 1;
  for (int i = 1; i < argc; ++i) fprintf(report, "%s|", argv[i]);
  const char* mark = getenv("MARK");
  fprintf(report, "%s|\nopen %s\n", mark != NULL ? mark : "", open_handles);
  for (char* line = strtok(status, "\n"); line != NULL; line = strtok(NULL, "\n"))
    if (strncmp(line, "SigIgn:", 7) == 0 || strncmp(line, "SigBlk:", 7) == 0)
      fprintf(report, "%s\n", line);
  /* What the console file held: the checker's text, written out first. */
  char console[4096];
  int shared = open("/proc/self/fd/1", O_RDONLY);
  ssize_t shown = shared == -1 ? -1 : read(shared, console, sizeof console);
  if (shared != -1) close(shared);
  fprintf(report, "console ");
  if (shown > 0) fwrite(console, 1, (size_t)shown, report);
  fclose(report);
  static const char line[] = "interpreter\n";
  (void)!write(1, line, sizeof line - 1);
  return 0;
}
