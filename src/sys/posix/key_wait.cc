// The wait for one key on a POSIX terminal, which must give the terminal
// back as it found it however the wait ends.
#include <termios.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include "sys/posix/calls.h"
#include "sys/posix/system.h"
#include "sys/sys.h"

namespace sys {

namespace {

struct termios saved_terminal {};
struct termios raw_terminal {};
// True while the wait has the terminal, so that a run that goes on after a
// stop takes it again; the wait is given back only once.
volatile std::sig_atomic_t terminal_taken = 0;

// The signals whose default action ends the process and that a handler can
// catch: each gives the terminal back, then ends the run as it would have.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The signals that stop the process by default: the terminal is given back
// while it is stopped and taken again when it goes on.
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Sets the terminal, made again when a signal came first: in a background
// job the change stops the run until it is in the foreground (SIGTTOU),
// and it goes on from there.
long set_terminal(bool flush, const struct termios& settings) {
  long result;
  while ((result = dakro_tcsetattr(0, flush, &settings)) == -EINTR) {
  }
  return result;
}

void give_back_terminal() { (void)dakro_tcsetattr(0, false, &saved_terminal); }

void end_wait(int signal_number) {
  give_back_terminal();
  // The handler was set to run once, so the default is back, and the signal
  // sent again is delivered as soon as the handler returns.
  (void)dakro_raise(signal_number);
}

void stop_wait(int signal_number) {
  give_back_terminal();
  (void)dakro_signal(signal_number, SIG_DFL, false, nullptr);
  (void)dakro_raise(signal_number);
  // Stopped here until SIGCONT: the handler's mask held the signal back only
  // until it is unblocked now.
  (void)dakro_block_signals(false, std::uint64_t{1} << (signal_number - 1));
  (void)dakro_signal(signal_number, stop_wait, false, nullptr);
  if (terminal_taken != 0) (void)dakro_tcsetattr(0, false, &raw_terminal);
}

// Sets `handler` for `signal_number`, unless the caller ignores the signal:
// an ignored signal stays ignored. False when the signal takes no handler:
// a C library may keep some for itself.
bool catch_unless_ignored(int signal_number, void (*handler)(int), bool once) {
  void (*before)(int) = SIG_DFL;
  if (dakro_signal(signal_number, handler, once, &before) != 0) return false;
  if (before == SIG_IGN) (void)dakro_signal(signal_number, SIG_IGN, false, nullptr);
  return true;
}

// Reads one key. The signals of `kept`, which take no handler, are blocked
// and come as input on `watcher` (-1 for none): each ends the run as it
// would have, once the terminal is given back, the same as a caught one.
void read_key(int watcher, std::uint64_t kept) {
  // One read takes every byte that one key sends, and giving the terminal
  // back drops whatever of it is still waiting, so none reaches the program
  // that reads the terminal next.
  unsigned char key[32];
  for (;;) {
    if (watcher >= 0) {
      long ready = dakro_poll_either(0, watcher);
      if (ready == -EINTR) continue;
      if (ready == 2) {
        give_back_terminal();
        (void)dakro_block_signals(false, kept);
        // Still here: the caller ignores it, and the wait goes on.
        (void)dakro_block_signals(true, kept);
        (void)dakro_tcsetattr(0, false, &raw_terminal);
        continue;
      }
    }
    if (dakro_read(0, key, sizeof key) != -EINTR) return;
  }
}

}  // namespace

void wait_for_key() {
  if (dakro_tcgetattr(0, &saved_terminal) != 0) return;
  raw_terminal = saved_terminal;
  // Ctrl-C counts as a key too, so the terminal is always given back as it was.
  raw_terminal.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw_terminal.c_cc[VMIN] = 1;
  raw_terminal.c_cc[VTIME] = 0;
  for (int signal_number : ending_signals)
    (void)catch_unless_ignored(signal_number, end_wait, true);
  // The system's further signals end the process too.
  std::uint64_t kept = posix::catch_further_signals(catch_unless_ignored, end_wait);
  for (int signal_number : stopping_signals)
    (void)catch_unless_ignored(signal_number, stop_wait, false);
  // Those are watched instead.
  long watcher = kept != 0 ? posix::watch_signals(kept) : -1;

  terminal_taken = 1;
  if (set_terminal(false, raw_terminal) == 0)
    read_key(watcher >= 0 ? static_cast<int>(watcher) : -1, kept);
  terminal_taken = 0;
  (void)set_terminal(true, saved_terminal);
  if (kept == 0) return;
  // One that came after the key ends the run now.
  if (watcher >= 0) (void)dakro_close(static_cast<int>(watcher));
  (void)dakro_block_signals(false, kept);
}

}  // namespace sys
