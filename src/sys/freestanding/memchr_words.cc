// memchr a machine word at a time, for the processors that have no vector
// instructions that every one of them shares.
#include <cstddef>

extern "C" {

// The streams look through every block of input for CR and Ctrl-Z with this,
// so it goes a machine word at a time: a word holds the byte when the word
// XOR the byte in every place has a zero byte.
void* memchr(const void* bytes, int byte, std::size_t count) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  const auto wanted = static_cast<unsigned char>(byte);
  using Word = std::size_t;
  constexpr Word ones = static_cast<Word>(-1) / 0xFF;
  const Word everywhere = ones * wanted;
  for (; count >= sizeof(Word); count -= sizeof(Word), b += sizeof(Word)) {
    Word word;
    __builtin_memcpy(&word, b, sizeof word);
    word ^= everywhere;
    if (((word - ones) & ~word & (ones << 7)) != 0) break;
  }
  for (; count > 0; --count, ++b)
    if (*b == wanted) return const_cast<unsigned char*>(b);
  return nullptr;
}

}  // extern "C"
