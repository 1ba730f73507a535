/* The check of the test programs written in C: a failed condition is
 * printed with its place and counted in `failures`, and the program goes on;
 * main returns nonzero when the count is not 0. */
#ifndef WARDEX_TESTS_SUPPORT_C_CHECK_H
#define WARDEX_TESTS_SUPPORT_C_CHECK_H

#include <stdio.h>

static int failures = 0;

#define CHECK(cond)                                                                                \
  do {                                                                                             \
    if (!(cond)) {                                                                                 \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                     \
      ++failures;                                                                                  \
    }                                                                                              \
  } while (0)

#endif
