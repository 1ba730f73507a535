#include "mon.h" /* first: the header compiles on its own */
#include <stdio.h>

static const char *name(RV_value v)
{
  switch (v) {
  case RV_UNKNOWN: return "RV_UNKNOWN";
  case RV_TRUE: return "RV_TRUE";
  case RV_FALSE: return "RV_FALSE";
  case RV_ERROR: return "RV_ERROR";
  case RV_INVALID_ARG: return "RV_INVALID_ARG";
  case RV_INVALID_LOC: return "RV_INVALID_LOC";
  default: return "RV_INVALID_MON";
  }
}

int main(void)
{
  int loc = 0;
  mon_input_t in = {.x = 0};
  RV_value v = mon_scalar(&in, NULL, HARD_RESET, &loc);
  printf("C: %s (%s)\n", name(v), RV_value_string(v));
  printf("C: %s\n", name(mon_scalar(&in, NULL, NO_RESET, &loc)));
  printf("C: %s\n", name(mon_scalar(&in, NULL, NO_RESET, NULL)));
  long states[1] = {0};
  printf("C: %s\n", name(mon_ex(states, 0, NO_RESET, &loc)));
  return 0;
}
