// Splitting a Windows command line into words.
#include "sys/windows/command_line.h"

namespace sys {

namespace {

bool is_blank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// Appends one UTF-8 character for the code point that starts at `in`, and
// returns where the next one starts.
const char16_t* put_character(const char16_t* in, char*& out) {
  // Reading the unit after a high surrogate stays inside the line: at worst it is the terminating
  // NUL, which fails the range test.
  char32_t point = *in++;
  if (point >= 0xD800 && point < 0xDC00 && *in >= 0xDC00 && *in < 0xE000) {
    // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    point = 0x10000 + ((point - 0xD800) << 10) + (*in++ - 0xDC00);
  } else if (point >= 0xD800 && point < 0xE000) {
    // Just the one unit is used up, so whatever follows the stray surrogate is still decoded by
    // itself.
    point = 0xFFFD;
  }
  auto put = [&](char32_t byte) { *out++ = static_cast<char>(byte); };
  if (point < 0x80) {
    put(point);
  } else if (point < 0x800) {
    put(0xC0 | point >> 6);
    put(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    // U+20AC, for example, becomes E2 82 AC.
    put(0xE0 | point >> 12);
    put(0x80 | (point >> 6 & 0x3F));
    put(0x80 | (point & 0x3F));
  } else {
    put(0xF0 | point >> 18);
    put(0x80 | (point >> 12 & 0x3F));
    put(0x80 | (point >> 6 & 0x3F));
    put(0x80 | (point & 0x3F));
  }
  return in;
}

}  // namespace

int split_command_line(const char16_t* line, char* text, char** words, int room) {
  const char16_t* in = line;
  char* out = text;
  int count = 0;
  if (room == 0) return 0;
  // The program's name knows no escapes: a path may end with a backslash.
  words[count++] = out;
  if (*in == u'"') {
    // An unclosed quote runs to the end of the line. After a closing one the next word may start
    // without a blank: "a"b gives a, then b.
    for (++in; *in != u'\0' && *in != u'"';) in = put_character(in, out);
    if (*in == u'"') ++in;
  } else {
    while (*in != u'\0' && !is_blank(*in)) in = put_character(in, out);
  }
  *out++ = '\0';
  for (;;) {
    while (is_blank(*in)) ++in;
    // Words beyond `room` are dropped, and trailing blanks add no empty word.
    if (*in == u'\0' || count == room) return count;
    words[count++] = out;
    bool quoted = false;
    while (*in != u'\0' && (quoted || !is_blank(*in))) {
      if (*in == u'\\') {
        std::size_t backslashes = 0;
        for (; *in == u'\\'; ++in) ++backslashes;
        bool before_quote = *in == u'"';
        // Three backslashes and a quote give one backslash and a literal quote; after an even
        // number the quote is left for the next round, which toggles `quoted`.
        for (std::size_t i = before_quote ? backslashes / 2 : backslashes; i > 0; --i)
          *out++ = '\\';
        if (before_quote && backslashes % 2 == 1) {
          *out++ = '"';
          ++in;
        }
      } else if (*in == u'"') {
        ++in;
        if (quoted && *in == u'"') {
          *out++ = '"';
          ++in;
        } else {
          quoted = !quoted;
        }
      } else {
        in = put_character(in, out);
      }
    }
    *out++ = '\0';
  }
}

}  // namespace sys
