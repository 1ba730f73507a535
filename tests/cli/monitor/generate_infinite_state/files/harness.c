#include "xmon.h" /* first: the header compiles on its own */
#include <stdio.h>

/* A fixed pseudo-random run of observations and resets through the
   generated monitor: its verdict words on the standard output, and the
   same run as heartbeat commands of the tool in beats.cmd. */
int main(void)
{
  unsigned long s = 12345;
  int loc = 0, i;
  FILE *beats = fopen("beats.cmd", "w");
  xmon_input_t in;
  if (beats == NULL) return 1;
  for (i = 0; i < 24; ++i) {
    RV_reset reset;
    RV_value v;
    s = s * 6364136223846793005ul + 1442695040888963407ul;
    in.x = (int)((s >> 33) % 5) - 1;
    in.b = (int)((s >> 40) % 2);
    reset = i == 0 ? HARD_RESET : ((s >> 45) % 6 == 0 ? HARD_RESET
                                   : (s >> 45) % 6 == 1 ? SOFT_RESET : NO_RESET);
    v = xmon_scalar(&in, NULL, reset, &loc);
    printf("%s\n", RV_value_string(v));
    fprintf(beats, "heartbeat -x -n 0%s -c \"x = %d & b = %s\"\n",
            reset == HARD_RESET ? " -R" : reset == SOFT_RESET ? " -r" : "", in.x,
            in.b ? "TRUE" : "FALSE");
  }
  fclose(beats);
  xmon_deinit();
  return 0;
}
