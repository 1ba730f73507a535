// The invariant certificate checker: IC3's invariants on the generated
// families are accepted and their scripts answered only "unsat" by z3 and
// cvc5; tampered invariants (an empty clause added, a list that is not
// inductive, one whose last clause only is not) are refused and their
// scripts have a query z3 answers "sat".
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/bmc/SeqSimpl.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/proof/ProofChecker.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/session/Session.h"

using tenic3::Verdict;

using tenic3::InvarProofChecker;
using tenic3::Model;
using tenic3::Options;
using tenic3::ProofChecker;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

// The answers of an SMT solver to a script, one word per query.
std::vector<std::string> smt_answers(const std::vector<std::string>& argv) {
  test_support::RunResult r = test_support::run_program(argv);
  std::vector<std::string> answers;
  std::istringstream in(r.output);
  for (std::string w; in >> w;)
    answers.push_back(w);
  return answers;
}

// Whether the checker accepts the certificate (with `lookahead` steps left
// to it).
bool accepted(const Options& o, Model& m, const Prover::Clauses& inv,
              const tenic3::SeqSimpl* simpl = nullptr, int lookahead = 0) {
  InvarProofChecker checker(simpl);
  checker.set_lookahead(lookahead);
  try {
    checker.check(o, &m, 0, inv);
    return true;
  } catch (const ProofChecker::invalid&) {
    return false;
  }
}

std::string script(const Options& o, Model& m, const Prover::Clauses& inv,
                   const tenic3::SeqSimpl* simpl = nullptr, int lookahead = 0) {
  InvarProofChecker checker(simpl);
  checker.set_lookahead(lookahead);
  std::ostringstream out;
  checker.dump_smt2(out, o, &m, 0, inv);
  return out.str();
}

struct Solvers {
  std::string z3 = test_support::find_program({"z3"});
  std::string cvc5 = test_support::find_program({"cvc5"});
  test_support::TempDir dir;

  // The answers of each installed solver to the script.
  std::vector<std::vector<std::string>> answers(const std::string& text) {
    const std::string file = dir.path() + "/proof.smt2";
    std::ofstream(file) << text;
    std::vector<std::vector<std::string>> all;
    if (!z3.empty()) all.push_back(smt_answers({z3, file}));
    if (!cvc5.empty()) all.push_back(smt_answers({cvc5, "--incremental", file}));
    return all;
  }
};

// IC3's proof with the default options of property 0 of each generated
// family, safe, at sizes 3 and 6, handed to `check` with its model.
template <class Check> void for_each_ic3_proof(Check check) {
  for (const std::string& family : test_support::model_families())
    for (unsigned n : {3u, 6u}) {
      SCOPED_TRACE(family + " " + std::to_string(n));
      test_support::GeneratedModel g = test_support::generate(family, n, true, false);
      Options o;
      Model m(&o);
      ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
      std::unique_ptr<Prover> ic3(Prover::get("ic3", o, &m, 0));
      ASSERT_EQ(ic3->prove(), Verdict::HOLDS);
      check(g, o, m, *ic3);
    }
}

TEST(InvarProofCheckerTest, AcceptsIc3Invariants) {
  Solvers solvers;
  for_each_ic3_proof([&](test_support::GeneratedModel&, Options& o, Model& m, Prover& ic3) {
    Prover::Clauses inv;
    ASSERT_TRUE(ic3.get_final_invariant(&inv));
    EXPECT_TRUE(accepted(o, m, inv));
    for (const auto& answers : solvers.answers(script(o, m, inv)))
      EXPECT_EQ(answers, std::vector<std::string>(3, "unsat"));
  });
}

TEST(InvarProofCheckerTest, RefusesTamperedInvariants) {
  Solvers solvers;
  // A shift line fed with 0, bad at its fourth stage; l1..l4 are AIG
  // variables 1..4 of the model.
  LoadedModel l = load_model("aag 4 0 4 0 0 1\n2 0\n4 2\n6 4\n8 6\n8\n");
  Model& m = *l.model;
  Options o;
  const unsigned long l1 = m.statevars()[0], l2 = m.statevars()[1], l3 = m.statevars()[2],
                      l4 = m.statevars()[3];
  auto neg = tenic3::AigManager::aig_not;
  const Prover::Clauses good = {{neg(l1)}, {neg(l2)}, {neg(l3)}, {neg(l4)}};
  Prover::Clauses with_empty = good;
  with_empty.push_back({});
  struct Case {
    const char* what;
    Prover::Clauses inv;
    bool valid;
  };
  const Case cases[] = {
      {"every stage 0", good, true},
      {"an empty clause added", with_empty, false},
      {"the property alone, not inductive", {{neg(l4)}}, false},
      // each clause is checked: only the last one is not preserved
      {"the last clause not inductive", {{neg(l4)}, {neg(l3)}, {neg(l2)}}, false},
      {"nothing: not the property", {}, false},
      {"a clause false initially", {{l1, l2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(accepted(o, m, c.inv), c.valid);
    for (const auto& answers : solvers.answers(script(o, m, c.inv))) {
      ASSERT_EQ(answers.size(), 3u);
      const bool all_unsat = answers == std::vector<std::string>(3, "unsat");
      EXPECT_EQ(all_unsat, c.valid);
      for (const std::string& a : answers)
        EXPECT_TRUE(a == "sat" || a == "unsat") << a;
    }
  }
}

// The script's shape: the logic, every variable declared, the named
// sections and three obligations numbered from 0.
TEST(InvarProofCheckerTest, ScriptLayout) {
  LoadedModel l = load_model("aag 3 1 1 0 1 1\n2\n4 6\n6\n6 4 2\n");
  Model& m = *l.model;
  Options o;
  const std::string s = script(o, m, {{tenic3::AigManager::aig_not(m.statevars()[0])}});
  EXPECT_EQ(s.rfind("(set-logic ALL)\n(declare-const i1 Bool)\n(declare-const l2 Bool)\n"
                    "(declare-const l2.next Bool)\n",
                    0),
            0u)
      << s;
  for (const char* piece :
       {";; initial states\n", "(define-fun init () Bool ", ";; transition relation\n",
        ";; property\n", ";; inductive invariant\n", "(define-fun inv () Bool (not l2))\n",
        ";; simplification invariant\n(define-fun simpl-inv () Bool true)\n",
        "(declare-const proof-obligation-0 Bool)\n", "(check-sat-assuming (proof-obligation-2))\n"})
    EXPECT_NE(s.find(piece), std::string::npos) << piece << "\n" << s;
  EXPECT_EQ(s.find("proof-obligation-3"), std::string::npos);
  InvarProofChecker checker;
  checker.check(o, &m, 0, {{tenic3::AigManager::aig_not(m.statevars()[0])}});
  ASSERT_EQ(checker.get_stats().size(), 1u);
  EXPECT_EQ(checker.get_stats()[0].first, "proof_check_time");
}

// IC3 on the model as the sequential simplifier leaves it (simplified and
// temporally decomposed), with the invariant brought back into the loaded
// model's manager.
struct SimplifiedProof {
  Options o;
  Model orig{&o};
  std::unique_ptr<tenic3::SeqSimpl> simpl;
  Model work{nullptr};
  std::unique_ptr<Prover> ic3;
  Verdict result = Verdict::UNDECIDED;
  Prover::Clauses inv;

  SimplifiedProof(aiger* aig, const std::vector<std::string>& args) {
    o.parse(args);
    EXPECT_TRUE(orig.init_from_aiger(aig));
    simpl = std::make_unique<tenic3::SeqSimpl>(o, &orig);
    simpl->simplify();
    simpl->td().copy_to(work);
    ic3.reset(Prover::get("ic3", o, &work, 0));
    result = ic3->prove();
    if (result != Verdict::HOLDS || !ic3->get_final_invariant(&inv)) return;
    for (std::vector<unsigned long>& clause : inv)
      for (unsigned long& l : clause)
        l = orig.aig_mgr->import(l, work.aig_mgr);
  }
};

// Invariants of simplified models are accepted only with their simplifier,
// whose obligations (and, after a decomposition of d steps, the d + 1
// steps of the unrolled prefix) make scripts of six queries (7 + d) that z3
// and cvc5 refute; an empty clause added is refused by both.
TEST(InvarProofCheckerTest, AcceptsInvariantsOfSimplifiedModels) {
  Solvers solvers;
  const std::vector<std::vector<std::string>> settings = {{"-simpl", "1"},
                                                          {"-simpl", "2"},
                                                          {"-simpl", "3", "-simpl-td", "5"},
                                                          {"-simpl", "1", "-simpl-td-min", "2"}};
  for (const std::string& family : test_support::model_families())
    for (unsigned n : {3u, 5u})
      for (const std::vector<std::string>& args : settings) {
        SCOPED_TRACE(family + " " + std::to_string(n) + " " + args[0] + " " + args[1] +
                     (args.size() > 2 ? " " + args[2] + " " + args[3] : ""));
        test_support::GeneratedModel g = test_support::generate(family, n, true, false);
        SimplifiedProof p(g.aig.get(), args);
        ASSERT_EQ(p.result, Verdict::HOLDS);
        EXPECT_TRUE(accepted(p.o, p.orig, p.inv, p.simpl.get()));
        const int depth = p.simpl->get_td_depth();
        const size_t queries = depth > 0 ? static_cast<size_t>(7 + depth) : 6;
        for (const auto& answers : solvers.answers(script(p.o, p.orig, p.inv, p.simpl.get())))
          EXPECT_EQ(answers, std::vector<std::string>(queries, "unsat"));
        Prover::Clauses with_empty = p.inv;
        with_empty.push_back({});
        EXPECT_FALSE(accepted(p.o, p.orig, with_empty, p.simpl.get()));
        for (const auto& answers : solvers.answers(script(p.o, p.orig, with_empty, p.simpl.get())))
          EXPECT_NE(std::find(answers.begin(), answers.end(), "sat"), answers.end());
      }
}

// After a decomposition the simplification invariant S may hold only from
// the decomposition depth on. Here a (0, then 1 for ever) and b (a one step
// later) are constant from step 2, so S says a and b are 1, which no
// initial state satisfies: an initiation that assumed S on the dropped
// steps would hold vacuously, and an invariant holding an empty clause
// would pass.
TEST(InvarProofCheckerTest, DecompositionPrefixDoesNotAssumeTheSimplificationInvariant) {
  Solvers solvers;
  // Input i (2); a (4): next 1; b (6): next a; x (8): next i; bad b & !a.
  test_support::Aiger aig = read_aiger_text("aag 5 1 3 0 1 1\n2\n4 1\n6 4\n8 2\n10\n10 6 5\n");
  SimplifiedProof p(aig.get(), {"-simpl", "1", "-simpl-td-min", "2"});
  ASSERT_EQ(p.result, Verdict::HOLDS);
  ASSERT_TRUE(p.simpl->td_applied());
  ASSERT_EQ(p.simpl->get_td_depth(), 2);
  tenic3::AigManager& m = *p.orig.aig_mgr;
  std::unique_ptr<tenic3::SatSolver> solver = tenic3::new_proof_solver(p.o);
  tenic3::CnfConv cnf(&m, solver.get(), false, false, false);
  ASSERT_FALSE(solver->solve(
      {cnf.clausify(m.aig_and(p.orig.init_relation(), p.simpl->get_simpl_invariant(false)))}));
  EXPECT_TRUE(accepted(p.o, p.orig, p.inv, p.simpl.get()));
  for (const auto& answers : solvers.answers(script(p.o, p.orig, p.inv, p.simpl.get())))
    EXPECT_EQ(answers, std::vector<std::string>(9, "unsat"));
  const Prover::Clauses with_empty = {{}};
  EXPECT_FALSE(accepted(p.o, p.orig, with_empty, p.simpl.get()));
  for (const auto& answers : solvers.answers(script(p.o, p.orig, with_empty, p.simpl.get())))
    EXPECT_NE(std::find(answers.begin(), answers.end(), "sat"), answers.end());
}

// The dropped steps are checked for every input sequence, each step with
// its own inputs: here the property fails at step 1 only after input 1 at
// step 0 and input 0 at step 1, and holds from step 2 on, where the engine
// starts and proves it.
TEST(InvarProofCheckerTest, DecompositionPrefixReadsFreshInputsPerStep) {
  Solvers solvers;
  // Input i (2); a (4): next 1; b (6): next a; x (8): next i;
  // bad = x & !i & !b (12).
  test_support::Aiger aig =
      read_aiger_text("aag 6 1 3 0 2 1\n2\n4 1\n6 4\n8 2\n12\n10 8 3\n12 10 7\n");
  SimplifiedProof p(aig.get(), {"-simpl", "1", "-simpl-td-min", "2"});
  ASSERT_EQ(p.result, Verdict::HOLDS);
  ASSERT_TRUE(p.simpl->td_applied());
  EXPECT_FALSE(accepted(p.o, p.orig, p.inv, p.simpl.get()));
  for (const auto& answers : solvers.answers(script(p.o, p.orig, p.inv, p.simpl.get())))
    EXPECT_NE(std::find(answers.begin(), answers.end(), "sat"), answers.end());
}

// The dropped steps are checked one step at a time, each with the
// constraint only up to that step: a violation whose path breaks the
// constraint later, still within the dropped steps, is a violation, and a
// state at the decomposition depth that breaks the constraint itself starts
// no run the engine's invariant must cover. In every model a is 0 at step 0
// only and b at steps 0 and 1, so the engine's model (from the depth on)
// keeps neither; x takes the input i. The certificates are the engine's
// and the unit clauses listed (each the negation of the latch at that
// position: a, b, x, y).
TEST(InvarProofCheckerTest, DecompositionPrefixChecksEachStepUnderItsConstraints) {
  Solvers solvers;
  auto neg = tenic3::AigManager::aig_not;
  // bad i & !a, constraint !x: i = 1 at step 0 is a violation although x,
  // and with it the constraint, fails at step 1.
  const char* first_step = "aag 5 1 3 0 1 1 1\n2\n4 1\n6 4\n8 2\n10\n9\n10 5 2\n";
  // bad i & a & !b, constraint !x: i = 1 at step 1, the constraint failing
  // at step 2 (of three dropped).
  const char* second_step = "aag 6 1 3 0 2 1 1\n2\n4 1\n6 4\n8 2\n12\n9\n10 4 2\n12 10 7\n";
  // bad x & !b, constraint !i: x = 1 at step 1 needs i = 1 at step 0,
  // where the constraint excludes it.
  const char* excluded_before = "aag 5 1 3 0 1 1 1\n2\n4 1\n6 4\n8 2\n10\n3\n10 8 7\n";
  // x takes i & !b, y takes x; bad y, constraint !x. At step 2 x is i of
  // step 1, which the constraint at step 2 keeps 0; from there on x stays 0.
  // x = 0 and y = 0 hold on every run past the depth: a right invariant,
  // though not of every state at depth 2.
  const char* constrained_at_depth = "aag 6 1 4 0 1 1 1\n2\n4 1\n6 4\n8 12\n10 8\n10\n9\n12 7 2\n";
  struct Case {
    const char* what;
    const char* model;
    const char* depth;
    bool engine_clauses;
    std::vector<int> zero_latches;
    bool valid;
  };
  const Case cases[] = {
      {"violation at step 0, constraint ends at step 1", first_step, "2", true, {}, false},
      {"violation at step 1, constraint ends at step 2", second_step, "3", true, {}, false},
      {"violation excluded by an earlier constraint", excluded_before, "2", true, {}, true},
      {"x = y = 0 from the depth on", constrained_at_depth, "2", false, {2, 3}, true},
      {"x = 0 alone: not the property", constrained_at_depth, "2", false, {2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::Aiger aig = read_aiger_text(c.model);
    SimplifiedProof p(aig.get(), {"-simpl", "1", "-simpl-td-min", c.depth});
    ASSERT_EQ(p.result, Verdict::HOLDS);
    ASSERT_TRUE(p.simpl->td_applied());
    const int depth = p.simpl->get_td_depth();
    ASSERT_EQ(std::to_string(depth), c.depth);
    Prover::Clauses inv = c.engine_clauses ? p.inv : Prover::Clauses();
    for (int i : c.zero_latches)
      inv.push_back({neg(p.orig.statevars()[static_cast<std::size_t>(i)])});
    EXPECT_EQ(accepted(p.o, p.orig, inv, p.simpl.get()), c.valid);
    for (const auto& answers : solvers.answers(script(p.o, p.orig, inv, p.simpl.get()))) {
      EXPECT_EQ(answers.size(), static_cast<std::size_t>(7 + depth));
      EXPECT_EQ(answers == std::vector<std::string>(answers.size(), "unsat"), c.valid);
    }
  }
}

// A certificate may leave K steps to the checker: the invariant need not
// exclude the violations, but no K steps from its states may end in one,
// and no fewer than K steps from the initial states. Each obligation is
// needed: the first-step violations pass every other one, and the one on a
// path the constraint ends two steps later would pass a prefix checked as
// one unrolling of K steps. The script has the initiation, the
// consecution, the K prefix steps and the step K ahead.
TEST(InvarProofCheckerTest, LookAheadCertificatesLeaveTheStepsToTheChecker) {
  Solvers solvers;
  auto neg = tenic3::AigManager::aig_not;
  // A shift line fed with 0, bad at its fourth stage (l1..l4).
  const char* shift = "aag 4 0 4 0 0 1\n2 0\n4 2\n6 4\n8 6\n8\n";
  // a (initially 1, then 0 for ever), b (a one step later): bad b, which
  // holds at step 1 only.
  const char* first_step = "aag 2 0 2 0 0 1\n2 0 1\n4 2\n4\n";
  // The same with x (b one step later) and the constraint !x: the path of
  // the violation at step 1 cannot go past step 1.
  const char* cut_short = "aag 3 0 3 0 0 1 1\n2 0 1\n4 2\n6 4\n4\n7\n";
  // l1 takes the input i, which the constraint keeps 0; bad at l2 (l1 one
  // step later): safe two steps ahead of any state, thanks to the
  // constraint on both steps.
  const char* constrained = "aag 3 1 2 0 0 1 1\n2\n4 2\n6 4\n6\n3\n";
  struct Case {
    const char* what;
    const char* model;
    // Unit clauses, each the negation of the latch at that position.
    std::vector<int> zero_latches;
    int steps;
    bool valid;
  };
  const Case cases[] = {
      {"shift: nothing, 4 steps", shift, {}, 4, true},
      {"shift: nothing, 3 steps", shift, {}, 3, false},
      {"shift: nothing, no steps", shift, {}, 0, false},
      {"shift: l1 = 0, 3 steps", shift, {0}, 3, true},
      {"shift: l1 = 0, 2 steps", shift, {0}, 2, false},
      {"first step: nothing, 2 steps", first_step, {}, 2, false},
      {"cut short by the constraint: nothing, 4 steps", cut_short, {}, 4, false},
      {"constrained input: nothing, 2 steps", constrained, {}, 2, true},
      {"constrained input: nothing, 1 step", constrained, {}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedModel l = load_model(c.model);
    Model& m = *l.model;
    Options o;
    Prover::Clauses inv;
    for (int i : c.zero_latches)
      inv.push_back({neg(m.statevars()[static_cast<std::size_t>(i)])});
    EXPECT_EQ(accepted(o, m, inv, nullptr, c.steps), c.valid);
    for (const auto& answers : solvers.answers(script(o, m, inv, nullptr, c.steps))) {
      EXPECT_EQ(answers.size(), static_cast<std::size_t>(c.steps + 3));
      EXPECT_EQ(answers == std::vector<std::string>(answers.size(), "unsat"), c.valid);
    }
  }
  // A one-step violation is refused however many steps are left.
  LoadedModel l = load_model(first_step);
  Options o;
  for (int steps = 0; steps <= 4; ++steps)
    EXPECT_FALSE(accepted(o, *l.model, {}, nullptr, steps)) << steps;
}

// IC3's certificates with the default look-ahead are accepted as they are,
// their scripts answered "unsat" throughout; on the shift lines the frames
// do not exclude the violations, so the checker unrolls the steps there.
// Through a session, the check before the witness is asked takes that
// certificate; the witness asked afterwards is still an invariant that
// excludes the violations on its own.
TEST(InvarProofCheckerTest, Ic3CertificatesLeaveTheLookAheadToTheChecker) {
  Solvers solvers;
  int with_steps = 0;
  for_each_ic3_proof([&](test_support::GeneratedModel& g, Options& o, Model& m, Prover& ic3) {
    Prover::Clauses inv;
    int steps = -1;
    ASSERT_TRUE(ic3.get_final_certificate(&inv, &steps));
    ASSERT_TRUE(steps == 0 || steps == o.ic3_unroll) << steps;
    with_steps += steps > 0;
    EXPECT_TRUE(accepted(o, m, inv, nullptr, steps));
    for (const auto& answers : solvers.answers(script(o, m, inv, nullptr, steps)))
      EXPECT_EQ(answers, std::vector<std::string>(static_cast<std::size_t>(steps + 3), "unsat"));
    if (steps == 0) return;
    // The session's check and witness in that order.
    tenic3::Session s;
    ASSERT_EQ(s.init(g.aig.get()), 0);
    ASSERT_EQ(s.prove(0), 0);
    EXPECT_EQ(s.check_witness(nullptr), 1);
    const Prover::Clauses* w = s.witness();
    ASSERT_NE(w, nullptr) << s.last_error();
    // The clauses' literals are read by their variable indices.
    EXPECT_TRUE(accepted(o, s.model(), *w));
  });
  EXPECT_GT(with_steps, 0);
}

} // namespace
