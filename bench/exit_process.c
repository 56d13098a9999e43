/* The floor of a Windows run: an entry point of its own that only calls
 * ExitProcess, with kernel32 and no C run-time. What a run of it costs is the
 * system's (under Wine, Wine's): the start of a process, its DLLs, the end.
 * Built by bench/run with -nostdlib. Not part of the program. */
#include <windows.h>

void start(void) { ExitProcess(0); }
