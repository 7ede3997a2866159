#include <stddef.h>
#include <stdlib.h>
#include <string.h>

int freestanding_main(void) {
  char buffer[64];
  const char* text = "key = value; other";
  memset(buffer, 0, sizeof buffer);
  memcpy(buffer, text, strlen(text) + 1);
  memmove(buffer + 1, buffer, 8);
  size_t n = strspn(text, "abcdefghijklmnopqrstuvwxyz") + strcspn(text, "=;") + strnlen(text, 4);
  const char* p = strpbrk(text, ";");
  const char* q = strstr(text, "value");
  const char* r = (const char*)memchr(text, '=', 18);
  const char* s = (const char*)memrchr(text, 'e', 18);
  char* copy = strdup(text);
  char* part = strndup(text, 3);
  for (char* token = strtok(copy, " =;"); token != NULL; token = strtok(NULL, " =;")) n += strlen(token);
  strncpy(buffer, "ab", 4);
  strcat(buffer, "cd");
  strncat(buffer, "efgh", 2);
  strcpy(buffer + 10, strchr(text, 'v'));
  n += (size_t)(stpcpy(buffer + 30, "end") - buffer);
  n += (size_t)strcmp(buffer, part) + (size_t)strncmp(buffer, part, 2) + (size_t)strcoll(buffer, part) +
       strxfrm(buffer + 20, part, 8) + (size_t)memcmp(buffer, part, 2);
  n += (size_t)(strrchr(text, 'e') - text) + strlen(strerror(2));
  free(copy);
  free(part);
  return (int)n + (p != NULL) + (q != NULL) + (r != NULL) + (s != NULL);
}
