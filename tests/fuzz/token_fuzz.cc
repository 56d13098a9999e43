// Feeds arbitrary pairs of answer files through the real text-mode streams
// and token code, as ordinary files and through pipes, and checks whether each holds a token and
// the verdict against a small model of the rule written here on its own terms.
//
// An input is two little-endian bytes giving the length of the expected file,
// the expected file, then the tested file (the rest).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dakro/token.h"
#include "textio/textio.h"

namespace {

// The model: Ctrl-Z ends the file, every CR is dropped, then the token is the
// first run of bytes that are neither one of the six whitespace bytes nor NUL.
// Returns false when the file holds no token at all.
bool model_token(std::string_view file, std::string& token) {
  std::string text;
  for (char byte : file) {
    if (byte == '\x1a') break;
    if (byte != '\r') text += byte;
  }
  auto blank = [](char byte) {
    return std::string_view(" \t\n\v\f\r").find(byte) != std::string_view::npos;
  };
  std::size_t at = 0;
  while (at < text.size() && blank(text[at])) ++at;
  if (at == text.size()) return false;
  std::size_t start = at;
  while (at < text.size() && text[at] != '\0' && !blank(text[at])) ++at;
  token = text.substr(start, at - start);
  return true;
}

// An answer file in memory, opened by name as the checker opens its files.
struct MemoryFile {
  explicit MemoryFile(const char* label) : fd(memfd_create(label, 0)) {
    if (fd < 0) std::abort();
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  }
  void hold(std::string_view bytes) const {
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
      std::abort();
  }
  int fd;
  char path[64];
};

[[noreturn]] void disagree(const char* what) {
  std::fprintf(stderr, "the checker and the model disagree: %s\n", what);
  std::abort();
}

// An answer file that comes through a pipe whose writer is gone, opened by
// name as the checker opens its files.
textio::Stream* open_pipe_holding(std::string_view bytes) {
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  int room = fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(bytes.size()) + 1);
  if (room < 0 || static_cast<std::size_t>(room) < bytes.size() ||
      write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", ends[0]);
  textio::Stream* in = textio::open_stream(path, "r");
  (void)close(ends[0]);
  (void)close(ends[1]);
  return in;
}

using dakro::Outcome;

// What the checker makes of a pair: whether each file holds a token, asked
// of streams of its own, and the verdict, read as the checker reads it.
struct Judgement {
  dakro::TokenStart expected_start, tested_start;
  Outcome outcome;
};

// `open(false)` opens the expected answer, `open(true)` the tested file.
template <typename Open>
Judgement judge(Open open) {
  Judgement judgement{};
  textio::Stream* expected = open(false);
  textio::Stream* tested = open(true);
  if (expected == nullptr || tested == nullptr) disagree("an answer file cannot be opened");
  judgement.expected_start = dakro::find_token(*expected);
  judgement.tested_start = dakro::find_token(*tested);
  (void)textio::close_stream(*expected);
  (void)textio::close_stream(*tested);
  expected = open(false);
  tested = open(true);
  if (expected == nullptr || tested == nullptr) disagree("an answer file cannot be opened");
  judgement.outcome = dakro::compare_tokens(*expected, *tested);
  (void)textio::close_stream(*expected);
  (void)textio::close_stream(*tested);
  return judgement;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MemoryFile expected_file("expected"), tested_file("tested");
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t expected_size = size < 2 ? 0 : data[0] | std::size_t{data[1]} << 8;
  input.remove_prefix(size < 2 ? size : 2);
  if (expected_size > input.size()) expected_size = input.size();
  std::string_view expected = input.substr(0, expected_size);
  std::string_view tested = input.substr(expected_size);
  expected_file.hold(expected);
  tested_file.hold(tested);

  // An ordinary file is read many blocks at a time, a pipe one block at a
  // time: both must agree with the model.
  const Judgement from_files = judge([&](bool second) {
    return textio::open_stream((second ? tested_file : expected_file).path, "r");
  });
  const Judgement from_pipes =
      judge([&](bool second) { return open_pipe_holding(second ? tested : expected); });

  std::string expected_token, tested_token;
  bool expected_found = model_token(expected, expected_token);
  bool tested_found = model_token(tested, tested_token);
  for (const Judgement& judgement : {from_files, from_pipes}) {
    if ((judgement.expected_start == dakro::TokenStart::found) != expected_found)
      disagree("whether the expected file holds a token");
    if ((judgement.tested_start == dakro::TokenStart::found) != tested_found)
      disagree("whether the tested file holds a token");
    if (judgement.outcome != Outcome::equal && judgement.outcome != Outcome::different)
      disagree("whether the files could be read");
    if ((judgement.outcome == Outcome::equal) != (expected_token == tested_token))
      disagree("the verdict");
  }
  return 0;
}
