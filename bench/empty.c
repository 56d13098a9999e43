/* A Windows program that does nothing, over mingw's C run-time: what the C
 * run-time's start-up costs beside bench/exit_process.c. Not part of the
 * program. */
int main(void) { return 0; }
