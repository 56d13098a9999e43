// The words that the Windows start-up makes of a command line.
#include "sys/windows/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the splitter on one line and copies its result into strings that the caller owns, so an
// expected list can be compared by value. The default room of 8 is more than any row of the table
// below needs, so a full list never cuts those results short.
std::vector<std::string> split(const std::u16string& line, int room = 8) {
  std::vector<char> text(sys::command_line_text_room);
  std::vector<char*> words(static_cast<std::size_t>(room));
  int count = sys::split_command_line(line.c_str(), text.data(), words.data(), room);
  // Each pointer is read up to its NUL while `text` and `words` are still alive. The range holds
  // only if the count lies between 0 and `room`.
  return {words.begin(), words.begin() + count};
}

TEST(CommandLineTest, Splits) {
  struct Case {
    const char* name;
    std::u16string line;
    std::vector<std::string> words;
  } cases[] = {
      {"the name alone", u"dakro.exe", {"dakro.exe"}},
      {"an empty line still has a name", u"", {""}},
      {"two names", u"dakro a.ok a.out", {"dakro", "a.ok", "a.out"}},
      {"tabs and runs of blanks", u"dakro\ta.ok  \t a.out ", {"dakro", "a.ok", "a.out"}},
      // The program's name ends at its closing quote and knows no escapes.
      {"a quoted name with a trailing backslash", u"\"C:\\my dir\\\" x", {"C:\\my dir\\", "x"}},
      {"quotes group blanks", u"d \"my answer.ok\" a.out", {"d", "my answer.ok", "a.out"}},
      {"quotes inside a word", u"d a\"b c\"d", {"d", "ab cd"}},
      {"an empty quoted word", u"d \"\" x", {"d", "", "x"}},
      {"an open quote runs to the end", u"d \"a b", {"d", "a b"}},
      {"two quotes inside quotes are one", u"d \"a\"\"b\" c", {"d", "a\"b", "c"}},
      {"backslash-quote is a quote", u"d say\\\"hi\\\"", {"d", "say\"hi\""}},
      {"an even run of backslashes halves and quotes", u"d a\\\\\"b c\"", {"d", "a\\b c"}},
      {"an odd run halves and keeps the quote", u"d a\\\\\\\"b", {"d", "a\\\"b"}},
      {"backslashes before no quote stay", u"d C:\\DIR\\\\A.OK", {"d", "C:\\DIR\\\\A.OK"}},
      {"letters beyond ASCII in UTF-8",
       u"d \u021Bar\u0103.out \u4E2D",
       {"d", "\u021Bar\u0103.out", "\u4E2D"}},
      {"a surrogate pair is one character", u"d \U0001F600", {"d", "\U0001F600"}},
      {"an unpaired surrogate is U+FFFD",
       std::u16string(u"d x") + char16_t(0xD800),
       {"d", "x\uFFFD"}},
      // The last code point of each length of UTF-8, and the first of the next.
      {"U+007F and U+0080", u"d \u007F\u0080", {"d", "\x7F\xC2\x80"}},
      {"U+07FF and U+0800", u"d \u07FF\u0800", {"d", "\xDF\xBF\xE0\xA0\x80"}},
      {"U+FFFF and U+10000",
       std::u16string(u"d ") + char16_t(0xFFFF) + u"\U00010000",
       {"d", "\xEF\xBF\xBF\xF0\x90\x80\x80"}},
      {"U+10FFFF, the last", u"d \U0010FFFF", {"d", "\xF4\x8F\xBF\xBF"}},
      // Only U+DC00 to U+DFFF end a pair: a high surrogate before the first
      // code point past them stands alone.
      {"a high surrogate before U+E000",
       std::u16string(u"d ") + char16_t(0xD800) + u"\uE000",
       {"d", "\uFFFD\uE000"}},
      {"a high surrogate before U+DBFF",
       std::u16string(u"d ") + char16_t(0xD800) + char16_t(0xDBFF),
       {"d", "\uFFFD\uFFFD"}},
      {"a low surrogate alone", std::u16string(u"d ") + char16_t(0xDC00), {"d", "\uFFFD"}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message; EXPECT_EQ does not stop the loop, so the later rows are
    // still checked.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split(c.line), c.words);
  }
}

TEST(CommandLineTest, StopsWhenTheListIsFull) {
  // Four words meet three places: the count must be 3 and "c" is dropped. The parentheses around
  // the vector keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(split(u"d a b c", 3), (std::vector<std::string>{"d", "a", "b"}));
}

}  // namespace
