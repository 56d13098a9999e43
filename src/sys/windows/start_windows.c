/* Start-up on Windows: the command line is taken as the system holds it, in
 * UTF-16, and handed to the program's main in UTF-8, so that a name means
 * exactly the file it names whatever the code page. The ANSI command line
 * would turn letters it cannot show into lookalikes or question marks. */
#include <windows.h>

int main(int argc, char** argv);

/* A command line has at most 32767 UTF-16 units; each takes at most three
 * bytes in UTF-8 (a pair of them four), and each word at least one unit of
 * space besides. */
#define most_units 32768
static char text[3 * most_units + most_units];
static char* words[most_units / 2 + 1];

int wmain(int argc, wchar_t** wide_words) {
  int count = argc < most_units / 2 ? argc : most_units / 2;
  int used = 0;
  for (int i = 0; i < count; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide_words[i], -1, text + used,
                                   (int)sizeof text - used, NULL, NULL);
    if (size <= 0) {
      /* Cannot happen within the bounds above; an empty word is safe. */
      text[used] = '\0';
      size = 1;
    }
    words[i] = text + used;
    used += size;
  }
  words[count] = NULL;
  return main(count, words);
}
