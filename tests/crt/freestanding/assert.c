#include <assert.h>

int freestanding_main(void) {
  volatile int checked = 1;
  assert(checked == 1);
#define NDEBUG
#include <assert.h>
  assert(checked == 2); /* compiled out */
  return checked;
}
