/* The checker's job at the limit: what bench/floor.c does, with the entry
 * point and the kernel's calls of raw_calls.h, no C library. Built -nostdlib
 * -static. Not part of the program. */
#include "raw_calls.h"

#define BLOCK 512
#define TOKEN_ROOM (64u << 20)

/* The unread bytes are block[next] up to block[count - 1]. Static storage starts both at zero, so
   the first next_byte call goes straight to a read. */
struct input {
  long fd;
  int ended;
  unsigned char block[BLOCK];
  unsigned next, count;
};

static struct input expected_file, tested_file;
static unsigned char expected_token[TOKEN_ROOM];

static void say(long fd, const char *text, unsigned size) {
  (void)kernel(sys_write, fd, (long)text, size);
}
/* Takes only a string literal or array: sizeof counts the closing NUL, which the - 1 drops. */
#define SAY(fd, text) say(fd, text, sizeof text - 1)

static void end(int status) {
  (void)kernel(sys_exit_group, status, 0, 0);
  __builtin_unreachable();
}

/* Gives a byte as 0 to 255, or -1 at the end; once ended is set, later calls keep giving -1. */
static int next_byte(struct input *in) {
  for (;;) {
    while (in->next < in->count) {
      unsigned char byte = in->block[in->next++];
      if (byte == 0x1A) {
        in->ended = 1;
        /* Drops the rest of the block, so nothing after the Ctrl-Z is ever handed out. */
        in->count = 0;
        return -1;
      }
      if (byte != '\r') return byte;
    }
    if (in->ended) return -1;
    long got = kernel(sys_read, in->fd, (long)in->block, BLOCK);
    /* Zero is the end of the file and a negative value an error; both end the input. */
    if (got <= 0) {
      in->ended = 1;
      return -1;
    }
    in->next = 0;
    in->count = (unsigned)got;
  }
}

static int is_space(int byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

/* The loop also stops at -1, which is no space, so a blank file gives -1. */
static int first_token_byte(struct input *in) {
  int byte;
  do byte = next_byte(in);
  while (is_space(byte));
  return byte;
}

static int ends_token(int byte) { return byte == -1 || byte == 0 || is_space(byte); }

void dakro_floor(long *stack) {
  /* At process entry the stack holds argc, then the argv pointers. */
  long argc = stack[0];
  char **argv = (char **)(stack + 1);
  if (argc != 3) {
    SAY(1, "\a\aEroare !\r\n\r\nSintaxa:\r\n\t dakro.exe fis.ok fis.tst \r\n\r\n\r\n");
    end(251);
  }
  expected_file.fd = kernel(sys_open, (long)argv[1], 0, 0);
  if (expected_file.fd < 0) {
    SAY(1, "\a\aEroare : lipsa fisier evaluator!\r\n");
    end(252);
  }
  /* Opened before the tested file, so that a missing one still gets its record of 0. */
  long score = kernel(sys_open, (long)"punctaj.txt", o_wronly | o_append | o_creat, 0666);
  if (score < 0) {
    SAY(1, "\a\aEroare : nu pot accesa fisier puntaj!\r\n");
    end(253);
  }
  tested_file.fd = kernel(sys_open, (long)argv[2], 0, 0);
  if (tested_file.fd < 0) {
    SAY(1, "\r\n0 puncte Eroare : lipsa fisier de evaluat! \r\n");
    SAY(score, "\r\n0");
    end(255);
  }

  unsigned size = 0;
  for (int byte = first_token_byte(&expected_file); !ends_token(byte) && size < TOKEN_ROOM;
       byte = next_byte(&expected_file))
    expected_token[size++] = (unsigned char)byte;

  unsigned matched = 0;
  int differs = 0;
  for (int byte = first_token_byte(&tested_file); !ends_token(byte);
       byte = next_byte(&tested_file)) {
    /* With "12" expected and "123" tested, matched reaches size at the "3" and the tokens differ. */
    if (matched == size || expected_token[matched] != byte) {
      differs = 1;
      break;
    }
    ++matched;
  }

  /* A tested token that is only a prefix, "1" against "12", leaves matched at 1 and size at 2. */
  if (!differs && matched == size) {
    SAY(1, "\r\n10 puncte");
    SAY(score, "\r\n10");
  } else {
    SAY(1, "\r\n0 puncte");
    SAY(score, "\r\n0");
  }
  end(0);
}
