// The expression-based simplifier on small models: what goes, what becomes
// a DEFINE, and how sections and properties read afterwards.
#include "simp_fsm_fixture.h"

#include <gtest/gtest.h>

namespace {

using ModelSimplifierExprTest = SimpFsmTest;

TEST_F(ModelSimplifierExprTest, Smoke) {
  build("MODULE main\nVAR x : 0..7; y : 0..3;\nASSIGN x := y + 1;\nINIT y = 0\nTRANS next(y) = y\n"
        "INVARSPEC x < 5\nLTLSPEC G x > 0\n");
  std::string t = simplify_expr({});
  std::cerr << t << "\n" << printed();
}

} // namespace
