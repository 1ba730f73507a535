// A self-test of the tableau: for a given or random formula it writes a
// model whose LTL specification says that the tableau, read back as a
// temporal formula (under the loop condition when there is a loopback),
// implies the formula; a BDD-based check of the file must find every such
// specification true. The cross-comparison mode writes the formula to one
// file for BMC and, under the loop condition, to another for BDD checking.
//
//   Bmc_Test_test_tableau(env, Nil, BMC_TEST_OP_UNTIL, 1, 2, false, false, 3, 1);
//   // appends "-- Property N (k=3, l=1, ...)" and an LTLSPEC to
//   // Bmc_TestTableau.smv (created afresh by the first run after a reset)
//
// The variables of the files are the state variables of the BE machine of
// the environment, declared Boolean and named p0, p1, ... by position.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The top-level operator of a generated formula.
enum Bmc_TestOperator {
  BMC_TEST_OP_NONE = 0,
  BMC_TEST_OP_GLOBALLY = 1,
  BMC_TEST_OP_EVENTUALLY = 2,
  BMC_TEST_OP_UNTIL = 3,
  BMC_TEST_OP_RELEASES = 4,
  BMC_TEST_OP_HISTORICALLY = 5,
  BMC_TEST_OP_ONCE = 6,
  BMC_TEST_OP_SINCE = 7,
  BMC_TEST_OP_TRIGGERED = 8,
};

// wff: the formula in negation normal form, or Nil to generate one (random
// operands under the operator, at most max_depth deep and max_conns
// connectives; past operators only with use_past). k the bound, l an
// absolute loopback or the no-loopback marker. 0, or 1 when an output file
// cannot be opened (after a message naming it).
int Bmc_Test_test_tableau(TesselEnv_ptr env, node_ptr wff, int op, int max_depth, int max_conns,
                          bool use_past, bool cross_comparison, int k, int l);
// Numbers the properties from 0 again and makes the next run create the
// files afresh.
void Bmc_TestReset(TesselEnv_ptr env);
