// Where the test tree lies, for tests that read files of the tree:
// WARDEX_TESTS_DIR is the folder tests/ of the source tree, whatever path the
// compiler was given for the test's source. The path is compiled into one
// small library (tests_dir.cpp), not into every test's command line, so that a
// compiler cache shares the test objects between clones in other folders.
#pragma once

const char* wardex_tests_dir();

#define WARDEX_TESTS_DIR (wardex_tests_dir())
