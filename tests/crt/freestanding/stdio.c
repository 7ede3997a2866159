#include <stdio.h>

#include "check.h"

CHECK(EOF == -1 && SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2);
CHECK(_IOFBF != _IOLBF && _IOLBF != _IONBF && BUFSIZ > 0 && L_tmpnam >= 21);

int freestanding_main(void) {
  stdout = fopen("__bnfs_stdout", "w");
  stdin = fopen("__bnfs_stdin", "r");
  stderr = freopen("__bnfs_stderr", "w", NULL);
  FILE* f = fopen("notes.txt", "w+");
  if (f == NULL) return 1;
  setvbuf(f, NULL, _IOFBF, BUFSIZ);
  setbuf(f, NULL);
  fputs("first line\n", f);
  fputc('x', f);
  putc('\n', f);
  fwrite("data", 1, 4, f);
  fflush(f);
  fseek(f, 0, SEEK_SET);
  char line[32];
  int n = fgets(line, sizeof line, f) != NULL;
  int c = fgetc(f);
  ungetc(c, f);
  n += getc(f) + (int)ftell(f) + feof(f) + ferror(f);
  clearerr(f);
  rewind(f);
  char bytes[4];
  n += (int)fread(bytes, 1, 4, f);
  fclose(f);
  n += rename("notes.txt", "kept.txt") + remove("kept.txt");
  char name[L_tmpnam];
  n += tmpnam(name) != NULL;
  FILE* t = tmpfile();
  if (t != NULL) fclose(t);
  puts("done");
  putchar('!');
  n += getchar();
  perror("stdio");
  return n;
}
