// dakro's verdict told for a jury, and the plain writes of the judges'
// programs.
#include "judges/judgement.h"

#include <span>

#include "dakro/token.h"
#include "textio/waits.h"

namespace judges {

Message& Message::operator<<(std::string_view text) {
  for (char c : text)
    if (size_ < capacity) bytes_[size_++] = c;
  return *this;
}

Message& Message::operator<<(const char* text) {
  while (*text != '\0' && size_ < capacity) bytes_[size_++] = *text++;
  return *this;
}

Message& Message::operator<<(std::uint64_t number) {
  char digits[20];
  std::size_t count = 0;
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
  const char escaped[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
  return *this << std::string_view(escaped, sizeof escaped);
}

namespace {

// The byte a stream stands on after the comparison, or -1 where its token
// has ended there (a byte that ends a token, or the end of the input).
int byte_in_hand(const textio::Stream& in) {
  std::span<const unsigned char> rest = textio::buffered_input(in);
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
  Judgement judgement{Verdict::rejected};
  switch (dakro::compare_tokens(answer, output, &judgement.same_bytes)) {
    case dakro::Outcome::expected_unreadable:
      judgement.verdict = Verdict::answer_unreadable;
      break;
    case dakro::Outcome::tested_unreadable:
      judgement.verdict = Verdict::output_unreadable;
      break;
    case dakro::Outcome::equal:
      judgement.verdict = Verdict::accepted;
      break;
    case dakro::Outcome::different:
      judgement.expected = byte_in_hand(answer);
      judgement.found = byte_in_hand(output);
      break;
  }
  return judgement;
}

Message& operator<<(Message& message, const Judgement& judgement) {
  switch (judgement.verdict) {
    case Verdict::answer_unreadable:
      return message << no_answer;
    case Verdict::output_unreadable:
      return message << no_output;
    case Verdict::accepted:
      if (judgement.same_bytes == 0) return message << "neither file holds a token";
      return message << "the first tokens are equal (length " << judgement.same_bytes << ")";
    case Verdict::rejected:
      break;
  }
  if (judgement.same_bytes == 0 && judgement.found < 0) return message << "no token in the output";
  message << "the first tokens differ at byte " << judgement.same_bytes + 1 << ": expected ";
  tell(message, judgement.expected);
  message << ", found ";
  tell(message, judgement.found);
  return message;
}

bool write_plain(sys::Handle handle, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t written = 0;
  while (written < text.size()) {
    std::size_t count = 0;
    if (textio::waits::write(handle, bytes + written, text.size() - written, count) !=
            sys::Result::done ||
        count == 0)
      return false;
    written += count;
  }
  return true;
}

bool open_report(const char* name, sys::Handle& handle) {
  // Created when missing; a file that is there already is emptied, unless it
  // is no ordinary file (a device or a pipe a judge names), which is written
  // as it is.
  for (int round = 0; round < 2; ++round) {
    sys::Result created = textio::waits::open(sys::create_for_appending, name, handle);
    if (created == sys::Result::done) return true;
    if (created != sys::Result::exists) return false;
    sys::Result opened = textio::waits::open(sys::open_for_appending, name, handle);
    if (opened == sys::Result::missing) continue;
    if (opened != sys::Result::done) return false;
    sys::FileStatus status;
    if (sys::file_status(handle, status) == sys::Result::done &&
        (status.kind != sys::Kind::ordinary || sys::truncate(handle, 0) == sys::Result::done))
      return true;
    sys::close(handle);
    return false;
  }
  return false;
}

}  // namespace judges
