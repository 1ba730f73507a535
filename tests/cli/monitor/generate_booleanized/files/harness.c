#include "wmon.h" /* first: the header compiles on its own */
#include <stdio.h>

/* The observations of the tool's heartbeats, as integer and real inputs. */
int main(void)
{
  static const struct {
    int x;
    float y;
    int b;
    RV_reset reset;
  } steps[] = {
      {3, 0.5f, 0, HARD_RESET}, {1, 0.5f, 1, NO_RESET}, {0, 2.5f, 1, NO_RESET},
      {4, -3.5f, 0, HARD_RESET}, {0, 0.0f, 0, NO_RESET},
  };
  int loc = 0;
  for (unsigned i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    wmon_input_t in = {.b = steps[i].b, .x = steps[i].x, .y = steps[i].y};
    printf("C: %s\n", RV_value_string(wmon_scalar(&in, NULL, steps[i].reset, &loc)));
  }
  return 0;
}
