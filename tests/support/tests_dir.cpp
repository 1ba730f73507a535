/*
 * Hands out the path fixed at compile time in WARDEX_TESTS_DIR_PATH, so moving the tree needs a
 * rebuild.
 */
#include "support/tests_dir.h"

const char* wardex_tests_dir() {
  return WARDEX_TESTS_DIR_PATH;
}
