// What the programs that run inside other judges share: dakro's verdict on
// two answer streams, told in a short message for a jury.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dakro/token.h"
#include "textio/textio.h"

namespace judges {

/// Text of a bounded length: what does not fit is dropped, so no message
/// grows with what a contestant wrote.
class Message {
 public:
  static constexpr std::size_t capacity = 256;

  Message& operator<<(std::string_view text);
  /// A string that ends with NUL, such as an argument.
  Message& operator<<(const char* text);
  Message& operator<<(std::uint64_t number);
  /// A contestant's byte, quoted when it is printable ASCII and written as
  /// \xHH otherwise, so that a message is always plain ASCII of one line.
  Message& quote(unsigned char byte);

  std::string_view text() const { return {bytes_, size_}; }

 private:
  char bytes_[capacity] = {};
  std::size_t size_ = 0;
};

/// dakro's outcome and what a jury is told of it: the tokens' length when
/// they are equal, else the byte where they first differ and what each holds
/// there.
struct Judgement {
  dakro::Outcome outcome;
  /// How many leading bytes the tokens share.
  std::uint64_t same_bytes = 0;
  /// After `different`: each file's byte where the tokens first differ, or -1
  /// where its token has ended.
  int expected = -1;
  int found = -1;
};

/// Compares the first token of `answer` with that of `output`, as dakro
/// does, reading neither further than the verdict needs.
Judgement judge(textio::Stream& answer, textio::Stream& output);

/// Tells a judgement in one line for a jury, without a line end.
Message& operator<<(Message& message, const Judgement& judgement);

/// The messages of the files that cannot be used.
inline constexpr std::string_view no_answer = "the expected answer cannot be read";
inline constexpr std::string_view no_output = "the output cannot be read";

}  // namespace judges
