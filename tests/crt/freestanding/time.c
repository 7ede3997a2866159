#include <stddef.h>
#include <time.h>

#include "check.h"

CHECK(sizeof(time_t) == 8);
CHECK(CLOCKS_PER_SEC == 1000000);

int freestanding_main(void) {
  time_t now = time(NULL);
  clock_t ticks = clock();
  struct tm parts;
  struct tm* utc = gmtime(&now);
  struct tm* local = localtime(&now);
  gmtime_r(&now, &parts);
  localtime_r(&now, &parts);
  struct timespec ts;
  if (timespec_get(&ts, TIME_UTC) != TIME_UTC || ts.tv_sec != now) return 1;
  parts.tm_mday += 40;
  time_t later = mktime(&parts);
  char text[64];
  size_t n = strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %a %b %j %U %W %V %G %Ec %Oy", &parts);
  double seconds = difftime(later, now);
  n += (size_t)(asctime(utc) != NULL) + (size_t)(ctime(&now) != NULL) + (size_t)(local != NULL);
  return (int)n + (int)ticks + (seconds > 0);
}
