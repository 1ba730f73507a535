// The stop for a retraction out of the order the linear mappers
// hand numbers back in (newest first): one out of order would hand a live
// constraint id, variable or row number out again. It is our own fault,
// never the user's, and it stops the program in every build (the check is
// a comparison).
#pragma once

#include <cstdio>
#include <cstdlib>

namespace qrx::la {

[[noreturn]] inline void retraction_out_of_order(const char* where, int id) {
  std::fprintf(stderr, "%s: retraction of %d out of order (newest first)\n", where, id);
  std::fflush(stderr);
  std::abort();
}

} // namespace qrx::la
