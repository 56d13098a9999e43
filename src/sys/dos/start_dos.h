// What the DOS start-up leaves for the system file: the program segment
// prefix and a way to read the memory outside the program's segment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

/// The program segment prefix that DOS puts in front of the program; the
/// program's one segment starts with it, so it lies at offset 0.
struct ProgramSegmentPrefix {
  unsigned char before_environment[0x2C];
  /// The segment of the environment: NAME=value strings, each ending with a
  /// NUL, then an empty one, a word and the program's path.
  std::uint16_t environment;
  unsigned char before_file_control_blocks[0x5C - 0x2E];
  /// The two file control blocks that DOS filled from the command tail.
  unsigned char first_file_control_block[0x10];
  unsigned char second_file_control_block[0x14];
  unsigned char tail_length;
  /// The command tail: what followed the program's name, ending with a CR.
  char tail[127];
};
static_assert(offsetof(ProgramSegmentPrefix, environment) == 0x2C &&
              offsetof(ProgramSegmentPrefix, tail_length) == 0x80 &&
              sizeof(ProgramSegmentPrefix) == 0x100);

}  // namespace sys

extern "C" sys::ProgramSegmentPrefix dakro_psp;

namespace sys {

/// The byte at `segment`:`offset`, anywhere in the first megabyte.
inline unsigned char far_byte(std::uint16_t segment, std::uint16_t offset) {
  unsigned char byte;
  asm("movw %w1, %%fs\n\tmovb %%fs:(%w2), %0" : "=q"(byte) : "r"(segment), "b"(offset));
  return byte;
}

}  // namespace sys
