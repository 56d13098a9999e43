// The words that the DOS start-up makes of a command tail.
#include "sys/dos/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string& tail, int room = 8) {
  std::string text = tail + '#';  // the byte after the tail, which a NUL may take
  std::vector<char*> words(static_cast<std::size_t>(room));
  int count = sys::split_command_tail(text.data(), tail.size(), words.data(), room);
  return {words.begin(), words.begin() + count};
}

TEST(CommandTailTest, Splits) {
  struct Case {
    const char* name;
    std::string tail;
    std::vector<std::string> words;
  } cases[] = {
      {"empty", "", {}},
      {"only blanks", " \t ", {}},
      // What COMMAND.COM passes: the blank after the program's name first.
      {"two names", " a.ok a.out", {"a.ok", "a.out"}},
      {"tabs and runs of blanks", "\ta.ok  \t a.out ", {"a.ok", "a.out"}},
      {"quotes group blanks", " \"my answer.ok\" a.out", {"my answer.ok", "a.out"}},
      {"quotes inside a word", " a\"b c\"d", {"ab cd"}},
      {"an empty quoted word", " \"\" x", {"", "x"}},
      {"an open quote runs to the end", " \"a b", {"a b"}},
      {"backslash-quote is a quote", " say\\\"hi\\\"", {"say\"hi\""}},
      {"other backslashes stay", " C:\\DIR\\A.OK", {"C:\\DIR\\A.OK"}},
      {"the last word touches the end", "x", {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split(c.tail), c.words);
  }
}

TEST(CommandTailTest, StopsWhenTheListIsFull) {
  EXPECT_EQ(split(" a b c d", 3), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
