/* A fixed pseudo-random run of observations and resets through the
   generated monitor of a model with set-valued assignments: its verdict
   words on the standard output, and the same run as heartbeat commands
   of the tool in beats.cmd. Built with -DBOOLEANIZED for the booleanized
   monitor (plain heartbeats), else for the infinite-state one. An
   observation that leaves the model is followed by a hard reset: the
   generated finite-state code keeps its location there, where the
   tool's monitor stays in error. */
#ifdef BOOLEANIZED
#include "wmon.h" /* first: the header compiles on its own */
#define MON(name) wmon_##name
#define BEAT "heartbeat"
#else
#include "xmon.h"
#define MON(name) xmon_##name
#define BEAT "heartbeat -x"
#endif
#include <stdio.h>

int main(void) {
  unsigned long s = 4242;
  int loc = 0, i, restart = 1;
  FILE* beats = fopen("beats.cmd", "w");
  MON(input_t) in;
  if (beats == NULL) return 1;
  for (i = 0; i < 40; ++i) {
    RV_reset reset;
    RV_value v;
    s = s * 6364136223846793005ul + 1442695040888963407ul;
    in.x = (int)((s >> 33) % 5);
    in.b = (int)((s >> 40) % 2);
    in.c = (int)((s >> 42) % 3 == 0);
    reset = restart || (s >> 45) % 7 == 0 ? HARD_RESET : NO_RESET;
    v = MON(scalar)(&in, NULL, reset, &loc);
    restart = v == RV_ERROR;
    printf("%s\n", RV_value_string(v));
    fprintf(beats, BEAT " -n 0%s -c \"x = %d & b = %s & c = %s\"\n",
            reset == HARD_RESET ? " -R" : "", in.x, in.b ? "TRUE" : "FALSE",
            in.c ? "TRUE" : "FALSE");
  }
  fclose(beats);
#ifndef BOOLEANIZED
  xmon_deinit();
#endif
  return 0;
}
