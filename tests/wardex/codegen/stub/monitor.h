/* A hand-written monitor with the C generator's scalar interface, for the
   unit tests of the co-simulation units: the monitor of "G x" over a model
   with a Boolean x, a symbolic s (values a = 0, b = 1, c = 3), an unsigned
   8-bit word w, an array arr[0..2] of Booleans, an integer enumeration e and
   a signed 16-bit word sw. Location 1 is initial;
   x false leads to location 2, where every step answers false. s outside
   its values gives RV_INVALID_ARG. A soft reset goes back to location 1. */
#ifndef WARDEX_CODEGEN_MONITOR_MONITOR
#define WARDEX_CODEGEN_MONITOR_MONITOR

#include <stdint.h>

typedef enum {
  RV_UNKNOWN = 0,
  RV_TRUE = 1,
  RV_FALSE = 2,
  RV_ERROR = 3,
  RV_INVALID_ARG = 4,
  RV_INVALID_LOC = 5,
  RV_INVALID_MON = 6,
} RV_value;

#define RV_value_string(z)                                                                         \
  ({                                                                                               \
    __typeof__(z) x = z;                                                                           \
    (x == RV_UNKNOWN ? "unknown"                                                                   \
     : x == RV_TRUE  ? "true"                                                                      \
     : x == RV_FALSE ? "false"                                                                     \
     : x == RV_ERROR ? "out-of-model"                                                              \
                     : "");                                                                        \
  })

typedef enum { NO_RESET = 0, HARD_RESET = 1, SOFT_RESET = 2 } RV_reset;

#define a 0
#define b 1
#define c 3

typedef struct {
  int x;
  int s;
  uint8_t w;
  int arr[3];
  int e;
  int16_t sw;
} monitor_input_t;

typedef struct {
  unsigned int x : 1;
  unsigned int s : 1;
  unsigned int w : 1;
  unsigned int arr : 1;
  unsigned int e : 1;
  unsigned int sw : 1;
} monitor_mask_t;

RV_value monitor_scalar(monitor_input_t* input, monitor_mask_t* masks, RV_reset reset,
                        int* current_loc);

#endif
