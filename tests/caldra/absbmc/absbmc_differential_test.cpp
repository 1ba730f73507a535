// Abstract BMC against z3's Horn engine on generated invariant problems: the
// refinement loop with every refinement and k-induction method, with and
// without incremental simulation, predicate reduction, invariant discovery
// and restart, and the checks without refinement, abstract and concrete.
// No "true" where z3 refutes the property and no "false" where it proves
// it; every counterexample replays on the concrete model (z3 checks the
// path through the trace's values) and the discovered invariants are
// inductive (z3 checks initiation and consecution).
#include "absbmc_fixture.h"
#include "absbmc_problems.h"

namespace {

struct Tally {
  int runs = 0, proved = 0, refuted = 0;
};

void compare(Tally& t, Prop_Status status, int z3) {
  ++t.runs;
  if (status == Prop_True) {
    ++t.proved;
    EXPECT_NE(z3, 0) << "true where z3 refutes the property";
  }
  if (status == Prop_False) {
    ++t.refuted;
    EXPECT_NE(z3, 1) << "false where z3 proves the property";
  }
}

TEST_F(AbsBmcTest, VerdictsTracesAndInvariantsAgreeWithZ3OnGeneratedProblems) {
  Tally cegar_tally, abs_tally, conc_tally;
  int z3_decided = 0, z3_true = 0, invariants = 0;
  const unsigned count = 300;
  test_support::TempDir dir;
  for (unsigned seed = 1; seed <= count; ++seed) {
    const AbsBmcProblem p = absbmc_problem(seed);
    const int z3 = ic3_z3_horn(dir.path(), p.horn, 2);
    if (z3 != 2) ++z3_decided;
    if (z3 == 1) ++z3_true;
    // The options walk through every combination of the methods and flags.
    const unsigned i = seed - 1;
    TearDown();
    SetUp();
    model(p.model);
    opts.bound = 6;
    opts.ref_meth = static_cast<AbsBmcRefMeth>(1 + i % 3);
    opts.kind_meth = static_cast<AbsBmcKIndMeth>(1 + (i / 3) % 3);
    const unsigned flags = (i / 9) % 16;
    opts.incremental_simulation = (flags & 1) != 0;
    opts.minimize_preds = (flags & 2) != 0;
    opts.discover_invariants = (flags & 4) != 0;
    opts.restart = (flags & 8) != 0;
    SCOPED_TRACE("seed " + std::to_string(seed) + " ref " +
                 AbsBmcRefMeth_enum_to_str(opts.ref_meth) + " kind " +
                 AbsBmcKIndMeth_enum_to_str(opts.kind_meth) + " flags " + std::to_string(flags) +
                 " z3 " + std::to_string(z3) + "\n" + p.model);
    Prop_ptr prop = this->prop(0);
    if (opts.discover_invariants) verbose(1);
    ASSERT_EQ(cegar({prop}), 0) << printed();
    const std::string out = printed();
    verbose(0);
    compare(cegar_tally, Prop_get_status(prop), z3);
    if (Prop_get_status(prop) == Prop_False) {
      EXPECT_EQ(replay(prop, trace_of(prop)), "");
    }
    const std::vector<node_ptr> learned = learned_invariants(out);
    invariants += static_cast<int>(learned.size());
    EXPECT_EQ(inductive(prop, learned), "");

    // The same property by the checks without refinement.
    Prop_set_status(prop, Prop_Unchecked);
    const bool concrete = i % 2 == 1;
    const int before = traces();
    const int r =
        concrete ? AbsBmc_CheckInvarBmcConc(env, prop, 6) : AbsBmc_CheckInvarBmcAbs(env, prop, 6);
    printed();
    EXPECT_TRUE(r == 0 || Prop_get_status(prop) == Prop_Unchecked);
    compare(concrete ? conc_tally : abs_tally, Prop_get_status(prop), z3);
    if (Prop_get_status(prop) == Prop_False) {
      EXPECT_GT(traces(), before);
      EXPECT_EQ(replay(prop, trace_of(prop)), "");
    }
  }
  // Enough decided runs for the comparison to mean something.
  EXPECT_GE(z3_decided, 280);
  EXPECT_GE(cegar_tally.proved, 60);
  EXPECT_GE(cegar_tally.refuted, 60);
  EXPECT_GE(conc_tally.refuted, 30);
  EXPECT_GE(abs_tally.proved + conc_tally.proved, 20);
  EXPECT_GE(invariants, 5);
  std::printf("z3 %d decided, %d true; ", z3_decided, z3_true);
  std::printf("cegar %d/%d true/false, abstract %d true, concrete %d/%d, %d invariants\n",
              cegar_tally.proved, cegar_tally.refuted, abs_tally.proved, conc_tally.proved,
              conc_tally.refuted, invariants);
}

} // namespace
