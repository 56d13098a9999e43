// Small DOS programs, as the bytes of .COM files, that stand for other
// programs on a grader's DOS machine: a command interpreter, or a program
// run before the checker in the same DOS session.
#pragma once

#include <string>

namespace dakro_test {

/// TAIL.COM: when a CR follows its command tail, as it does for every program
/// that DOS starts, writes the tail to standard output; then ends with
/// ERRORLEVEL 0.
inline const std::string tail_com(
    "\x8A\x1E\x80\x00"      // mov bl,[80h]: the tail's length
    "\x30\xFF"              // xor bh,bh
    "\x80\xBF\x81\x00\x0D"  // cmp byte [bx+81h],0Dh
    "\x75\x10"              // jne quit
    "\xB4\x40"              // mov ah,40h: write
    "\xBB\x01\x00"          // mov bx,1
    "\x8A\x0E\x80\x00"      // mov cl,[80h]
    "\x30\xED"              // xor ch,ch
    "\xBA\x81\x00"          // mov dx,81h
    "\xCD\x21"              // int 21h
    "\xB8\x00\x4C"          // quit: mov ax,4C00h
    "\xCD\x21",             // int 21h
    34);

/// The code of FILL.COM before TAIL.COM's: unless its block is smaller than
/// the 64 KiB that a .COM program may take for granted (then it ends at once),
/// fills the whole block from the first paragraph past its 71 bytes of code
/// to the end, its stack included, with A5h bytes.
inline const std::string fill_block(
    "\xA1\x02\x00"      // mov ax,[2]: the segment past its block
    "\x8C\xCA"          // mov dx,cs
    "\x29\xD0"          // sub ax,dx
    "\x3D\x00\x10"      // cmp ax,1000h
    "\x72\x36"          // jb quit
    "\x8B\x1E\x02\x00"  // mov bx,[2]
    "\x83\xC2\x15"      // add dx,15h: the first paragraph past the code
    "\xB8\xA5\xA5"      // mov ax,0A5A5h
    "\xFC"              // cld
    "\x8E\xC2"          // fill: mov es,dx
    "\x31\xFF"          // xor di,di
    "\xB9\x08\x00"      // mov cx,8
    "\xF3\xAB"          // rep stosw
    "\x42"              // inc dx
    "\x39\xDA"          // cmp dx,bx
    "\x72\xF2",         // jb fill
    37);

/// FILL.COM: a program that uses all the memory DOS gives it, then does what
/// TAIL.COM does. Run before another program, it leaves every byte of
/// conventional memory that the next program may get non-zero.
inline const std::string fill_com = fill_block + tail_com;

}  // namespace dakro_test
