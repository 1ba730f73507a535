#include "wmon.h"
#include <stdio.h>

/* Two steps: everything false in the initial mode, then the first
   variable and a long-named mode, which the property refuses next. */
int main(void)
{
  int loc = 0;
  wmon_input_t in = {0};
  in.mode = idle;
  printf("step 1: %d\n", (int)wmon_scalar(&in, NULL, HARD_RESET, &loc));
  in.observable_variable_with_a_long_name_1 = 1;
  in.observable_variable_with_a_long_name_60 = 1;
  in.mode = a_constant_name_longer_than_eighty_characters_which_no_small_fixed_buffer_of_text_holds_2;
  printf("step 2: %d\n", (int)wmon_scalar(&in, NULL, NO_RESET, &loc));
  in.observable_variable_with_a_long_name_1 = 0;
  printf("step 3: %d\n", (int)wmon_scalar(&in, NULL, NO_RESET, &loc));
  return 0;
}
