/* What the benchmark's raw floor (floor_raw.c) is built on: the
 * kernel's calls made directly on x86-64 Linux, with no C library, and the
 * entry point, which hands the start's stack to the floor's dakro_floor.
 * Not part of the program. */
#pragma once

static inline long kernel(long number, long a, long b, long c) {
  long result;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(number), "D"(a), "S"(b), "d"(c)
                   : "rcx", "r11", "memory");
  return result;
}

enum { sys_read = 0, sys_write = 1, sys_open = 2, sys_exit_group = 231 };
enum { o_wronly = 01, o_creat = 0100, o_append = 02000 };

__asm__(
    ".globl _start\n"
    "_start:\n"
    "\tmov %rsp, %rdi\n"
    "\tand $-16, %rsp\n"
    "\tcall dakro_floor\n");
