#include "xmon.h" /* first: the header compiles on its own */
#include <stdio.h>
#include <string.h>

/* A fixed run of observations, some partial (a mask of 0 leaves the
   variable unobserved), and resets through the generated monitor: its
   verdict words on the standard output, and the same run as heartbeat
   commands of the tool in beats.cmd. */
struct step {
  RV_reset reset;
  int y, b;
  unsigned int see_y, see_b;
};

static const struct step run[] = {
  {HARD_RESET, 1, 1, 1, 1}, {NO_RESET, 2, 0, 1, 1},   {NO_RESET, 3, 0, 1, 0},
  {NO_RESET, 4, 0, 1, 1},   {NO_RESET, 5, 1, 1, 1},   {HARD_RESET, 1, 0, 1, 0},
  {NO_RESET, 2, 1, 0, 1},   {NO_RESET, 3, 1, 1, 1},   {NO_RESET, 4, 1, 1, 1},
  {NO_RESET, 5, 0, 1, 0},   {HARD_RESET, 2, 0, 1, 1}, {HARD_RESET, 1, 0, 0, 0},
  {NO_RESET, 9, 0, 1, 1},
};

int main(void)
{
  int loc = 0;
  size_t i;
  FILE *beats = fopen("beats.cmd", "w");
  if (beats == NULL) return 1;
  for (i = 0; i < sizeof(run) / sizeof(run[0]); ++i) {
    xmon_input_t in;
    xmon_mask_t masks;
    char text[64] = "TRUE";
    in.y = run[i].y;
    in.b = run[i].b;
    masks.y = run[i].see_y;
    masks.b = run[i].see_b;
    printf("%s\n", RV_value_string(xmon_scalar(&in, &masks, run[i].reset, &loc)));
    if (masks.y) sprintf(text + strlen(text), " & y = %d", in.y);
    if (masks.b) strcat(text, in.b ? " & b" : " & !b");
    fprintf(beats, "heartbeat -x -n 0%s -c \"%s\"\n",
            run[i].reset == HARD_RESET ? " -R" : run[i].reset == SOFT_RESET ? " -r" : "", text);
  }
  fclose(beats);
  xmon_deinit();
  return 0;
}
