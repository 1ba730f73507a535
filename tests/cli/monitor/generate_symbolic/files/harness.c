#include "smon.h" /* first: the header compiles on its own */
#include <stdio.h>

static const char *name(RV_value v)
{
  static const char *const names[] = {"RV_UNKNOWN",     "RV_TRUE",        "RV_FALSE",
                                      "RV_ERROR",       "RV_INVALID_ARG", "RV_INVALID_LOC",
                                      "RV_INVALID_MON"};
  return v >= RV_UNKNOWN && v <= RV_INVALID_MON ? names[v] : "?";
}

/* The embedded tool's verdicts on x = 0 then x = 1 (the model's own run),
   then on x = 1 from the initial state, which the model does not allow;
   then the same after the embedded tool was shut down and started again. */
int main(void)
{
  int loc = 0, round;
  smon_input_t in = {.x = 0};
  for (round = 0; round < 2; ++round) {
    RV_value v;
    in.x = 0;
    v = smon_scalar(&in, NULL, HARD_RESET, &loc);
    printf("symbolic %d: %s (%s)\n", round, name(v), RV_value_string(v));
    in.x = 1;
    printf("symbolic %d: %s\n", round, name(smon_scalar(&in, NULL, NO_RESET, &loc)));
    printf("symbolic %d: %s after reset\n", round,
           name(smon_scalar(&in, NULL, HARD_RESET, &loc)));
    smon_deinit();
  }
  return 0;
}
