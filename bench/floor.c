/* The yardstick for the benchmark: the checker's job done with raw system
 * calls and nothing else. It opens the three files in the checker's order,
 * reads 512 bytes at a time, drops CR, stops at Ctrl-Z, takes the first
 * token of each file a byte at a time, prints the verdict, appends the record
 * and ends with the checker's statuses. No pause, no growing memory: the
 * expected token is kept in a fixed area, which is enough for the inputs the
 * benchmark makes. Not part of the program. */
#include <fcntl.h>
#include <unistd.h>

#define BLOCK 512
#define TOKEN_ROOM (64u << 20)

struct input {
  int fd;
  int ended;
  unsigned char block[BLOCK];
  unsigned next, count;
};

static struct input expected_file, tested_file;
static unsigned char expected_token[TOKEN_ROOM];

static void say(int fd, const char *text, unsigned size) { (void)write(fd, text, size); }
#define SAY(fd, text) say(fd, text, sizeof text - 1)

static int next_byte(struct input *in) {
  for (;;) {
    while (in->next < in->count) {
      unsigned char byte = in->block[in->next++];
      if (byte == 0x1A) {
        in->ended = 1;
        in->count = 0;
        return -1;
      }
      if (byte != '\r') return byte;
    }
    if (in->ended) return -1;
    ssize_t got = read(in->fd, in->block, BLOCK);
    if (got <= 0) {
      in->ended = 1;
      return -1;
    }
    in->next = 0;
    in->count = (unsigned)got;
  }
}

static int is_space(int byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

static int first_token_byte(struct input *in) {
  int byte;
  do byte = next_byte(in);
  while (is_space(byte));
  return byte;
}

static int ends_token(int byte) { return byte == -1 || byte == 0 || is_space(byte); }

int main(int argc, char **argv) {
  if (argc != 3) {
    SAY(1, "\a\aEroare !\r\n\r\nSintaxa:\r\n\t dakro.exe fis.ok fis.tst \r\n\r\n\r\n");
    _exit(251);
  }
  expected_file.fd = open(argv[1], O_RDONLY);
  if (expected_file.fd < 0) {
    SAY(1, "\a\aEroare : lipsa fisier evaluator!\r\n");
    _exit(252);
  }
  int score = open("punctaj.txt", O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (score < 0) {
    SAY(1, "\a\aEroare : nu pot accesa fisier puntaj!\r\n");
    _exit(253);
  }
  tested_file.fd = open(argv[2], O_RDONLY);
  if (tested_file.fd < 0) {
    SAY(1, "\r\n0 puncte Eroare : lipsa fisier de evaluat! \r\n");
    SAY(score, "\r\n0");
    _exit(255);
  }

  unsigned size = 0;
  for (int byte = first_token_byte(&expected_file); !ends_token(byte) && size < TOKEN_ROOM;
       byte = next_byte(&expected_file))
    expected_token[size++] = (unsigned char)byte;

  unsigned matched = 0;
  int differs = 0;
  for (int byte = first_token_byte(&tested_file); !ends_token(byte);
       byte = next_byte(&tested_file)) {
    if (matched == size || expected_token[matched] != byte) {
      differs = 1;
      break;
    }
    ++matched;
  }

  if (!differs && matched == size) {
    SAY(1, "\r\n10 puncte");
    SAY(score, "\r\n10");
  } else {
    SAY(1, "\r\n0 puncte");
    SAY(score, "\r\n0");
  }
  _exit(0);
}
