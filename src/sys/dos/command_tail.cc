// Splitting a DOS command tail into words.
#include "sys/dos/command_tail.h"

namespace sys {

int split_command_tail(char* text, std::size_t length, char** words, int room) {
  const char* in = text;
  const char* end = text + length;
  // Each word is written back no further than where it was read, and its NUL
  // lands at most on the byte after the tail.
  char* out = text;
  int count = 0;
  for (;;) {
    while (in != end && (*in == ' ' || *in == '\t')) ++in;
    if (in == end || count == room) return count;
    words[count++] = out;
    bool quoted = false;
    for (; in != end; ++in) {
      char c = *in;
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (c == '\\' && in + 1 != end && in[1] == '"')
        c = *++in;
      else if (!quoted && (c == ' ' || c == '\t'))
        break;
      *out++ = c;
    }
    // The separator just read, if any, is not needed any more.
    *out++ = '\0';
    if (in != end) ++in;
  }
}

}  // namespace sys
