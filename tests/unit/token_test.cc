// The answer token: which bytes make it, and when two tokens are equal.
#include "dakro/token.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/files.h"

namespace {

using dakro_test::ScopedTempDir;
using dakro_test::write_file;

class TokenTest : public ::testing::Test {
 protected:
  textio::Stream& open(const std::string& name, const std::string& bytes) {
    write_file(dir / name, bytes);
    textio::Stream* stream = textio::open_stream((dir / name).c_str(), "r");
    if (stream == nullptr) ADD_FAILURE() << "cannot open " << name;
    return *stream;
  }

  // The verdict on two answer files, read as the checker reads them.
  bool equal(const std::string& expected, const std::string& tested) {
    textio::Stream& fk = open("ok", expected);
    textio::Stream& ft = open("out", tested);
    dakro::TokenField k1;
    dakro::read_token(fk, k1);
    dakro::TestedToken t1(k1);
    dakro::read_token(ft, t1);
    textio::close_stream(fk);
    textio::close_stream(ft);
    return dakro::tokens_equal(k1, t1);
  }

  ScopedTempDir dir;
};

TEST_F(TokenTest, Verdicts) {
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string expected;
    std::string tested;
    bool equal;
  } cases[] = {
      {"same token", "42", "42", true},
      {"CR LF after, blanks before", "42\r\n", "   42", true},
      {"every whitespace byte skipped", "\t\n\v\f\r 42", "42\t", true},
      {"a trailing part makes it differ", "42", "42abc", false},
      {"only the first token counts", "42", "42 43", true},
      {"case matters", "abc", "ABC", false},
      {"no numeric tolerance", "42", "042", false},
      {"a CR inside is dropped before reading", "42", "4\r2", true},
      {"a NUL ends the token", "ab", "ab" + nul + "cd", true},
      {"a NUL first makes it empty", " " + nul + "x", nul + "y", true},
      {"an empty token is not any token", nul, "42", false},
      {"bytes after Ctrl-Z are not read", "42",
       "42\x1a"
       "7",
       true},
      {"Ctrl-Z first leaves no token", "42",
       "\x1a"
       "42",
       false},
      {"high bytes are token bytes", "\x80\xff", "\x80\xff\n", true},
      {"a high byte is no whitespace",
       "\xa0"
       "42",
       "42", false},
      {"two files without a token", "",
       " \r\n\x1a"
       "42",
       true},
      {"no expected token", " ", "42", false},
      {"no tested token", "42", "\n\n", false},
      {"tested token shorter", "4242", "42", false},
      {"249 bytes, equal", std::string(249, 'x'), std::string(249, 'x'), true},
      {"249 bytes, last differs", std::string(249, 'x'), std::string(248, 'x') + "y", false},
      {"300 bytes, only byte 300 differs", std::string(300, 'x'), std::string(299, 'x') + "y",
       false},
      // Tokens are taken a block of 512 bytes at a time: where a block ends
      // must not matter.
      {"token fills the first block exactly", std::string(512, 'x'), std::string(512, 'x') + " y",
       true},
      {"tested token goes on into the next block", std::string(512, 'x'), std::string(513, 'x'),
       false},
      {"a NUL opens the next block", std::string(512, 'x'), std::string(512, 'x') + nul + "x",
       true},
      {"first byte of the next block differs", std::string(600, 'x'),
       std::string(512, 'x') + "y" + std::string(87, 'x'), false},
      {"token starts in the next block", std::string(511, ' ') + "42",
       std::string(600, '\n') + "42", true},
      {"100000 bytes, equal", std::string(100000, 'x') + "\n", std::string(100000, 'x'), true},
      {"100000 bytes, one longer", std::string(100000, 'x'), std::string(100001, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(equal(c.expected, c.tested), c.equal);
  }
}

TEST_F(TokenTest, ReportsWhetherATokenWasFound) {
  struct Case {
    const char* name;
    std::string file;
    int report;
  } cases[] = {
      {"a token", " 42 ", dakro::token_stored},
      {"an empty token after a NUL", std::string(1, '\0'), dakro::token_stored},
      {"only whitespace", " \r\n", textio::end_of_input},
      {"empty file", "", textio::end_of_input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    textio::Stream& in = open("in", c.file);
    dakro::TokenField field;
    EXPECT_EQ(dakro::read_token(in, field), c.report);
    textio::close_stream(in);
  }
}

TEST_F(TokenTest, TheByteThatEndsATokenIsGivenBack) {
  textio::Stream& in = open("in", "  42\t7");
  dakro::TokenField field;
  dakro::read_token(in, field);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.data()), field.size()), "42");
  EXPECT_EQ(textio::read_byte(in), '\t');
  textio::close_stream(in);
}

TEST_F(TokenTest, ReadingTheTestedTokenStopsOnceABlockSettlesTheDifference) {
  textio::Stream& fk = open("ok", "4242");
  // A writer that stays open: the test hangs if the checker asks for more
  // than the first block, which already shows the tokens differ.
  std::string fifo = dir / "out";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_NE(writer, -1);
  ASSERT_EQ(write(writer, "4242X", 5), 5);
  textio::Stream* ft = textio::open_stream(fifo.c_str(), "r");
  ASSERT_NE(ft, nullptr);
  dakro::TokenField k1;
  dakro::read_token(fk, k1);
  dakro::TestedToken t1(k1);
  EXPECT_EQ(dakro::read_token(*ft, t1), dakro::token_stored);
  EXPECT_FALSE(dakro::tokens_equal(k1, t1));
  textio::close_stream(fk);
  textio::close_stream(*ft);
  close(writer);
}

}  // namespace
