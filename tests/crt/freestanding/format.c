#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

static int format_into(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

static int print_to(FILE* f, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vfprintf(f, format, args);
  va_end(args);
  return n;
}

static int print_out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n;
}

int freestanding_main(void) {
  stdout = fopen("__bnfs_stdout", "w");
  char text[64];
  int n = snprintf(text, sizeof text, "%.14g %lld %a %-8.3e|%+5d", 1.5, 42LL, 0.1, 2.5, 7);
  n += format_into(text, sizeof text, "%#x %o %p %s %c %%", 255u, 8u, (void*)text, "s", 'c');
  n += sprintf(text, "%zu %Lg", sizeof text, 1.0L);
  n += printf("%s\n", text) + print_out("%d\n", n);
  n += fprintf(stdout, "%5.2f\n", 3.14159) + print_to(stdout, "%g\n", 1e300);
  char* end;
  double d = strtod("0x1.8p+1 rest", &end) + atof("2.5");
  long l = strtol("-0x7f", &end, 0) + atol("12") + labs(-3L);
  long long ll = strtoll("123", NULL, 10) + atoll("-4") + llabs(-5LL);
  unsigned long ul = strtoul("777", NULL, 8);
  unsigned long long ull = strtoull("ff", NULL, 16);
  n += atoi("7") + abs(-1);
  return n + (int)d + (int)l + (int)ll + (int)ul + (int)ull;
}
