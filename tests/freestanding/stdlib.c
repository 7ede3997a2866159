/*
 * Calls the allocation, environment and process functions. It ends through exit, which runs the
 * handler registered with atexit before the program terminates.
 */
#include <stdlib.h>

static int handled;

static void handler(void) { handled++; }

int freestanding_main(void) {
  int* numbers = (int*)malloc(4 * sizeof(int));
  numbers = (int*)realloc(numbers, 8 * sizeof(int));
  int* zeros = (int*)calloc(8, sizeof(int));
  int n = numbers[0] + zeros[7];
  free(numbers);
  free(zeros);
  n += atexit(handler);
  n += getenv("HOME") == NULL;
  n += system(NULL) + system("ls");
  if (n == 42) abort();
  exit(n == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
}
