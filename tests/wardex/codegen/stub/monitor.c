/*
 * Advances a two-location monitor by one step per call, with the caller's current_loc as its only
 * state, so separate runs need just separate location variables.
 */
#include <stdio.h> /* as the generated monitor */

#include "monitor.h"

RV_value monitor_scalar(monitor_input_t* input, monitor_mask_t* masks, RV_reset reset,
                        int* current_loc) {
  (void)masks;
  if (current_loc == 0) return RV_INVALID_LOC;
  /* This comes before the range check, so a reset also recovers a location that was out of range. */
  if (reset == HARD_RESET || reset == SOFT_RESET) *current_loc = 1;
  if (*current_loc < 1 || *current_loc > 2) return RV_INVALID_LOC;
  if (input->s != a && input->s != b && input->s != c) return RV_INVALID_ARG;
  if (*current_loc == 1 && input->x) return RV_UNKNOWN;
  *current_loc = 2;
  return RV_FALSE;
}
