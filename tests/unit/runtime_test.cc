// The memory functions of the programs that have no C library, checked
// against the C library's own on every length and alignment that matters.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

// The runtime, compiled for this test under names of its own.
extern "C" {
void* runtime_memcpy(void* to, const void* from, std::size_t count);
void* runtime_memmove(void* to, const void* from, std::size_t count);
void* runtime_memset(void* to, int byte, std::size_t count);
int runtime_memcmp(const void* a, const void* b, std::size_t count);
void* runtime_memchr(const void* bytes, int byte, std::size_t count);
int runtime_strcmp(const char* a, const char* b);
}

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

TEST(RuntimeTest, MemchrFindsTheFirstByteWhereverItStands) {
  std::mt19937 generator(1222);
  // Bytes around the ones searched for, and 0x80 and 0xFF, which a word
  // trick could take for a match.
  const unsigned char alphabet[] = {0x0D, 0x1A, 0x0C, 0x1B, 0x00, 0x80, 0xFF, 'x'};
  unsigned char bytes[300];
  for (int round = 0; round < 2000; ++round) {
    // Every byte drawn in half the rounds; in the others a few among plain
    // ones, so that the first match may lie past several of the wide steps.
    bool dense = round % 2 == 0;
    for (unsigned char& byte : bytes)
      byte = dense || generator() % 64 == 0 ? alphabet[generator() % sizeof alphabet] : 'x';
    std::size_t start = generator() % 16, count = generator() % (sizeof bytes - start);
    for (int wanted : {0x0D, 0x1A, 0x00, 0x80, 0xFF, 0x0D + 0x100}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", byte " + std::to_string(wanted));
      EXPECT_EQ(runtime_memchr(bytes + start, wanted, count),
                std::memchr(bytes + start, wanted, count));
    }
  }
}

TEST(RuntimeTest, CopiesSetsAndComparisonsAgreeWithTheCLibrary) {
  std::mt19937 generator(2212);
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    unsigned char a[48], b[48], c[48];
    for (std::size_t i = 0; i < sizeof a; ++i) a[i] = static_cast<unsigned char>(generator());
    std::size_t count = generator() % 32, from = generator() % 16, to = generator() % 16;
    std::memcpy(b, a, sizeof a);
    std::memcpy(c, a, sizeof a);
    EXPECT_EQ(runtime_memmove(b + to, b + from, count), b + to);
    std::memmove(c + to, c + from, count);
    EXPECT_EQ(std::memcmp(b, c, sizeof b), 0) << "overlapping move";
    EXPECT_EQ(runtime_memcpy(b, a + 16, count), b);
    EXPECT_EQ(std::memcmp(b, a + 16, count), 0);
    EXPECT_EQ(runtime_memset(b, 0xA5, count), b);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(b[i], 0xA5);
    EXPECT_EQ(sign(runtime_memcmp(a, c, count)), sign(std::memcmp(a, c, count)));
  }
  EXPECT_EQ(runtime_strcmp("r", "r"), 0);
  EXPECT_LT(runtime_strcmp("a", "r"), 0);
  EXPECT_GT(runtime_strcmp("ra", "r"), 0);
  EXPECT_GT(runtime_strcmp("\xff", "a"), 0);
}

}  // namespace
