// Files shared by the tests of the AIGER library.
#pragma once

#include "libs/aiger/aiger.h"
#include "support/aiger_sim.h"

#include <gtest/gtest.h>

#include <string>

namespace aigertest {

// A record read from text, which the reader must take.
inline test_support::Aiger read_text(const std::string& text) {
  test_support::Aiger a = test_support::aiger_from_text(text);
  EXPECT_EQ(aiger_error(a.get()), nullptr) << aiger_error(a.get());
  return a;
}

// The file text of a record, which the writer must take.
inline std::string write_text(aiger* a, aiger_mode mode) {
  const std::string text = test_support::aiger_text(a, mode);
  EXPECT_FALSE(text.empty()) << aiger_error(a);
  return text;
}

// Every section of the 1.9 format, with symbols and comments.
inline const char kFull[] = "aag 7 2 1 1 4 1 1 1 1\n"
                            "2\n"
                            "4\n"
                            "6 13 6\n"
                            "12\n"
                            "9\n"
                            "14\n"
                            "2\n"
                            "6\n"
                            "11\n"
                            "4\n"
                            "8 2 6\n"
                            "10 5 3\n"
                            "12 8 11\n"
                            "14 3 5\n"
                            "i0 request\n"
                            "i1 grant 0\n"
                            "l0 busy\n"
                            "b0 overflow\n"
                            "j0 progress\n"
                            "c\n"
                            "made by hand\n"
                            "second line\n";

} // namespace aigertest
