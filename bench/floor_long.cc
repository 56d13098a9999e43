// The checker's job for a long token at the limit: both files read side by
// side in reads of 64 KiB, CR and Ctrl-Z found with the program's own memchr
// and the tokens compared with the program's own scan (their sources are
// built into it), the kernel's calls made directly, no C library. Opens the
// three files in the checker's order and ends with its statuses; no pause.
// Built -nostdlib -static. Not part of the program.
#include <cstddef>
#include <cstring>

#include "dakro/token_scan.h"
#include "raw_calls.h"

namespace {

constexpr std::size_t read_size = 64 << 10;

struct Input {
  long fd;
  bool ended;
  unsigned char* next;
  unsigned char* end;
  alignas(64) unsigned char block[read_size];
};

Input expected_file, tested_file;

template <std::size_t size>
void say(long fd, const char (&text)[size]) {
  (void)kernel(sys_write, fd, reinterpret_cast<long>(text), size - 1);
}

[[noreturn]] void end(int status) {
  (void)kernel(sys_exit_group, status, 0, 0);
  __builtin_unreachable();
}

// The next bytes of a file, free of CR and cut at a Ctrl-Z; false at its end.
bool refill(Input& in) {
  while (!in.ended) {
    long got = kernel(sys_read, in.fd, reinterpret_cast<long>(in.block), read_size);
    if (got <= 0) break;
    auto count = static_cast<std::size_t>(got);
    if (auto* mark = static_cast<unsigned char*>(std::memchr(in.block, 0x1A, count))) {
      count = static_cast<std::size_t>(mark - in.block);
      in.ended = true;
    }
    if (auto* kept = static_cast<unsigned char*>(std::memchr(in.block, '\r', count))) {
      for (const unsigned char* b = kept + 1; b != in.block + count; ++b)
        if (*b != '\r') *kept++ = *b;
      count = static_cast<std::size_t>(kept - in.block);
    }
    if (count > 0) {
      in.next = in.block;
      in.end = in.block + count;
      return true;
    }
  }
  in.ended = true;
  return false;
}

bool is_space(unsigned char byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }
bool ends_token(unsigned char byte) { return byte == 0 || is_space(byte); }

void skip_space(Input& in) {
  for (;;) {
    while (in.next != in.end && is_space(*in.next)) ++in.next;
    if (in.next != in.end || !refill(in)) return;
  }
}

bool tokens_equal() {
  skip_space(expected_file);
  skip_space(tested_file);
  for (;;) {
    bool k_more = expected_file.next != expected_file.end || refill(expected_file);
    bool t_more = tested_file.next != tested_file.end || refill(tested_file);
    if (!k_more || !t_more)
      return (!k_more || ends_token(*expected_file.next)) &&
             (!t_more || ends_token(*tested_file.next));
    const unsigned char *k = expected_file.next, *t = tested_file.next;
    std::size_t common = static_cast<std::size_t>(expected_file.end - k);
    if (static_cast<std::size_t>(tested_file.end - t) < common)
      common = static_cast<std::size_t>(tested_file.end - t);
    for (std::size_t i = dakro::same_bytes_within_tokens(k, t, common); i < common;
         i += 1 + dakro::same_bytes_within_tokens(k + i + 1, t + i + 1, common - i - 1)) {
      if (k[i] != t[i]) return ends_token(k[i]) && ends_token(t[i]);
      if (ends_token(k[i])) return true;
    }
    expected_file.next += common;
    tested_file.next += common;
  }
}

}  // namespace

extern "C" void dakro_floor(long* stack) {
  long argc = stack[0];
  auto** argv = reinterpret_cast<char**>(stack + 1);
  if (argc != 3) {
    say(1, "\a\aEroare !\r\n\r\nSintaxa:\r\n\t dakro.exe fis.ok fis.tst \r\n\r\n\r\n");
    end(251);
  }
  expected_file.fd = kernel(sys_open, reinterpret_cast<long>(argv[1]), 0, 0);
  if (expected_file.fd < 0) {
    say(1, "\a\aEroare : lipsa fisier evaluator!\r\n");
    end(252);
  }
  long score =
      kernel(sys_open, reinterpret_cast<long>("punctaj.txt"), o_wronly | o_append | o_creat, 0666);
  if (score < 0) {
    say(1, "\a\aEroare : nu pot accesa fisier puntaj!\r\n");
    end(253);
  }
  tested_file.fd = kernel(sys_open, reinterpret_cast<long>(argv[2]), 0, 0);
  if (tested_file.fd < 0) {
    say(1, "\r\n0 puncte Eroare : lipsa fisier de evaluat! \r\n");
    say(score, "\r\n0");
    end(255);
  }
  if (tokens_equal()) {
    say(1, "\r\n10 puncte");
    say(score, "\r\n10");
  } else {
    say(1, "\r\n0 puncte");
    say(score, "\r\n0");
  }
  end(0);
}
