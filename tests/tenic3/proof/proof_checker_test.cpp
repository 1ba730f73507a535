// The invariant certificate checker: IC3's invariants on the generated
// families are accepted and their scripts answered only "unsat" by z3 and
// cvc5; tampered invariants (an empty clause added, a list that is not
// inductive) are refused and their scripts have a query z3 answers "sat".
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/proof/ProofChecker.h"
#include "tenic3/prover/Prover.h"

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

// Whether the checker accepts the certificate.
bool accepted(const Options& o, Model& m, const Prover::Clauses& inv) {
  InvarProofChecker checker;
  try {
    checker.check(o, &m, 0, inv);
    return true;
  } catch (const ProofChecker::invalid&) {
    return false;
  }
}

std::string script(const Options& o, Model& m, const Prover::Clauses& inv) {
  InvarProofChecker checker;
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

TEST(InvarProofCheckerTest, AcceptsIc3Invariants) {
  Solvers solvers;
  for (const std::string& family : test_support::model_families())
    for (unsigned n : {3u, 6u}) {
      SCOPED_TRACE(family + " " + std::to_string(n));
      test_support::GeneratedModel g = test_support::generate(family, n, true, false);
      Options o;
      Model m(&o);
      ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
      std::unique_ptr<Prover> ic3(Prover::get("ic3", o, &m, 0));
      ASSERT_EQ(ic3->prove(), 1);
      Prover::Clauses inv;
      ASSERT_TRUE(ic3->get_final_invariant(&inv));
      EXPECT_TRUE(accepted(o, m, inv));
      for (const auto& answers : solvers.answers(script(o, m, inv)))
        EXPECT_EQ(answers, std::vector<std::string>(3, "unsat"));
    }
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

} // namespace
