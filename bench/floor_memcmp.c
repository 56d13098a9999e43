/* The floor of a long token: a plain program that opens the two answer
 * files and the score file in the checker's order, reads both files side by
 * side in blocks of 64 KiB, the checker's read size, compares each pair of
 * blocks with the C library's memcmp, and writes the record and the verdict,
 * 10 when the files are the same. No CR, no Ctrl-Z, no token: what reading
 * and comparing alone cost. Built static with cc -O2. Not part of the
 * program. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

enum { block_size = 64 << 10 };

static unsigned char expected_block[block_size], tested_block[block_size];

/* Fills `block` as far as the file goes; returns how many bytes came. */
static size_t fill(int fd, unsigned char *block) {
  size_t got = 0;
  while (got < block_size) {
    ssize_t count = read(fd, block + got, block_size - got);
    if (count <= 0) break;
    got += (size_t)count;
  }
  return got;
}

static int same_files(int expected, int tested) {
  for (;;) {
    size_t a = fill(expected, expected_block), b = fill(tested, tested_block);
    if (a != b || memcmp(expected_block, tested_block, a) != 0) return 0;
    if (a < block_size) return 1;
  }
}

int main(int argc, char **argv) {
  if (argc != 3) return 251;
  int expected = open(argv[1], O_RDONLY);
  if (expected < 0) return 252;
  int score = open("punctaj.txt", O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (score < 0) return 253;
  int tested = open(argv[2], O_RDONLY);
  if (tested < 0) return 255;
  int same = same_files(expected, tested);
  const char *record = same ? "\r\n10" : "\r\n0";
  (void)!write(score, record, strlen(record));
  (void)!write(1, record, strlen(record));
  (void)!write(1, " puncte", 7);
  return 0;
}
