// Small DOS programs, as the bytes of .COM files, that stand for other
// programs on a grader's DOS machine: a command interpreter, or a program
// run before the checker in the same DOS session.
#pragma once

#include <string>

#include "e2e/backend.h"
#include "e2e/run_dakro.h"

namespace dakro_test {

/// The checker as a program run before it in the same session names it:
/// where the DOSBox and FreeDOS back ends put it.
inline std::string dos_checker_path() {
  return settings().backend == Backend::freedos ? "D:\\DAKRO.EXE" : "E:\\DAKRO.EXE";
}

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

/// STAND_IN.EXE: TAIL.COM's code as a program of the .EXE kind, behind a
/// header of two paragraphs that loads it with its stack 256 bytes past
/// its start.
inline const std::string stand_in_exe =
    std::string(
        "\x4D\x5A"  // 'MZ'
        "\x42\x00"  // bytes in the last page: the header's 32 and the code's 34
        "\x01\x00"  // pages
        "\x00\x00"  // relocations
        "\x02\x00"  // paragraphs of the header
        "\x10\x00"  // paragraphs needed past the image
        "\x10\x00"  // paragraphs wanted past the image
        "\x00\x00"  // SS, from the image's start
        "\x00\x01"  // SP
        "\x00\x00"  // checksum
        "\x00\x00"  // IP
        "\x00\x00"  // CS, from the image's start
        "\x1C\x00"  // where the table of relocations would be
        "\x00\x00"  // overlay
        "\x00\x00\x00\x00",
        32) +
    tail_com;

/// LAUNCH.COM, for a `tail` of up to 126 bytes: keeps 8 KiB of its block;
/// unless `handles_left` is 255, opens NUL until DOS refuses another handle
/// and closes `handles_left` of them again, keeping the others, which a child
/// inherits. Then runs the program that its own command tail names with the
/// command tail `tail` (a length byte, `tail` and a CR). Once the child has
/// ended, writes its ERRORLEVEL to standard output in three digits (254 when
/// the program could not run) and ends with it.
inline std::string launcher_com(unsigned char handles_left, const std::string& tail) {
  const std::string code(
      "\xBC\x00\x20"          // start: mov sp, 2000h
      "\xB4\x4A"              // mov ah, 4Ah
      "\xBB\x00\x02"          // mov bx, 200h
      "\xCD\x21"              // int 21h
      "\xBE\x81\x00"          // mov si, 81h
      "\x80\x3C\x20"          // skip: cmp byte [si], ' '
      "\x75\x03"              // jne named
      "\x46"                  // inc si
      "\xEB\xF8"              // jmp skip
      "\x89\xF2"              // named: mov dx, si
      "\x80\x3C\x20"          // ends: cmp byte [si], ' '
      "\x76\x03"              // jbe done
      "\x46"                  // inc si
      "\xEB\xF8"              // jmp ends
      "\xC6\x04\x00"          // done: mov byte [si], 0
      "\x89\x16\xB1\x01"      // mov [program], dx
      "\x8A\x0E\xC5\x01"      // mov cl, [left]
      "\x80\xF9\xFF"          // cmp cl, 0FFh
      "\x74\x19"              // je run
      "\xB8\x00\x3D"          // fill: mov ax, 3D00h
      "\xBA\xAB\x01"          // mov dx, nul_name
      "\xCD\x21"              // int 21h
      "\x72\x04"              // jc filled
      "\x89\xC3"              // mov bx, ax
      "\xEB\xF2"              // jmp fill
      "\x30\xED"              // filled: xor ch, ch
      "\xE3\x07"              // jcxz run
      "\xB4\x3E"              // free: mov ah, 3Eh
      "\xCD\x21"              // int 21h
      "\x4B"                  // dec bx
      "\xE2\xF9"              // loop free
      "\x8C\x0E\xBB\x01"      // run: mov [params+4], cs
      "\x8C\x0E\xBF\x01"      // mov [params+8], cs
      "\x8C\x0E\xC3\x01"      // mov [params+12], cs
      "\xBB\xB7\x01"          // mov bx, params
      "\x8B\x16\xB1\x01"      // mov dx, [program]
      "\x89\x26\xAF\x01"      // mov [saved_sp], sp
      "\xB8\x00\x4B"          // mov ax, 4B00h
      "\xCD\x21"              // int 21h
      "\xFA"                  // cli
      "\x8C\xCB"              // mov bx, cs
      "\x8E\xD3"              // mov ss, bx
      "\x2E\x8B\x26\xAF\x01"  // mov sp, [cs:saved_sp]
      "\xFB"                  // sti
      "\x8E\xDB"              // mov ds, bx
      "\x8E\xC3"              // mov es, bx
      "\xB0\xFE"              // mov al, 0FEh
      "\x72\x04"              // jc report
      "\xB4\x4D"              // mov ah, 4Dh
      "\xCD\x21"              // int 21h
      "\xA2\xB3\x01"          // report: mov [code], al
      "\x30\xE4"              // xor ah, ah
      "\xB3\x64"              // mov bl, 100
      "\xF6\xF3"              // div bl
      "\x04\x30"              // add al, '0'
      "\xA2\xB4\x01"          // mov [digits], al
      "\x88\xE0"              // mov al, ah
      "\x30\xE4"              // xor ah, ah
      "\xB3\x0A"              // mov bl, 10
      "\xF6\xF3"              // div bl
      "\x05\x30\x30"          // add ax, '00'
      "\xA3\xB5\x01"          // mov [digits+1], ax
      "\xB4\x40"              // mov ah, 40h
      "\xBB\x01\x00"          // mov bx, 1
      "\xB9\x03\x00"          // mov cx, 3
      "\xBA\xB4\x01"          // mov dx, digits
      "\xCD\x21"              // int 21h
      "\xA0\xB3\x01"          // mov al, [code]
      "\xB4\x4C"              // mov ah, 4Ch
      "\xCD\x21"              // int 21h
      "\x4E\x55\x4C\x00"      // nul_name: db 'NUL', 0
      "\x00\x00"              // saved_sp: dw 0
      "\x00\x00"              // program: dw 0
      "\x00"                  // code: db 0
      "\x30\x30\x30"          // digits: db '000'
      "\x00\x00"              // params: dw 0: the launcher's environment
      "\xC6\x01\x00\x00"      // dw tail, 0: its segment, set above
      "\x5C\x00\x00\x00"      // dw 5Ch, 0: the first file control block
      "\x6C\x00\x00\x00"      // dw 6Ch, 0: the second
      ,
      197);
  return code + static_cast<char>(handles_left) + static_cast<char>(tail.size()) + tail + "\r";
}

/// SHUT.COM: keeps 8 KiB of its block, closes its standard output, and runs
/// the program that the first word of its command tail names, with the rest
/// of the tail as that program's tail, so that the program starts with
/// standard output closed. Ends with the program's ERRORLEVEL (254 when it
/// could not run).
inline const std::string shut_com(
    "\xBC\x00\x20"          // start: mov sp, 2000h
    "\xB4\x4A"              // mov ah, 4Ah
    "\xBB\x00\x02"          // mov bx, 200h
    "\xCD\x21"              // int 21h
    "\xBE\x81\x00"          // mov si, 81h
    "\x80\x3C\x20"          // skip: cmp byte [si], ' '
    "\x75\x03"              // jne named
    "\x46"                  // inc si
    "\xEB\xF8"              // jmp skip
    "\x89\x36\x7F\x01"      // named: mov [program], si
    "\x80\x3C\x20"          // ends: cmp byte [si], ' '
    "\x76\x03"              // jbe done
    "\x46"                  // inc si
    "\xEB\xF8"              // jmp ends
    "\x89\xF5"              // done: mov bp, si
    "\x89\xF7"              // mov di, si
    "\x80\x3D\x0D"          // cr: cmp byte [di], 0Dh
    "\x74\x03"              // je found
    "\x47"                  // inc di
    "\xEB\xF8"              // jmp cr
    "\x89\xF9"              // found: mov cx, di
    "\x29\xF1"              // sub cx, si
    "\x88\x0E\x8F\x01"      // mov [tail], cl
    "\x41"                  // inc cx: the CR too
    "\xBF\x90\x01"          // mov di, tail+1
    "\xF3\xA4"              // rep movsb
    "\xC6\x46\x00\x00"      // mov byte [bp], 0: the program's name ends
    "\xB4\x3E"              // mov ah, 3Eh: close
    "\xBB\x01\x00"          // mov bx, 1
    "\xCD\x21"              // int 21h
    "\x8C\x0E\x85\x01"      // mov [params+4], cs
    "\x8C\x0E\x89\x01"      // mov [params+8], cs
    "\x8C\x0E\x8D\x01"      // mov [params+12], cs
    "\xBB\x81\x01"          // mov bx, params
    "\x8B\x16\x7F\x01"      // mov dx, [program]
    "\x89\x26\x7D\x01"      // mov [saved_sp], sp
    "\xB8\x00\x4B"          // mov ax, 4B00h
    "\xCD\x21"              // int 21h
    "\xFA"                  // cli
    "\x8C\xCB"              // mov bx, cs
    "\x8E\xD3"              // mov ss, bx
    "\x2E\x8B\x26\x7D\x01"  // mov sp, [cs:saved_sp]
    "\xFB"                  // sti
    "\x8E\xDB"              // mov ds, bx
    "\x8E\xC3"              // mov es, bx
    "\xB0\xFE"              // mov al, 0FEh
    "\x72\x04"              // jc quit
    "\xB4\x4D"              // mov ah, 4Dh
    "\xCD\x21"              // int 21h
    "\xB4\x4C"              // quit: mov ah, 4Ch
    "\xCD\x21"              // int 21h
    "\x00\x00"              // saved_sp: dw 0
    "\x00\x00"              // program: dw 0
    "\x00\x00"              // params: dw 0: the launcher's environment
    "\x8F\x01\x00\x00"      // dw tail, 0: its segment, set above
    "\x5C\x00\x00\x00"      // dw 5Ch, 0: the first file control block
    "\x6C\x00\x00\x00",     // dw 6Ch, 0: the second; tail, at 18Fh, follows
    143);

/// ROOM.COM: stays resident and stands for a disk with one byte of room left
/// for the files that programs open (handles 5 and up): the first write of
/// at least one byte to such a handle writes its first byte alone, the
/// second writes nothing, as a full disk does; every later write, and a
/// write of no bytes, which cuts a file where its handle stands, goes through.
inline const std::string room_com(
    "\xEB\x3F"                  // start: jmp install
    "\x00\x00\x00\x00"          // old21: dd 0
    "\x00"                      // writes: db 0
    "\x80\xFC\x40"              // hook: cmp ah, 40h
    "\x75\x30"                  // jne pass
    "\x83\xFB\x05"              // cmp bx, 5
    "\x72\x2B"                  // jb pass
    "\xE3\x29"                  // jcxz pass
    "\x2E\x80\x3E\x06\x01\x02"  // cmp byte [cs:writes], 2
    "\x73\x21"                  // jae pass
    "\x2E\xFE\x06\x06\x01"      // inc byte [cs:writes]
    "\x2E\x80\x3E\x06\x01\x01"  // cmp byte [cs:writes], 1
    "\x75\x0E"                  // jne full
    "\x51"                      // push cx
    "\xB9\x01\x00"              // mov cx, 1
    "\x9C"                      // pushf
    "\x2E\xFF\x1E\x02\x01"      // call far [cs:old21]
    "\x59"                      // pop cx
    "\xCA\x02\x00"              // retf 2
    "\x31\xC0"                  // full: xor ax, ax
    "\xF8"                      // clc
    "\xCA\x02\x00"              // retf 2
    "\x2E\xFF\x2E\x02\x01"      // pass: jmp far [cs:old21]
    "\xB8\x21\x35"              // install: mov ax, 3521h
    "\xCD\x21"                  // int 21h
    "\x89\x1E\x02\x01"          // mov [old21], bx
    "\x8C\x06\x04\x01"          // mov [old21+2], es
    "\xB8\x21\x25"              // mov ax, 2521h
    "\xBA\x07\x01"              // mov dx, hook
    "\xCD\x21"                  // int 21h
    "\xBA\x15\x00"              // mov dx, (install - start + 100h + 15) / 16
    "\xB8\x00\x31"              // mov ax, 3100h
    "\xCD\x21"                  // int 21h
    ,
    94);

/// BREAK.COM, for a DOS `function` (3Fh read, 40h write) and a count `nth`
/// from 1: stays resident, and at the `nth` call of that function on a
/// handle of a file that a program opened (5 and up), made by a program
/// other than the shell that started it, calls the Ctrl-C interrupt (23h)
/// before it lets DOS make the call, as DOS does when it finds Ctrl-C typed
/// at a call. It does so once.
inline std::string break_com(unsigned char function, unsigned char nth) {
  return std::string(
             "\xEB\x39"           // start: jmp install
             "\x00\x00\x00\x00",  // old21: dd 0
             6) +
         static_cast<char>(nth) +       // left: db nth
         static_cast<char>(function) +  // function: db function
         std::string(
             "\x00\x00"                  // shell: dw 0
             "\x2E\x3A\x26\x07\x01"      // hook: cmp ah, [cs:function]
             "\x75\x25"                  // jne pass
             "\x83\xFB\x05"              // cmp bx, 5
             "\x72\x20"                  // jb pass
             "\x2E\x80\x3E\x06\x01\x00"  // cmp byte [cs:left], 0
             "\x74\x18"                  // je pass
             "\x50"                      // push ax
             "\x53"                      // push bx
             "\xB4\x62"                  // mov ah, 62h: the program's segment
             "\xCD\x21"                  // int 21h
             "\x2E\x3B\x1E\x08\x01"      // cmp bx, [cs:shell]
             "\x5B"                      // pop bx
             "\x58"                      // pop ax
             "\x74\x09"                  // je pass
             "\x2E\xFE\x0E\x06\x01"      // dec byte [cs:left]
             "\x75\x02"                  // jnz pass
             "\xCD\x23"                  // int 23h
             "\x2E\xFF\x2E\x02\x01"      // pass: jmp far [cs:old21]
             "\xA1\x16\x00"              // install: mov ax, [16h]: the shell's segment
             "\xA3\x08\x01"              // mov [shell], ax
             "\xB8\x21\x35"              // mov ax, 3521h
             "\xCD\x21"                  // int 21h
             "\x89\x1E\x02\x01"          // mov [old21], bx
             "\x8C\x06\x04\x01"          // mov [old21+2], es
             "\xB8\x21\x25"              // mov ax, 2521h
             "\xBA\x0A\x01"              // mov dx, hook
             "\xCD\x21"                  // int 21h
             "\xBA\x14\x00"              // mov dx, (install - start + 100h + 15) / 16
             "\xB8\x00\x31"              // mov ax, 3100h
             "\xCD\x21",                 // int 21h
             86);
}

/// HANDLERS.COM, run as the interpreter of a program's pause: writes y for
/// each of the critical-error (24h) and Ctrl-C (23h) vectors that points into
/// its parent's segment (x for one that does not), then calls the
/// critical-error handler as DOS does for a disk that fails and writes the
/// digit of its answer (0 Ignore, 1 Retry, 2 Abort, 3 Fail). Ends with
/// ERRORLEVEL 0.
inline const std::string handlers_com(
    "\xB8\x24\x35"      // mov ax, 3524h: the vector, into es:bx
    "\xCD\x21"          // int 21h
    "\x8C\xC0"          // mov ax, es
    "\x3B\x06\x16\x00"  // cmp ax, [16h]: the parent's segment
    "\x75\x04"          // jne 1f
    "\xFE\x06\x40\x01"  // inc byte [mark]
    "\xB8\x23\x35"      // 1: mov ax, 3523h
    "\xCD\x21"          // int 21h
    "\x8C\xC0"          // mov ax, es
    "\x3B\x06\x16\x00"  // cmp ax, [16h]
    "\x75\x04"          // jne 2f
    "\xFE\x06\x41\x01"  // inc byte [mark+1]
    "\xB8\x00\x38"      // 2: mov ax, 3800h: a disk error; Retry, Ignore and Fail allowed
    "\x31\xFF"          // xor di, di: the disk is write-protected
    "\xCD\x24"          // int 24h
    "\x00\x06\x42\x01"  // add [mark+2], al
    "\xB8\x00\x40"      // mov ax, 4000h: write
    "\xBB\x01\x00"      // mov bx, 1
    "\xB9\x03\x00"      // mov cx, 3
    "\xBA\x40\x01"      // mov dx, mark
    "\xCD\x21"          // int 21h
    "\xB8\x00\x4C"      // mov ax, 4C00h
    "\xCD\x21"          // int 21h
    "xx0",              // mark, at 140h
    67);

/// KEY.COM, for the key of `scan` code and `character` (0 for a key that has
/// none, such as F1): puts the key into the keyboard's buffer, as if it had
/// been pressed, and ends.
inline std::string key_com(unsigned char scan, unsigned char character) {
  return std::string(
             "\xB4\x05"  // mov ah, 05h: store a key
             "\xB9",     // mov cx, scan * 256 + character
             3) +
         static_cast<char>(character) + static_cast<char>(scan) +
         std::string(
             "\xCD\x16"      // int 16h
             "\xB8\x00\x4C"  // mov ax, 4C00h
             "\xCD\x21",     // int 21h
             7);
}

/// NEXT.COM: puts the key z into the keyboard's buffer, reads one byte of
/// the console as a program reads a key, writes it to standard output and
/// ends: z, unless an earlier program left part of a key unread.
inline const std::string next_key_com(
    "\xB4\x05"      // mov ah, 05h: store a key
    "\xB9\x7A\x2C"  // mov cx, 2C7Ah: z
    "\xCD\x16"      // int 16h
    "\xB4\x07"      // mov ah, 07h: read a byte of the console
    "\xCD\x21"      // int 21h
    "\xA2\x20\x01"  // mov [key], al
    "\xB4\x40"      // mov ah, 40h: write
    "\xBB\x01\x00"  // mov bx, 1
    "\xB9\x01\x00"  // mov cx, 1
    "\xBA\x20\x01"  // mov dx, key
    "\xCD\x21"      // int 21h
    "\xB8\x00\x4C"  // mov ax, 4C00h
    "\xCD\x21"      // int 21h
    "\x00",         // key: db 0
    33);

/// VECTOR.COM: writes the vector of the critical-error interrupt (24h), its
/// offset and segment, to standard output, and ends with ERRORLEVEL 0.
inline const std::string vector_com(
    "\xB8\x24\x35"      // mov ax,3524h: get the vector, into es:bx
    "\xCD\x21"          // int 21h
    "\x89\x1E\x1F\x01"  // mov [vector],bx
    "\x8C\x06\x21\x01"  // mov [vector+2],es
    "\xB4\x40"          // mov ah,40h: write
    "\xBB\x01\x00"      // mov bx,1
    "\xB9\x04\x00"      // mov cx,4
    "\xBA\x1F\x01"      // mov dx,vector
    "\xCD\x21"          // int 21h
    "\xB8\x00\x4C"      // mov ax,4C00h
    "\xCD\x21"          // int 21h
    "\0\0\0\0",         // vector, at 11Fh
    35);

}  // namespace dakro_test
