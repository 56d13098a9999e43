// The answer token: which bytes make it, and when two tokens are equal.
#include "dakro/token.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <utility>

#include "dakro/token_scan.h"
#include "support/files.h"
#include "unit/faults.h"
#include "unit/pipe_input.h"

namespace {

using dakro::Outcome;
using dakro::TokenStart;
using dakro_test::ctrl_z;
using dakro_test::ScopedFaults;
using dakro_test::ScopedTempDir;

class TokenTest : public ::testing::Test {
 protected:
  textio::Stream* open(const std::string& name, const std::string& bytes) {
    dakro_test::write_file(dir / name, bytes);
    return textio::open_stream((dir / name).c_str(), "r");
  }

  // How an answer file comes: an ordinary file is read 64 KiB at a time, a
  // pipe a block at a time.
  enum class Path { file, pipe };

  // The comparison of two answer files, read as the checker reads them.
  Outcome compare(const std::string& expected, const std::string& tested,
                  Path expected_path = Path::file, Path tested_path = Path::file) {
    textio::Stream* expected_file = expected_path == Path::file
                                        ? open("ok", expected)
                                        : dakro_test::open_pipe_holding(expected);
    textio::Stream* tested_file =
        tested_path == Path::file ? open("out", tested) : dakro_test::open_pipe_holding(tested);
    if (expected_file == nullptr || tested_file == nullptr) {
      ADD_FAILURE() << "cannot open the answer files";
      return Outcome::expected_unreadable;
    }
    Outcome outcome = dakro::compare_tokens(*expected_file, *tested_file);
    (void)textio::close_stream(*expected_file);
    (void)textio::close_stream(*tested_file);
    return outcome;
  }

  // The comparison through every pairing of the two read paths, each of
  // which must give `outcome`.
  void expect_through_both_paths(const std::string& expected, const std::string& tested,
                                 Outcome outcome) {
    for (Path k : {Path::file, Path::pipe})
      for (Path t : {Path::file, Path::pipe}) {
        SCOPED_TRACE(std::string("expected answer from a ") + (k == Path::file ? "file" : "pipe") +
                     ", tested from a " + (t == Path::file ? "file" : "pipe"));
        EXPECT_EQ(compare(expected, tested, k, t), outcome);
      }
  }

  ScopedTempDir dir;
};

// `length` bytes of a token made of the digits 0 to 9 over and over, so that
// a byte that lands in the wrong place shows.
std::string digits(std::size_t length) {
  std::string token;
  for (std::size_t i = 0; i < length; ++i) token += static_cast<char>('0' + i % 10);
  return token;
}

TEST_F(TokenTest, Verdicts) {
  const std::string nul(1, '\0');
  const Outcome equal = Outcome::equal, different = Outcome::different;
  struct Case {
    const char* name;
    std::string expected;
    std::string tested;
    Outcome outcome;
  } cases[] = {
      {"same token", "42", "42", equal},
      {"CR LF after, blanks before", "42\r\n", "   42", equal},
      {"every whitespace byte skipped", "\t\n\v\f\r 42", "42\t", equal},
      {"different whitespace ends both tokens", "42\n", "42 ", equal},
      {"a trailing part makes it differ", "42", "42abc", different},
      {"only the first token counts", "42", "42 43", equal},
      {"case matters", "abc", "ABC", different},
      {"no numeric tolerance", "42", "042", different},
      {"a CR inside is dropped before reading", "42", "4\r2", equal},
      {"a NUL ends the token", "ab", "ab" + nul + "cd", equal},
      {"a NUL first makes it empty", " " + nul + "x", nul + "y", equal},
      {"an empty token is not any token", nul, "42", different},
      {"bytes after Ctrl-Z are not read", "42", "42" + ctrl_z + "7", equal},
      {"Ctrl-Z first leaves no token", "42", ctrl_z + "42", different},
      // The end stays the end in the blocks after the Ctrl-Z.
      {"Ctrl-Z ends the token for good", std::string(510, 'x'),
       std::string(510, 'x') + ctrl_z + std::string(600, 'x'), equal},
      {"high bytes are token bytes", "\x80\xff", "\x80\xff\n", equal},
      {"a high byte is no whitespace",
       "\xa0"
       "42",
       "42", different},
      // Only the six whitespace bytes separate: other control bytes belong
      // to the token.
      {"SOH is a token byte", "42", "42\x01", different},
      {"BS is a token byte", "42", "\b42", different},
      {"SO is a token byte", "42", "42\x0e", different},
      {"US is a token byte", "42",
       "\x1f"
       "42",
       different},
      {"DEL is a token byte", "42", "42\x7f", different},
      {"a token of control bytes", "\x01\x1f\x7f", "\x01\x1f\x7f\n", equal},
      {"two files without a token", "", " \r\n" + ctrl_z + "42", equal},
      {"no expected token", " ", "42", different},
      {"no tested token", "42", "\n\n", different},
      {"no tested token against an empty one", nul, "", equal},
      {"tested token shorter", "4242", "42", different},
      {"249 bytes, equal", std::string(249, 'x'), std::string(249, 'x'), equal},
      {"249 bytes, last differs", std::string(249, 'x'), std::string(248, 'x') + "y", different},
      {"300 bytes, only byte 300 differs", std::string(300, 'x'), std::string(299, 'x') + "y",
       different},
      // Tokens are taken a block of 512 bytes at a time from each file: where
      // a block ends, in either file, must not matter.
      {"token fills the first block exactly", std::string(512, 'x'), std::string(512, 'x') + " y",
       equal},
      {"tested token goes on into the next block", std::string(512, 'x'), std::string(513, 'x'),
       different},
      {"expected token goes on into the next block", std::string(513, 'x'), std::string(512, 'x'),
       different},
      {"a NUL opens the next block", std::string(512, 'x'), std::string(512, 'x') + nul + "x",
       equal},
      // A block that holds nothing but the Ctrl-Z still ends the token.
      {"a Ctrl-Z opens the next block", std::string(512, 'x'), std::string(512, 'x') + ctrl_z,
       equal},
      {"a Ctrl-Z opens the expected answer's next block", std::string(512, 'x') + ctrl_z + "y",
       std::string(512, 'x'), equal},
      {"first byte of the next block differs", std::string(600, 'x'),
       std::string(512, 'x') + "y" + std::string(87, 'x'), different},
      {"token starts in the next block", std::string(511, ' ') + "42",
       std::string(600, '\n') + "42", equal},
      {"long tokens starting late in different places", std::string(500, ' ') + digits(1500),
       std::string(7, '\n') + digits(1500) + "\n", equal},
      {"long tokens starting late, a byte lost", std::string(500, ' ') + digits(1500),
       std::string(300, '\t') + digits(5) + digits(1500).substr(6) + "5", different},
      {"long tokens starting late, last byte differs", std::string(1, '\n') + digits(2000),
       std::string(1020, ' ') + digits(1999) + "x", different},
      {"long token after CRs that shift the blocks", std::string(700, '\r') + digits(1200),
       std::string(1, ' ') + digits(1200), equal},
      // Long tokens are compared a machine word at a time where they agree:
      // a byte that ends them, or belongs to them, inside such a word counts.
      {"a blank inside a word ends both tokens", std::string(20, 'x') + " " + digits(12) + "1",
       std::string(20, 'x') + " " + digits(12) + "2", equal},
      {"a NUL inside a word ends both tokens", std::string(20, 'x') + nul + digits(12) + "1",
       std::string(20, 'x') + nul + digits(12) + "2", equal},
      {"a control byte inside a word belongs to both tokens",
       std::string(20, 'x') + "\x01" + digits(12) + "1",
       std::string(20, 'x') + "\x01" + digits(12) + "2", different},
      {"100000 bytes, equal", std::string(100000, 'x') + "\n", std::string(100000, 'x'), equal},
      {"100000 bytes, one longer", std::string(100000, 'x'), std::string(100001, 'x'), different},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_through_both_paths(c.expected, c.tested, c.outcome);
  }
}

// What the programs for other judges tell a jury: how many bytes the tokens
// share, and after a difference the byte that each stream stands on there.
TEST_F(TokenTest, SharedBytesAndTheFirstDifference) {
  const std::string nul(1, '\0');
  const int end = -1;  // the stream stands at its end
  struct Case {
    const char* name;
    std::string expected;
    std::string tested;
    Outcome outcome;
    std::uint64_t same;
    // After `different`: the byte each stream stands on.
    int expected_byte = end, tested_byte = end;
  } cases[] = {
      {"equal", " 42\n", "42", Outcome::equal, 2},
      {"neither holds a token", "", " \n", Outcome::equal, 0},
      {"a NUL ends both", "ab" + nul, "ab\n", Outcome::equal, 2},
      {"the last byte differs", "42", "43", Outcome::different, 1, '2', '3'},
      {"the tested token goes on", "42\n", "421", Outcome::different, 2, '\n', '1'},
      {"the tested token ends first", "421", "42", Outcome::different, 2, '1', end},
      {"no tested token", "42", "", Outcome::different, 0, '4', end},
      {"the first byte differs", "x", "y", Outcome::different, 0, 'x', 'y'},
      // Past a whole word that is the same, and within one.
      {"a byte within the second word", digits(12), digits(11) + "x", Outcome::different, 11, '1',
       'x'},
      {"long equal tokens across blocks", digits(1500), "\n" + digits(1500), Outcome::equal, 1500},
      {"the first byte of the next block", std::string(600, 'x'),
       std::string(512, 'x') + "y" + std::string(87, 'x'), Outcome::different, 512, 'x', 'y'},
      {"blocks that end in different places", std::string(300, ' ') + digits(1000) + "1",
       digits(1000) + "2", Outcome::different, 1000, '1', '2'},
      // Past the first large read of an ordinary file, and where one ends.
      {"a byte past the first large read", digits(70000),
       digits(65600) + "x" + digits(70000).substr(65601), Outcome::different, 65600, '0', 'x'},
      {"the tested token ends where a large read ends", digits(65537), digits(65536),
       Outcome::different, 65536, '6', end},
  };
  for (const Case& c : cases)
    for (Path k : {Path::file, Path::pipe})
      for (Path t : {Path::file, Path::pipe}) {
        SCOPED_TRACE(std::string(c.name) + ", the expected answer from a " +
                     (k == Path::file ? "file" : "pipe") + ", the tested from a " +
                     (t == Path::file ? "file" : "pipe"));
        textio::Stream* expected_file =
            k == Path::file ? open("ok", c.expected) : dakro_test::open_pipe_holding(c.expected);
        textio::Stream* tested_file =
            t == Path::file ? open("out", c.tested) : dakro_test::open_pipe_holding(c.tested);
        ASSERT_NE(expected_file, nullptr);
        ASSERT_NE(tested_file, nullptr);
        std::uint64_t same = 99;
        EXPECT_EQ(dakro::compare_tokens(*expected_file, *tested_file, &same), c.outcome);
        EXPECT_EQ(same, c.same);
        if (c.outcome == Outcome::different) {
          for (auto [file, byte] :
               {std::pair{expected_file, c.expected_byte}, std::pair{tested_file, c.tested_byte}}) {
            std::span<const unsigned char> next = textio::buffered_input(*file);
            if (next.empty() && textio::refill(*file) == textio::Refill::more)
              next = textio::buffered_input(*file);
            EXPECT_EQ(next.empty() ? end : next[0], byte);
          }
        }
        (void)textio::close_stream(*expected_file);
        (void)textio::close_stream(*tested_file);
      }
}

TEST_F(TokenTest, ABlockEdgeAnywhereGivesTheSameVerdictThroughEitherPath) {
  // Where a pipe's blocks of 512 bytes and an ordinary file's reads of 64 KiB
  // end, and their multiples, a byte either side.
  const std::size_t edges[] = {512, 1024, 65536, 2 * 65536, 3 * 65536};
  const std::string token = digits(3 * 65536 + 700);
  const Outcome equal = Outcome::equal, different = Outcome::different;
  for (std::size_t edge : edges)
    for (std::size_t at = edge - 1; at <= edge + 1; ++at) {
      const std::string before = token.substr(0, at), after = token.substr(at);
      struct Case {
        const char* name;
        std::string expected, tested;
        Outcome outcome;
      } cases[] = {
          {"a CR in the tested token", token, before + "\r" + after, equal},
          {"a CR in the expected token", before + "\r" + after, token, equal},
          {"CR LF ends the tested token", before, before + "\r\n" + after, equal},
          {"a Ctrl-Z cuts the tested token", token, before + ctrl_z + after, different},
          {"a Ctrl-Z ends the tested token where the expected ends", before,
           before + ctrl_z + after, equal},
          {"a Ctrl-Z cuts the expected token", before + ctrl_z + after, before, equal},
          {"a blank ends both tokens", before + " x", before + " y", equal},
          {"a byte differs", token, before + "x" + token.substr(at + 1), different},
          {"the tested token is a byte longer", before, before + "x", different},
          {"a CR and a byte after the end of the expected token", before, before + "\r" + "x",
           different},
          {"a CR and a byte after the end of the tested token", before + "\r" + "x", before,
           different},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at byte " + std::to_string(at));
        expect_through_both_paths(c.expected, c.tested, c.outcome);
      }
    }
}

TEST_F(TokenTest, CRsAndCtrlZInTheBlocksAfterTheFirst) {
  // Past its first block the comparison reads each block as it came and
  // translates it only where the scan stops; these bytes make it stop.
  const std::string token = digits(3000);
  const std::string head = token.substr(0, 600), tail = token.substr(600);
  std::string crs_between_all;  // a CR before every byte of the tail
  for (char c : tail) crs_between_all += std::string("\r") + c;
  const std::string control = head + "\x01" + tail;
  const Outcome equal = Outcome::equal, different = Outcome::different;
  struct Case {
    const char* name;
    std::string expected, tested;
    Outcome outcome;
  } cases[] = {
      {"a CR before every byte", token, head + crs_between_all, equal},
      {"and in the expected", head + crs_between_all, token, equal},
      {"a whole block of CRs inside the token", token, head + std::string(1500, '\r') + tail,
       equal},
      {"CRs, then a byte that differs", token, head + "\r\r" + "x" + tail.substr(1), different},
      {"a control byte of both tokens", control, control, equal},
      {"a control byte after a CR", control, head + "\r\x01" + tail, equal},
      {"a control byte in one token only", control, token, different},
      {"a Ctrl-Z after CRs", token, head + "\r\r" + ctrl_z + tail, different},
      {"a Ctrl-Z where both end", head + ctrl_z + "x", head + "\r" + ctrl_z + "y", equal},
      {"a blank after a CR ends both", head + "\r x", head + " y", equal},
      {"a NUL after a CR", head + "\r" + std::string(1, '\0'), head + " ", equal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_through_both_paths(c.expected, c.tested, c.outcome);
  }
}

TEST_F(TokenTest, FindTokenStopsOnTheFirstTokenByte) {
  struct Case {
    const char* name;
    std::string file;
    TokenStart start;
    int first;  // the byte the stream stands on, or -1 at the end
  } cases[] = {
      {"a token", " \r\n42 ", TokenStart::found, '4'},
      {"an empty token after a NUL", std::string("\t\0x", 3), TokenStart::found, '\0'},
      {"a token in a later block", std::string(1000, ' ') + "7", TokenStart::found, '7'},
      {"only whitespace", " \r\n", TokenStart::none, -1},
      {"empty file", "", TokenStart::none, -1},
      {"Ctrl-Z before the token", "  " + ctrl_z + "42", TokenStart::none, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    textio::Stream* in = open("in", c.file);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(dakro::find_token(*in), c.start);
    std::span<const unsigned char> next = textio::buffered_input(*in);
    EXPECT_EQ(next.empty() ? -1 : next[0], c.first);
    (void)textio::close_stream(*in);
  }
}

TEST_F(TokenTest, ReadingStopsOnceABlockSettlesTheDifference) {
  textio::Stream* expected_file = open("ok", "4242");
  ASSERT_NE(expected_file, nullptr);
  // A writer that stays open: the test hangs if the checker asks for more
  // than the first block, which already shows the tokens differ.
  std::string fifo = dir / "out";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_NE(writer, -1);
  ASSERT_EQ(write(writer, "4242X", 5), 5);
  textio::Stream* tested_file = textio::open_stream(fifo.c_str(), "r");
  ASSERT_NE(tested_file, nullptr);
  EXPECT_EQ(dakro::compare_tokens(*expected_file, *tested_file), Outcome::different);
  (void)textio::close_stream(*expected_file);
  (void)textio::close_stream(*tested_file);
  (void)close(writer);
}

TEST_F(TokenTest, AFileThatCannotBeReadUpToTheVerdictIsUnreadable) {
  const std::string long_token(700, 'x');
  struct Case {
    const char* name;
    std::string expected, tested;
    int working_reads;
    Outcome outcome;
  } cases[] = {
      {"the expected file at once", "42", "42", 0, Outcome::expected_unreadable},
      {"the tested file at once", "42", "42", 1, Outcome::tested_unreadable},
      {"the expected file in its second block", long_token, long_token, 2,
       Outcome::expected_unreadable},
      {"the tested file in its second block", long_token, long_token, 3,
       Outcome::tested_unreadable},
      // The first blocks settle it: nothing later is asked for.
      {"a failure after the verdict does not count", long_token, "y" + long_token, 2,
       Outcome::different},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    textio::Stream* expected_file = open("ok", c.expected);
    textio::Stream* tested_file = open("out", c.tested);
    ASSERT_TRUE(expected_file != nullptr && tested_file != nullptr);
    {
      ScopedFaults faults;
      faults.reads.working = c.working_reads;
      EXPECT_EQ(dakro::compare_tokens(*expected_file, *tested_file), c.outcome);
    }
    (void)textio::close_stream(*expected_file);
    (void)textio::close_stream(*tested_file);
  }
}

// The scan that the comparison hands whole blocks to stops exactly at the
// first byte that differs or could end a token, wherever it stands in the
// scan's wide steps: a scan that stopped early would still give the right
// verdicts, only slower, so it is held to a plain loop here.
TEST(TokenScanTest, StopsAtTheFirstByteThatDiffersOrIsBelow0x21) {
  std::mt19937 generator(3101);
  // Bytes either side of 0x21, NUL, and the high bytes that a signed
  // comparison would take for small ones.
  const unsigned char alphabet[] = {0x21, 0x20, 0x00, 0x01, 0x7F, 0x80, 0xFF, 'x'};
  unsigned char k[300], t[300];
  for (int round = 0; round < 3000; ++round) {
    std::size_t start = generator() % 16, size = generator() % (sizeof k - start);
    for (std::size_t i = 0; i < sizeof k; ++i) k[i] = t[i] = 'x';
    // A few bytes of the alphabet in either block, often only far in.
    for (int n = generator() % 4; n > 0; --n) {
      std::size_t at = generator() % sizeof k;
      unsigned char byte = alphabet[generator() % sizeof alphabet];
      (generator() % 2 ? k[at] : t[at]) = byte;
      if (generator() % 2) k[at] = t[at] = byte;
    }
    std::size_t model = 0;
    while (model < size && k[start + model] == t[start + model] && k[start + model] >= 0x21)
      ++model;
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(dakro::same_bytes_within_tokens(k + start, t + start, size), model);
  }
}

}  // namespace
