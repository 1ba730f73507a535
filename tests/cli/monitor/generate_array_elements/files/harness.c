#include "mon.h"
#include <stdio.h>

int main(void)
{
  int loc = 0;
  mon_input_t in = {.a = {1, 1}};
  printf("C: %s\n", RV_value_string(mon_scalar(&in, NULL, HARD_RESET, &loc)));
  in.a[1] = 2;
  printf("C: %s\n", RV_value_string(mon_scalar(&in, NULL, NO_RESET, &loc)));
  return 0;
}
