#include <stdlib.h>

static int handled;

static void handler(void) { handled++; }

static int by_value(const void* a, const void* b) { return *(const int*)a - *(const int*)b; }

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
  int values[4] = {3, 1, 2, 0};
  srand(7);
  values[3] = rand() % RAND_MAX;
  qsort(values, 4, sizeof values[0], by_value);
  int key = 2;
  n += bsearch(&key, values, 4, sizeof values[0], by_value) != NULL;
  div_t d = div(7, 2);
  ldiv_t ld = ldiv(7L, 2L);
  lldiv_t lld = lldiv(7LL, 2LL);
  n += d.quot + (int)ld.rem + (int)lld.quot + (int)strtof("1.5", NULL);
  void* aligned = aligned_alloc(16, 64);
  free(aligned);
  if (n == 43) _Exit(1);
  if (n == 42) abort();
  exit(n == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
}
