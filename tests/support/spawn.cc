// Child processes of the tests: each set up as its test says, then running a
// program or a function of the test's own.
#include "support/spawn.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>

#include "support/files.h"

extern char** environ;

namespace dakro_test {

namespace {

// NUL-terminated copies of `words` for execve, valid while `words` lives.
std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (std::string& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

// The steps of a child up to its program; false when one fails.
bool set_up(const Child& child) {
  if (child.terminal != -1) {
    if (setsid() == -1 || ioctl(child.terminal, TIOCSCTTY, 0) != 0) return false;
  } else if (child.own_group) {
    (void)setpgid(0, 0);
  }
  if (!child.dir.empty() && chdir(child.dir.c_str()) != 0) return false;
  // Close on exec: the null device's own descriptor goes with the program's
  // start.
  int null_fd = -1;
  for (int standard = 0; standard < 3; ++standard) {
    int handle = child.handles[static_cast<std::size_t>(standard)];
    if (handle == null_device) {
      if (null_fd == -1) null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null_fd == -1) return false;
      handle = null_fd;
    }
    if (handle >= 0 && dup2(handle, standard) == -1) return false;
  }
  for (int standard = 0; standard < 3; ++standard)
    if (child.handles[static_cast<std::size_t>(standard)] == closed) (void)close(standard);
  return !child.prepare || child.prepare();
}

}  // namespace

std::function<bool()> alarm_after(unsigned seconds) {
  return [seconds] {
    alarm(seconds);
    return true;
  };
}

namespace {

// Puts an empty folder over `folder` in a mount namespace of the calling
// process's own.
bool hide(const char* folder) {
  return unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", folder, "tmpfs", 0, nullptr) == 0;
}

}  // namespace

bool hide_devices() { return hide("/dev"); }

bool hide_proc() { return hide("/proc"); }

bool refuse_calls(const std::vector<long>& calls, int error, long descriptor) {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (std::size_t i = 0; i < calls.size(); ++i)
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(calls[i]),
                              static_cast<unsigned char>(calls.size() - i), 0));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  if (descriptor != -1) {
    // The low word of the first argument on this little-endian machine.
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(descriptor), 1, 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  filter.push_back(
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & 0xFFFF)));
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

pid_t spawn(const Child& child) {
  // Everything execve needs is made before the child, which then only makes
  // calls of the system.
  std::vector<std::string> argv = child.argv;
  std::vector<std::string> env = child.env.value_or(std::vector<std::string>{});
  std::vector<char*> argv_list = c_strings(argv);
  std::vector<char*> env_list = c_strings(env);
  char** envp = child.env ? env_list.data() : environ;
  // A copy of the harness costs its pages' tables, a good part of a short
  // run's time: a child that only starts a program borrows the harness's
  // memory instead, and the harness waits until the program has started.
  bool copied = argv.empty() || child.start_gate != -1;
  pid_t pid = copied ? fork() : vfork();
  if (pid != 0) return pid;
  if (!set_up(child)) _exit(127);
  char byte;
  if (child.start_gate != -1 && read(child.start_gate, &byte, 1) != 1) _exit(127);
  if (argv.empty()) _exit(child.body ? child.body() : 0);
  if (child.handed > 3) (void)close_range(3, static_cast<unsigned>(child.handed) - 1, 0);
  (void)close_range(child.handed >= 3 ? static_cast<unsigned>(child.handed) + 1 : 3, ~0U, 0);
  execve(argv_list[0], argv_list.data(), envp);
  _exit(127);
}

int wait_for(pid_t pid) {
  // Waiting for no process in particular would take another child's status.
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR) return -1;
  }
  return status;
}

bool holds_open_or_ended(pid_t pid, const std::string& path) {
  std::string proc = "/proc/" + std::to_string(pid);
  for (int tries = 0; tries < 500; ++tries) {
    std::string stat = read_file(proc + "/stat").value_or("");
    std::size_t state = stat.rfind(')');
    if (state == std::string::npos || state + 2 >= stat.size() || stat[state + 2] == 'Z')
      return true;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", error))
      if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
    usleep(10 * 1000);
  }
  return false;
}

void end(pid_t pid) {
  if (pid <= 0) return;
  (void)kill(pid, SIGKILL);
  (void)wait_for(pid);
}

}  // namespace dakro_test
