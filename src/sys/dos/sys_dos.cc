// The operating system on MS-DOS through INT 21h: file handles, EXEC and the
// console, for a real-mode program in one 64 KiB segment.
#include <cstdint>

#include "sys/dos/start_dos.h"
#include "sys/sys.h"

// Set once a write to a file opened for appending (the score file) begins:
// the start-up's Ctrl-C handler ends a run with 253 until then, and lets it
// go on to its end from then on.
extern "C" {
std::uint8_t dakro_record_begun;
}

namespace sys {

namespace {

// The registers of one DOS call, in and out.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// Makes the call; false when DOS reports an error, whose code is then in ax.
// Pointers are offsets in the program's segment, which DS holds. Inlined,
// like the helpers that make a call, so that the registers stay registers:
// under an emulator each instruction that moves them through memory costs a
// run about as much as a cycle of the job's own.
[[gnu::always_inline]] inline bool dos(Registers& r) {
  bool failed;
  asm volatile("int $0x21"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(failed)
               :
               : "esi", "edi", "memory");
  return !failed;
}

std::uint16_t offset_of(const void* pointer) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::uint16_t handle_of(Handle handle) { return static_cast<std::uint16_t>(handle); }

Result failure(std::uint16_t code) {
  switch (code) {
    case 2:  // file not found
    case 3:  // path not found
      return Result::missing;
    case 4:  // too many open files
    case 8:  // insufficient memory
      return Result::no_resources;
    case 0x50:  // file exists
      return Result::exists;
    default:
      return Result::failed;
  }
}

// A handle's identity is the true name of its file, the one name that DOS
// makes of every way of naming it (drive, current folder, "." and "..", case,
// a name cut to 8.3). A true name takes up to 128 bytes and an identity holds
// numbers, so the true names of the files open now are kept here, each once,
// and an identity is the number of its entry: two handles have the same
// identity only when DOS gave their names the same true name.
constexpr std::size_t true_name_size = 128;
// As many as a run has named files open at once (the expected answer, the
// score file and the tested file), and one for a name just asked.
constexpr std::uint8_t true_name_count = 4;
constexpr std::uint16_t handle_count = 20;  // a DOS process's handle table

[[gnu::section(".bss.unzeroed")]] char true_names[true_name_count][true_name_size];
// How many handles name each entry's file: an entry that none names is free.
std::uint8_t holders[true_name_count];
// By handle: 1 + the entry of its file's true name; 0 when it is not known.
std::uint8_t true_name_of[handle_count];

bool true_name(const char* name, char* canonical) {
  bool failed;
  std::uint16_t ax = 0x6000, si = offset_of(name), di = offset_of(canonical);
  asm volatile("int $0x21"
               : "+a"(ax), "+S"(si), "+D"(di), "=@ccc"(failed)
               :
               : "ebx", "ecx", "edx", "memory");
  return !failed;
}

bool same_name(const char* a, const char* b) {
  while (*a == *b && *a != '\0') ++a, ++b;
  return *a == *b;
}

// Tells `handle`, just opened under `name`, its identity.
void remember_true_name(const char* name, std::uint16_t handle) {
  if (handle >= handle_count) return;
  std::uint8_t free_entry = 0;
  while (free_entry < true_name_count && holders[free_entry] != 0) ++free_entry;
  if (free_entry == true_name_count || !true_name(name, true_names[free_entry])) return;
  std::uint8_t entry = 0;
  while (entry != free_entry &&
         (holders[entry] == 0 || !same_name(true_names[entry], true_names[free_entry])))
    ++entry;
  ++holders[entry];
  true_name_of[handle] = static_cast<std::uint8_t>(entry + 1);
}

void forget_true_name(std::uint16_t handle) {
  if (handle >= handle_count || true_name_of[handle] == 0) return;
  --holders[true_name_of[handle] - 1];
  true_name_of[handle] = 0;
}

[[gnu::always_inline]] inline Result opened(Registers& r, Handle& handle) {
  if (!dos(r)) return failure(r.ax);
  handle = r.ax;
  return Result::done;
}

// What DOS does not remember of a handle: whether it was opened for
// appending, and whether its file had the read-only attribute then (only
// the name tells it). A bit for each handle: a program has 20 unless it asks
// DOS for more, which this one never does.
std::uint32_t appending_handles = 0;
std::uint32_t read_only_handles = 0;

std::uint32_t bit_of(Handle handle) { return std::uint32_t{1} << (handle & 31); }

Result opened_with_true_name(Registers& r, const char* name, Handle& handle) {
  Result result = opened(r, handle);
  if (result == Result::done) remember_true_name(name, handle_of(handle));
  return result;
}

// Opens `name` for appending and remembers it so.
[[gnu::always_inline]] inline Result opened_for_appending(Registers& r, const char* name,
                                                          Handle& handle, bool read_only) {
  Result result = opened_with_true_name(r, name, handle);
  if (result != Result::done) return result;
  appending_handles |= bit_of(handle);
  if (read_only) read_only_handles |= bit_of(handle);
  return result;
}

}  // namespace

// Sharing mode "compatibility": other programs may use the files too. A
// device may be named with a colon after it (`NUL:`), which not every DOS
// takes in an open; the name is opened without it. A drive alone (`C:`) is
// no file either way.
Result open_for_reading(const char* name, Handle& handle) {
  std::size_t length = 0;
  while (name[length] != '\0') ++length;
  char device[128];
  if (length > 2 && length < sizeof device && name[length - 1] == ':') {
    for (std::size_t i = 0; i + 1 < length; ++i) device[i] = name[i];
    device[length - 1] = '\0';
    name = device;
  }
  Registers r{.ax = 0x3D00, .dx = offset_of(name)};
  return opened_with_true_name(r, name, handle);
}

// DOS refuses to open a directory for writing, and a file with the
// read-only attribute on its own disks; a DOS on another file system (the
// FAT image driver of an emulator, a network drive) may open such a file all
// the same, so the attribute is asked first, for file_status to tell. A
// handle does not tell it later: only the name does.
Result open_for_appending(const char* name, Handle& handle) {
  constexpr std::uint16_t read_only = 0x01;
  Registers attributes{.ax = 0x4300, .dx = offset_of(name)};
  bool refused = dos(attributes) && (attributes.cx & read_only) != 0;
  Registers r{.ax = 0x3D01, .dx = offset_of(name)};
  return opened_for_appending(r, name, handle, refused);
}

// Function 5Bh creates only a new file: 3Ch would empty an existing one.
Result create_for_appending(const char* name, Handle& handle) {
  Registers r{.ax = 0x5B00, .cx = 0, .dx = offset_of(name)};
  return opened_for_appending(r, name, handle, false);
}

namespace {

bool move(Handle handle, std::uint8_t from, std::int32_t distance, std::uint32_t& position) {
  auto d = static_cast<std::uint32_t>(distance);
  Registers r{.ax = static_cast<std::uint16_t>(0x4200 | from),
              .bx = handle_of(handle),
              .cx = static_cast<std::uint16_t>(d >> 16),
              .dx = static_cast<std::uint16_t>(d)};
  if (!dos(r)) return false;
  position = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
  return true;
}

constexpr std::uint8_t from_start = 0, from_here = 1, from_end = 2;

// One call moves at most 64 KiB - 1 bytes.
std::uint16_t chunk(std::size_t size) {
  return static_cast<std::uint16_t>(size > 0xFFFF ? 0xFFFF : size);
}

}  // namespace

Result read(Handle handle, unsigned char* bytes, std::size_t size, std::size_t& count) {
  Registers r{.ax = 0x3F00, .bx = handle_of(handle), .cx = chunk(size), .dx = offset_of(bytes)};
  if (!dos(r)) return Result::failed;
  count = r.ax;
  return Result::done;
}

Result wait_for_input(Handle, int) {
  // DOS has no pipes: a read never says that it would wait, and a device
  // reads at once.
  return Result::done;
}

Result write(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count) {
  count = 0;
  // Writing no bytes would cut the file short where it stands.
  if (size == 0) return Result::done;
  // DOS has no appending handles: the write is preceded by a move to the end.
  std::uint32_t end;
  if ((appending_handles & bit_of(handle)) != 0) {
    // The record is on its way: a Ctrl-C from now on lets the run end with it.
    dakro_record_begun = 1;
    if (!move(handle, from_end, 0, end)) return Result::failed;
  }
  Registers r{.ax = 0x4000, .bx = handle_of(handle), .cx = chunk(size), .dx = offset_of(bytes)};
  if (!dos(r)) return Result::failed;
  count = r.ax;
  return Result::done;
}

namespace {

// The ticks of the days before the one of the last reading, and that reading.
std::uint64_t ticks_of_days_before = 0;
std::uint32_t last_ticks = 0;
// The ticks of a day: 24 hours of the timer's 18.2 ticks a second.
constexpr std::uint32_t ticks_a_day = 0x1800B0;

}  // namespace

// Nothing here answers busy; the clock and the sleep serve the bounds above.
// The BIOS counts the timer's ticks since midnight, about 18.2 a second, in
// the double word at 0040:006C, and starts again from 0 at midnight: a
// reading smaller than the last one is of the next day.
std::uint64_t milliseconds() {
  std::uint32_t ticks;
  asm volatile("movw %w1, %%fs\n\tmovl %%fs:0x6C, %0" : "=r"(ticks) : "r"(std::uint16_t{0x40}));
  if (ticks < last_ticks) ticks_of_days_before += ticks_a_day;
  last_ticks = ticks;
  return (ticks_of_days_before + ticks) * 55;
}

void sleep(int milliseconds) {
  std::uint64_t from = sys::milliseconds();
  while (sys::milliseconds() - from < static_cast<std::uint64_t>(milliseconds)) {
  }
}

namespace {

// The device information word of a handle, or nothing when it is not open.
bool device_information(std::uint16_t handle, std::uint16_t& information) {
  Registers r{.ax = 0x4400, .bx = handle};
  if (!dos(r)) return false;
  information = r.dx;
  return true;
}

constexpr std::uint16_t character_device = 0x80;
constexpr std::uint16_t console_input = 0x01;
constexpr std::uint16_t null_device = 0x04;

}  // namespace

void prepare_standard_handles() {
  // A vanished reader cannot end a DOS program: there is nothing to prepare.
}

Handle standard_input_handle() { return 0; }

Handle standard_output_handle() { return 1; }

Handle standard_error_handle() { return 2; }

bool fill_closed_standard_handle() {
  // An open takes the lowest free handle, which is the first closed standard
  // handle's when one is closed.
  Registers r{.ax = 0x3D02, .dx = offset_of("NUL")};
  Handle placeholder = 0;
  if (opened(r, placeholder) != Result::done) return false;
  if (placeholder <= 2) return true;
  close(placeholder);
  return false;
}

// DOS has no pipes to reach: every file it opens is one by its name.
Result handed_over(const char*, Handle, const Identity&, bool& handed) {
  handed = true;
  return Result::done;
}

Result duplicate(Handle handle, Handle& copy) {
  Registers r{.ax = 0x4500, .bx = handle_of(handle)};
  Result result = opened(r, copy);
  if (result != Result::done) return result;
  if ((appending_handles & bit_of(handle)) != 0) appending_handles |= bit_of(copy);
  if ((read_only_handles & bit_of(handle)) != 0) read_only_handles |= bit_of(copy);
  std::uint16_t from = handle_of(handle), to = handle_of(copy);
  if (from < handle_count && true_name_of[from] != 0 && to < handle_count) {
    true_name_of[to] = true_name_of[from];
    ++holders[true_name_of[from] - 1];
  }
  return result;
}

Result file_status(Handle handle, FileStatus& status) {
  // DOS opens no directory as a file. The size is left unknown: telling it
  // would cost two moves of the file position, and a read finds the end. The
  // read-only attribute is the one its name told when it was opened for
  // appending.
  std::uint16_t information;
  if (!device_information(handle_of(handle), information)) return Result::failed;
  // Field by field, every field: a whole new status would be built and then
  // copied. DOS has no files that take only appends.
  if ((information & character_device) == 0)
    status.kind = Kind::ordinary;
  else
    status.kind = (information & null_device) != 0 ? Kind::device : Kind::terminal;
  std::uint16_t number = handle_of(handle);
  if (number < handle_count && true_name_of[number] != 0)
    status.identity = {0, true_name_of[number], true};
  else
    status.identity = {};
  status.size = 0;
  status.writable = (read_only_handles & bit_of(handle)) == 0;
  status.takes_only_appends = false;
  return Result::done;
}

bool is_character_device(Handle handle) {
  std::uint16_t information;
  return device_information(handle_of(handle), information) &&
         (information & character_device) != 0;
}

bool position_and_size(Handle handle, std::uint64_t& position, std::uint64_t& size) {
  // A program's appends always move to the end first, so the moves here
  // leave nothing out of place.
  std::uint32_t at, end;
  std::uint16_t information;
  if (!device_information(handle_of(handle), information) ||
      (information & character_device) != 0 || !move(handle, from_here, 0, at) ||
      !move(handle, from_end, 0, end))
    return false;
  position = at;
  size = end;
  return true;
}

// DOS has no limit on a file's size to tell beforehand.
bool room_at_end(Handle, std::uint64_t) { return true; }

Result truncate(Handle handle, std::uint64_t size) {
  // A write of no bytes cuts the file where the handle stands.
  std::uint32_t at;
  if (!move(handle, from_start, static_cast<std::int32_t>(size), at)) return Result::failed;
  Registers r{.ax = 0x4000, .bx = handle_of(handle), .cx = 0, .dx = 0};
  return dos(r) ? Result::done : Result::failed;
}

void close(Handle handle) {
  Registers r{.ax = 0x3E00, .bx = handle_of(handle)};
  (void)dos(r);
  appending_handles &= ~bit_of(handle);
  read_only_handles &= ~bit_of(handle);
  forget_true_name(handle_of(handle));
}

Result remove(const char* name) {
  Registers r{.ax = 0x4100, .dx = offset_of(name)};
  return dos(r) ? Result::done : Result::failed;
}

// DOS keeps a write in its buffers and writes them out when the file is
// closed; a disk that refuses them (write-protected) is found only then. A
// close at the end of the process would meet that error after DOS has given
// the caller its critical-error handler back, and the run would never end:
// the close is made here, under the program's handler, which fails it. DOS
// then drops the buffers, and the file stays as it was. The handle is not
// used again, so what close forgets of it is left: under an emulator each
// instruction costs a run.
Result finish_writing(Handle handle) {
  Registers r{.ax = 0x3E00, .bx = handle_of(handle)};
  return dos(r) ? Result::done : Result::failed;
}

const char* environment_variable(const char* name) {
  // The environment lies outside the program's segment: the value is copied
  // in. DOS command lines are at most 127 bytes, so a value set from one fits.
  [[gnu::section(".bss.unzeroed")]] static char value[256];
  std::uint16_t segment = dakro_psp.environment;
  std::uint16_t at = 0;
  while (far_byte(segment, at) != 0) {
    std::uint16_t i = 0;
    while (name[i] != '\0' && far_byte(segment, static_cast<std::uint16_t>(at + i)) ==
                                  static_cast<unsigned char>(name[i]))
      ++i;
    bool found = name[i] == '\0' && far_byte(segment, static_cast<std::uint16_t>(at + i)) == '=';
    at = static_cast<std::uint16_t>(at + i);
    if (found) {
      ++at;
      std::size_t length = 0;
      for (; far_byte(segment, at) != 0; ++at) {
        if (length + 1 == sizeof value) return nullptr;
        value[length++] = static_cast<char>(far_byte(segment, at));
      }
      value[length] = '\0';
      return value;
    }
    while (far_byte(segment, at) != 0) ++at;
    ++at;
  }
  return nullptr;
}

}  // namespace sys

// Where the stack pointer waits while EXEC runs the child, which leaves the
// registers undefined; reached through CS, the one segment register that EXEC
// gives back.
extern "C" {
[[gnu::section(".bss.unzeroed")]] std::uint32_t dakro_saved_esp;
}

namespace sys {

namespace {

struct [[gnu::packed]] ExecParameters {
  std::uint16_t environment;  // 0: a copy of the program's own
  std::uint16_t tail_offset, tail_segment;
  std::uint16_t fcb1_offset, fcb1_segment;
  std::uint16_t fcb2_offset, fcb2_segment;
};

std::uint16_t program_segment() {
  std::uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// True when `name` ends in .COM or .EXE, in any case: EXEC loads whatever
// file it is given as a program image, and a batch or text file run so
// never comes back.
bool names_a_program(const char* name) {
  std::size_t length = 0;
  while (name[length] != '\0') ++length;
  if (length < 4 || name[length - 4] != '.') return false;
  // Clearing bit 5 makes a letter upper case, and no other byte C, E, M, O or X.
  auto is = [&](const char* extension) {
    for (std::size_t i = 0; i < 3; ++i)
      if ((name[length - 3 + i] & ~0x20) != extension[i]) return false;
    return true;
  };
  return is("COM") || is("EXE");
}

}  // namespace

void run_and_wait(const char* program, const char* const* args) {
  if (!names_a_program(program)) return;
  // The child's command tail: a length byte, the arguments each after a
  // blank, and a CR that the length does not count.
  char tail[128];
  std::size_t length = 0;
  for (const char* const* arg = args + 1; *arg != nullptr; ++arg) {
    if (length + 1 >= sizeof tail - 1) return;
    tail[1 + length++] = ' ';
    for (const char* c = *arg; *c != '\0'; ++c) {
      if (length + 1 >= sizeof tail - 1) return;
      tail[1 + length++] = *c;
    }
  }
  tail[0] = static_cast<char>(length);
  tail[1 + length] = '\r';

  std::uint16_t segment = program_segment();
  ExecParameters parameters{0,       offset_of(tail),
                            segment, offset_of(dakro_psp.first_file_control_block),
                            segment, offset_of(dakro_psp.second_file_control_block),
                            segment};
  // EBP cannot be named as clobbered, so it is saved on the stack with the
  // stack itself saved through CS.
  std::uint16_t ax = 0x4B00;
  asm volatile(
      "pushl %%ebp\n\t"
      "movl %%esp, %%cs:dakro_saved_esp\n\t"
      "int $0x21\n\t"
      "movw %%cs, %%bp\n\t"
      "movw %%bp, %%ss\n\t"
      "movl %%cs:dakro_saved_esp, %%esp\n\t"
      "movw %%bp, %%ds\n\t"
      "movw %%bp, %%es\n\t"
      "popl %%ebp"
      : "+a"(ax)
      : "d"(offset_of(program)), "b"(offset_of(&parameters))
      : "ecx", "esi", "edi", "memory", "cc");
}

bool input_is_terminal() {
  std::uint16_t information;
  return device_information(0, information) && (information & character_device) != 0 &&
         (information & console_input) != 0;
}

void wait_for_key() {
  // Function 07h reads without echo and without the Ctrl-C check, so Ctrl-C
  // is a key like any other. An extended key comes as 0 and a second byte.
  Registers r{.ax = 0x0700};
  (void)dos(r);
  if ((r.ax & 0xFF) != 0) return;
  r.ax = 0x0700;
  (void)dos(r);
}

[[noreturn]] void end_process(int status) {
  Registers r{.ax = static_cast<std::uint16_t>(0x4C00 | (status & 0xFF))};
  (void)dos(r);
  __builtin_unreachable();
}

}  // namespace sys
