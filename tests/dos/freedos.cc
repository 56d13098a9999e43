// The FreeDOS back end: each run boots a copy of FreeDOS's floppy on QEMU's
// emulated PC, with drive C: a FAT16 disk image made from the run's directory
// and drive D: one that holds the program, the batch file and the console.
// mtools fills the images and reads them back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "e2e/backend.h"
#include "support/spawn.h"

namespace dakro_test {

namespace {

namespace fs = std::filesystem;

// The partition of each disk starts at sector 63 of a geometry of 16 heads
// and 63 sectors a track, which the kernel reads without complaint.
constexpr std::uint64_t sector = 512;
constexpr std::uint64_t partition_start = 63;
const std::string partition = "@@" + std::to_string(partition_start * sector);

// The smallest disk with 2 KiB clusters that FAT16 allows, and one near the
// largest.
constexpr std::uint64_t smallest_disk_kib = 16 << 10;
constexpr std::uint64_t largest_disk_kib = 120 << 10;

// The start-up files of the boot floppy. The shell gets room for an
// environment of 32000 bytes (FreeCom takes no more), and the run's batch
// file is on D:, since the floppy has little room left.
const char* const config_sys =
    "SWITCHES=/N\r\nDOS=HIGH\r\nDEVICE=\\FDOS\\HIMEM.EXE\r\nFILES=20\r\nBUFFERS=20\r\n"
    "SHELL=A:\\COMMAND.COM /E:32000 /MSG /P\r\n";
const char* const autoexec_bat = "@echo off\r\nC:\r\ncall D:\\RUN.BAT\r\nA:\\EXIT.COM\r\n";

// EXIT.COM: mov dx,0F4h / mov al,0 / out dx,al / mov ax,4C00h / int 21h.
// With QEMU's isa-debug-exit device at port F4h the write ends the emulator
// at once, with status 0 * 2 + 1.
const std::string exit_com("\xBA\xF4\x00\xB0\x00\xEE\xB8\x00\x4C\xCD\x21", 11);
constexpr int qemu_ended_by_exit_com = 1;

// Runs one of mtools' commands or mkfs.fat, its output to `output` when
// given, else nowhere. Returns its exit status, or -1.
int run_tool(std::vector<std::string> argv, std::string* output = nullptr) {
  int said[2];
  if (pipe2(said, O_CLOEXEC) != 0) return -1;
  pid_t child =
      spawn({.argv = std::move(argv),
             .env = {{"MTOOLS_NO_VFAT=1", "MTOOLS_SKIP_CHECK=1", "PATH=/usr/bin:/bin"}},
             .handles = {null_device, output != nullptr ? said[1] : null_device, null_device}});
  (void)close(said[1]);
  char block[4096];
  for (;;) {
    ssize_t count = read(said[0], block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    if (output != nullptr) output->append(block, static_cast<std::size_t>(count));
  }
  (void)close(said[0]);
  int status = wait_for(child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The DOS name of a path relative to a drive's root.
std::string dos_name(const fs::path& relative) {
  std::string name = "::/" + relative.generic_string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

// A disk of `kib` KiB for the partition, with a partition table whose one
// entry (FAT16, active) holds it, formatted with 2 KiB clusters.
bool make_disk(const std::string& path, std::uint64_t kib) {
  std::uint64_t sectors = kib * 1024 / sector;
  std::string table(sector, '\0');
  std::string entry = {'\x80', 1, 1, 0, 6, '\xFE', '\xFF', '\xFF'};
  for (std::uint64_t value : {partition_start, sectors})
    for (int shift = 0; shift < 32; shift += 8) entry += static_cast<char>(value >> shift & 0xFF);
  table.replace(446, entry.size(), entry);
  table[510] = '\x55';
  table[511] = '\xAA';
  write_file(path, table);
  std::error_code failed;
  fs::resize_file(path, (partition_start + sectors) * sector, failed);
  return !failed && run_tool({settings().mkfs_fat, "-F", "16", "-s", "4", "-g", "16/63", "--offset",
                              std::to_string(partition_start), "-h",
                              std::to_string(partition_start), path, std::to_string(kib)}) == 0;
}

std::uint64_t bytes_in(const fs::path& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

// Copies `folder` into the image at `image` (with its partition's offset),
// each file that grants no write access with the read-only attribute and
// every file with the attributes the run names.
bool copy_in(const fs::path& folder, const std::string& image, const Invocation& run) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = dos_name(fs::relative(entry.path(), folder));
    if (entry.is_directory()) {
      if (run_mtools("mmd", {"-i", image, name}) != 0) return false;
      continue;
    }
    if (run_mtools("mcopy", {"-o", "-i", image, entry.path().string(), name}) != 0) return false;
    std::string attributes;
    if ((entry.status().permissions() & fs::perms::owner_write) == fs::perms::none)
      attributes = "r";
    auto named =
        run.freedos.dos_attributes.find(fs::relative(entry.path(), folder).generic_string());
    if (named != run.freedos.dos_attributes.end()) attributes += named->second;
    for (char attribute : attributes)
      if (run_mtools("mattrib", {"-i", image, std::string("+") + attribute, name}) != 0)
        return false;
  }
  return true;
}

// Takes every free cluster of the image with one file.
bool fill(const std::string& image, const std::string& scratch) {
  std::string listing;
  if (run_mtools("mdir", {"-i", image, "::/"}, &listing) != 0) return false;
  std::size_t end = listing.find("bytes free");
  if (end == std::string::npos) return false;
  std::size_t start = listing.rfind('\n', end);
  std::string digits;
  for (char c : listing.substr(start + 1, end - start - 1))
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  std::error_code failed;
  write_file(scratch, "");
  fs::resize_file(scratch, std::stoull(digits), failed);
  return !failed && run_mtools("mcopy", {"-i", image, scratch, "::/FILLER"}) == 0;
}

// The images of a run, beside its console file.
struct Images {
  std::string floppy, b, c, d;
};

Images images_of(const std::string& console_path) {
  return {console_path + ".a.img", console_path + ".b.img", console_path + ".c.img" + partition,
          console_path + ".d.img" + partition};
}

std::string file_of(const std::string& image) { return image.substr(0, image.find("@@")); }

// Makes the three disks of a run; false when a step fails.
bool make_disks(const ScopedTempDir& dir, const Invocation& run, const std::string& console_path) {
  Images images = images_of(console_path);
  std::string scratch = console_path + ".tmp";
  std::error_code failed;
  fs::copy_file(settings().boot_image, images.floppy, fs::copy_options::overwrite_existing, failed);
  // The copy must be writable whatever the mode of the image it came from.
  fs::permissions(images.floppy, fs::perms::owner_read | fs::perms::owner_write, failed);
  if (failed) return false;
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"CONFIG.SYS", config_sys},
                                    {"AUTOEXEC.BAT", autoexec_bat},
                                    {"EXIT.COM", exit_com}}) {
    write_file(scratch, bytes);
    if (run_mtools("mcopy", {"-o", "-i", images.floppy, scratch, std::string("::/") + name}) != 0)
      return false;
  }

  std::uint64_t kib = std::max(smallest_disk_kib, (2 * bytes_in(dir.path()) >> 10) + (8 << 10));
  if (kib > largest_disk_kib) {
    ADD_FAILURE() << "the files of the run do not fit a FAT16 disk";
    return false;
  }
  if (!make_disk(file_of(images.c), kib) || !copy_in(dir.path(), images.c, run)) return false;
  if (run.freedos.full_disk && !fill(images.c, scratch)) return false;

  fs::remove(images.b, failed);
  if (run.freedos.drive_b == DriveB::write_protected &&
      (run_tool({settings().mkfs_fat, "-C", images.b, "720"}) != 0 ||
       !copy_in(dir.path(), images.b, run)))
    return false;

  write_file(scratch, dos_batch(run, "D:\\DAKRO.EXE", "D:\\CONSOLE", "D:\\STATUS"));
  return make_disk(file_of(images.d), smallest_disk_kib) &&
         run_mtools("mcopy", {"-i", images.d, scratch, "::/RUN.BAT"}) == 0 &&
         run_mtools("mcopy", {"-i", images.d, settings().program, "::/DAKRO.EXE"}) == 0;
}

// Copies `name` out of the image to `host`; false when the image has no such file.
bool copy_out(const std::string& image, const std::string& name, const std::string& host) {
  return run_mtools("mcopy", {"-o", "-n", "-i", image, name, host}) == 0;
}

// Sends `command` to QEMU's monitor on `monitor`, unless it is empty, and
// reads its answer up to the next prompt. Empty when the monitor is gone.
std::string ask_monitor(int monitor, const std::string& command) {
  std::string line = command + "\n";
  if (!command.empty() &&
      write(monitor, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    return "";
  std::string answer;
  char block[1024];
  while (answer.find("(qemu)") == std::string::npos) {
    ssize_t count = read(monitor, block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return "";
    answer.append(block, static_cast<std::size_t>(count));
  }
  return answer;
}

// The bytes that the PC has read of its first hard disk, drive C:, as QEMU's
// monitor tells them; -1 when it does not.
long long bytes_read_of_c(int monitor) {
  std::string stats = ask_monitor(monitor, "info blockstats");
  std::size_t disk = stats.find("ide0-hd0:");
  std::size_t at = disk == std::string::npos ? disk : stats.find("rd_bytes=", disk);
  return at == std::string::npos ? -1 : std::atoll(stats.c_str() + at + 9);
}

// Connects to QEMU's monitor at `path` once `qemu` has made it, asks it how
// much of drive C: the PC has read, and once that is `after` bytes types
// `key`. Gives up when QEMU ends.
void type_when_read(const std::string& path, const std::string& key, std::uint64_t after,
                    pid_t qemu) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int monitor = -1;
  while (kill(qemu, 0) == 0) {
    monitor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (monitor < 0) return;
    if (connect(monitor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    (void)close(monitor);
    monitor = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (monitor < 0) return;
  // Its greeting ends with the first prompt.
  (void)ask_monitor(monitor, "");
  for (;;) {
    long long read_so_far = bytes_read_of_c(monitor);
    if (read_so_far < 0) break;
    if (static_cast<std::uint64_t>(read_so_far) >= after) {
      (void)ask_monitor(monitor, "sendkey " + key);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  (void)close(monitor);
}

}  // namespace

int run_mtools(const std::string& command, std::vector<std::string> args, std::string* output) {
  args.insert(args.begin(), {settings().mtools, "-c", command});
  return run_tool(args, output);
}

std::string why_freedos_cannot_run() {
  std::error_code ignored;
  if (!fs::is_regular_file(settings().boot_image, ignored))
    return "no FreeDOS boot floppy at " + settings().boot_image;
  return "";
}

StartedRun start_freedos(const ScopedTempDir& dir, const Invocation& run,
                         const std::string& console_path) {
  if (!make_disks(dir, run, console_path)) {
    ADD_FAILURE() << "the disks of the run could not be made";
    return {};
  }
  Images images = images_of(console_path);
  // The slowest run, the huge environment's, takes an eighth of the bound on
  // a free core. A reset ends the run rather than booting again.
  std::vector<std::string> argv{settings().timeout, "-k", "5", "120", settings().emulator};
  for (const char* option : {"-display", "none", "-nodefaults", "-no-reboot", "-m", "16", "-boot",
                             "a", "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"})
    argv.push_back(option);
  for (const std::string& drive : {"file=" + images.floppy + ",if=floppy,index=0",
                                   "file=" + file_of(images.c) + ",if=ide,index=0",
                                   "file=" + file_of(images.d) + ",if=ide,index=1"})
    argv.insert(argv.end(), {"-drive", drive + ",format=raw"});
  if (run.freedos.drive_b == DriveB::empty)
    argv.insert(argv.end(), {"-drive", "if=floppy,index=1"});
  if (run.freedos.drive_b == DriveB::write_protected)
    argv.insert(argv.end(),
                {"-drive", "file=" + images.b + ",if=floppy,index=1,format=raw,readonly=on"});
  std::vector<std::string> env{"PATH=/usr/bin:/bin"};
  if (run.freedos.typed_key.empty())
    return start_emulator(std::move(argv), std::move(env), console_path);
  // A key typed at a moment of the run: the run's process starts QEMU with
  // its monitor on a socket, types the key through it and then ends with
  // QEMU's status.
  std::string monitor = console_path + ".mon";
  argv.insert(argv.end(), {"-monitor", "unix:" + monitor + ",server,nowait"});
  pid_t typist =
      spawn({.handles = {null_device, null_device, null_device}, .body = [&] {
               pid_t qemu = spawn(
                   {.argv = argv, .env = env, .handles = {null_device, null_device, null_device}});
               if (qemu < 0) return 125;
               type_when_read(monitor, run.freedos.typed_key, run.freedos.typed_after, qemu);
               int status = wait_for(qemu);
               return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
             }});
  return {typist, console_path, {}};
}

int finish_freedos(const ScopedTempDir& dir, const StartedRun& started, int emulator_status) {
  if (emulator_status != qemu_ended_by_exit_com) {
    ADD_FAILURE() << "QEMU ended with " << emulator_status
                  << " before the batch file's end (124: the time bound)";
    return -1;
  }
  Images images = images_of(started.console_path);
  std::string status_path = started.console_path + ".st";
  if (!copy_out(images.d, "::/CONSOLE", started.console_path)) write_file(started.console_path, "");
  int status = copy_out(images.d, "::/STATUS", status_path) ? dos_status(status_path) : -1;

  // The score file comes back under the tests' name, keeping the mode of the
  // file it replaces; a folder in its place stays as it is.
  std::string score = dir / "punctaj.txt";
  std::string copied = started.console_path + ".score";
  std::error_code ignored;
  if (fs::is_directory(score, ignored) || !copy_out(images.c, "::/PUNCTAJ.TXT", copied))
    return status;
  std::optional<std::string> before = read_file(score);
  std::optional<std::string> after = read_file(copied);
  if (before == after) return status;
  fs::perms mode = before ? fs::status(score).permissions()
                          : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read;
  fs::remove(score, ignored);
  write_file(score, after.value_or(""));
  fs::permissions(score, mode, ignored);
  return status;
}

}  // namespace dakro_test
