// dakro's verdict told for a jury.
#include "judges/judgement.h"

#include <span>

namespace judges {

Message& Message::operator<<(std::string_view text) {
  // Once the buffer is full the remaining characters are skipped, so a long text is cut short and
  // size_ never passes capacity.
  for (char c : text)
    if (size_ < capacity) bytes_[size_++] = c;
  return *this;
}

Message& Message::operator<<(const char* text) {
  while (*text != '\0' && size_ < capacity) bytes_[size_++] = *text++;
  return *this;
}

Message& Message::operator<<(std::uint64_t number) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615.
  char digits[20];
  std::size_t count = 0;
  // Digits come out lowest first, so 407 is stored as 7, 0, 4 and then appended from the back.
  // Testing after the store makes zero print as "0".
  do digits[count++] = static_cast<char>('0' + number % 10);
  while ((number /= 10) != 0);
  while (count > 0) *this << std::string_view(&digits[--count], 1);
  return *this;
}

Message& Message::quote(unsigned char byte) {
  // A quote or a backslash would make the quoted byte ambiguous.
  if (byte > ' ' && byte < 0x7F && byte != '\'' && byte != '\\') {
    const char quoted[] = {'\'', static_cast<char>(byte), '\''};
    return *this << std::string_view(quoted, sizeof quoted);
  }
  constexpr char hex[] = "0123456789abcdef";
  // The high half of the byte comes first: a byte of 0x1F becomes \x1f.
  const char escaped[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
  return *this << std::string_view(escaped, sizeof escaped);
}

namespace {

// The byte a stream stands on after the comparison, or -1 where its token
// has ended there (a byte that ends a token, or the end of the input).
int byte_in_hand(const textio::Stream& in) {
  std::span<const unsigned char> rest = textio::buffered_input(in);
  // The empty check must come first, as rest[0] exists only when input remains. A byte widens to 0
  // through 255, so it never collides with -1.
  return rest.empty() || dakro::ends_token(rest[0]) ? -1 : rest[0];
}

void tell(Message& message, int byte) {
  if (byte < 0)
    message << "the end of the token";
  else
    message.quote(static_cast<unsigned char>(byte));
}

}  // namespace

Judgement judge(textio::Stream& answer, textio::Stream& output) {
  Judgement judgement{dakro::Outcome::different};
  judgement.outcome = dakro::compare_tokens(answer, output, &judgement.same_bytes);
  // Only this outcome leaves both streams at the differing byte; after the others, expected and
  // found keep their -1.
  if (judgement.outcome == dakro::Outcome::different) {
    judgement.expected = byte_in_hand(answer);
    judgement.found = byte_in_hand(output);
  }
  return judgement;
}

Message& operator<<(Message& message, const Judgement& judgement) {
  switch (judgement.outcome) {
    case dakro::Outcome::expected_unreadable:
      return message << no_answer;
    case dakro::Outcome::tested_unreadable:
      return message << no_output;
    case dakro::Outcome::equal:
      if (judgement.same_bytes == 0) return message << "neither file holds a token";
      return message << "the first tokens are equal (length " << judgement.same_bytes << ")";
    case dakro::Outcome::different:
      break;
  }
  // With nothing shared and the output's token ended, the expected token must hold a byte, or the
  // two would have been equal.
  if (judgement.same_bytes == 0 && judgement.found < 0) return message << "no token in the output";
  // The count of shared bytes becomes a position from one: "abc" against "abd" shares 2, so the
  // message names byte 3, expected 'c', found 'd'.
  message << "the first tokens differ at byte " << judgement.same_bytes + 1 << ": expected ";
  tell(message, judgement.expected);
  message << ", found ";
  tell(message, judgement.found);
  return message;
}

}  // namespace judges
