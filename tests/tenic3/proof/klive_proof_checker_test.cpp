// The k-liveness certificate checker: IC3's k-liveness invariants of
// settling signals (with and without fairness constraints, and for a
// property that carries no fairness pairs) are accepted and their scripts
// answered only "unsat" by z3 and cvc5; tampered invariants are refused
// and their scripts have a query z3 answers "sat".
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/live/LiveConstraintExtractor.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/proof/KLiveProofChecker.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

using tenic3::KLiveProofChecker;
using tenic3::Model;
using tenic3::Options;
using tenic3::ProofChecker;
using tenic3::Prover;

namespace {

// The words z3 and cvc5 (those installed) answer to the script.
std::vector<std::vector<std::string>> answers(const std::string& text) {
  test_support::TempDir dir;
  const std::string file = dir.path() + "/klive.smt2";
  std::ofstream(file) << text;
  std::vector<std::vector<std::string>> all;
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{test_support::find_program({"z3"}), file},
        std::vector<std::string>{test_support::find_program({"cvc5"}), "--incremental", file}}) {
    if (argv[0].empty()) continue;
    std::istringstream in(test_support::run_program(argv).output);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
      words.push_back(w);
    all.push_back(words);
  }
  return all;
}

struct Proved {
  Options o;
  std::unique_ptr<Model> model;
  // The loaded model, and the extractor's copy the engine ran on.
  std::unique_ptr<Model> loaded;
  std::unique_ptr<tenic3::LiveConstraintExtractor> extractor;
  std::unique_ptr<tenic3::IC3> ic3;
  Prover::Clauses inv;
};

// IC3's k-liveness proof of justice property 0 of the record, after
// stabilising constraints in the given encoding when it is not empty.
void prove(aiger* aig, Proved& p, bool drop_fairness, const std::string& encoding = "") {
  p.model = std::make_unique<Model>(&p.o);
  ASSERT_TRUE(p.model->init_from_aiger(aig));
  if (drop_fairness) p.model->properties()[0].fairness.reset();
  if (!encoding.empty()) {
    p.loaded = std::move(p.model);
    p.model = std::make_unique<Model>(nullptr);
    p.loaded->copy_to(*p.model);
    Options x;
    x.parse({"-simpl-live-extract", "1", "-live-extract-encoding", encoding});
    p.extractor = std::make_unique<tenic3::LiveConstraintExtractor>(x, p.model.get());
    (*p.extractor)(0);
  }
  p.ic3.reset(dynamic_cast<tenic3::IC3*>(Prover::get("ic3", p.o, p.model.get(), 0)));
  ASSERT_EQ(p.ic3->prove(), Verdict::HOLDS);
  ASSERT_TRUE(p.ic3->get_final_invariant(&p.inv));
}

// The model the certificate speaks of: the one loaded.
Model* checked(Proved& p) {
  return p.loaded ? p.loaded.get() : p.model.get();
}

// The invariant in the checked model's terms.
Prover::Clauses imported(Proved& p, Prover::Clauses inv) {
  for (std::vector<unsigned long>& clause : inv)
    for (unsigned long& l : clause)
      l = checked(p)->aig_mgr->import(l, p.model->aig_mgr);
  return inv;
}

bool accepted(Proved& p, const Prover::Clauses& inv) {
  KLiveProofChecker checker(p.ic3->get_klive_counter(), p.extractor.get());
  try {
    checker.check(p.o, checked(p), 0, imported(p, inv));
    return true;
  } catch (const ProofChecker::invalid&) {
    return false;
  }
}

std::string script(Proved& p, const Prover::Clauses& inv) {
  KLiveProofChecker checker(p.ic3->get_klive_counter(), p.extractor.get());
  std::ostringstream out;
  checker.dump_smt2(out, p.o, checked(p), 0, imported(p, inv));
  return out.str();
}

bool all_unsat(const std::vector<std::string>& words) {
  for (const std::string& w : words)
    if (w != "unsat") return false;
  return !words.empty();
}

TEST(KLiveProofCheckerTest, AcceptsAndRefuses) {
  struct Case {
    unsigned n;
    bool enable;
    bool drop_fairness;
    std::string encoding; // of stabilising constraints, none when empty
  };
  for (const Case& c :
       {Case{1, false, false, ""}, Case{3, false, false, ""}, Case{2, true, false, ""},
        Case{3, false, true, ""}, Case{2, true, true, ""}, Case{3, false, false, "2"},
        Case{2, true, false, "2"}, Case{3, false, true, "1"}}) {
    SCOPED_TRACE(std::to_string(c.n) + (c.enable ? " enabled" : "") +
                 (c.drop_fairness ? " without fairness pairs" : "") +
                 (c.encoding.empty() ? "" : " encoding " + c.encoding));
    test_support::GeneratedModel g = test_support::make_pulse(c.n, false, c.enable);
    Proved p;
    prove(g.aig.get(), p, c.drop_fairness, c.encoding);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(accepted(p, p.inv));
    for (const auto& words : answers(script(p, p.inv)))
      EXPECT_TRUE(all_unsat(words)) << script(p, p.inv);
    Prover::Clauses with_empty = p.inv;
    with_empty.push_back({});
    EXPECT_FALSE(accepted(p, with_empty));
    for (const auto& words : answers(script(p, with_empty))) {
      EXPECT_FALSE(all_unsat(words));
      EXPECT_NE(std::find(words.begin(), words.end(), "sat"), words.end());
    }
  }
}

// Statistics: none before a run, then the check's and the dump's times.
TEST(KLiveProofCheckerTest, Stats) {
  test_support::GeneratedModel g = test_support::make_pulse(2, false);
  Proved p;
  prove(g.aig.get(), p, false);
  if (HasFatalFailure()) return;
  KLiveProofChecker checker(p.ic3->get_klive_counter());
  EXPECT_TRUE(checker.get_stats().empty());
  std::ostringstream out;
  checker.dump_smt2(out, p.o, p.model.get(), 0, p.inv);
  ASSERT_EQ(checker.get_stats().size(), 1u);
  EXPECT_EQ(checker.get_stats()[0].first, "proof_dump_time");
  checker.check(p.o, p.model.get(), 0, p.inv);
  ASSERT_EQ(checker.get_stats().size(), 2u);
  EXPECT_EQ(checker.get_stats()[0].first, "proof_check_time");
  EXPECT_NE(out.str().find(";; fairness constraints\n(define-fun |fair[0]| () Bool "),
            std::string::npos)
      << out.str();
}

} // namespace
