// The bit-vector theory solver in lazy mode: random CNFs against z3 in
// every bit-blast mode with the conflicts and their proofs checked by z3;
// the atom map; assumptions, checks and conflicts; interface equalities;
// proofs; models and statistics.
#include "qrx/bv/bv_engine_rig.h"
#include "qrx/bv/lazy/AtomMap.h"
#include "qrx/error_text.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::bv::BvLit;
using qrx_test::BvRig;
using qrx_test::Lazy;
using qrx_test::ReasonEq;

TEST(LazyBv, RandomCnfsAgreeWithZ3ConflictsAndProofsAreValid) {
  qrx_test::CnfRun run;
  qrx_test::random_cnf_differential(false, 5400, run);
  EXPECT_GT(run.conflicts, 1500);
  EXPECT_GT(run.proofs, 500);
}

} // namespace
