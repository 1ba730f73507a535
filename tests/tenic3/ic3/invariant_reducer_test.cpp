// Invariant reduction: the reduced invariants of IC3's proofs on the
// generated families never grow and still pass the independent check
// (initiation, consecution, property) by the reference SAT solver;
// redundant clauses go; lists that do not imply the property or are not
// inductive are refused and kept whole.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/InvariantReducer.h"
#include "tenic3/ic3/transition_cnf.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"

using tenic3::Verdict;

using tenic3::AigManager;
using tenic3::InvariantReducer;
using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

std::vector<std::vector<unsigned>> as_aiger(const Prover::Clauses& clauses) {
  std::vector<std::vector<unsigned>> inv;
  for (const auto& clause : clauses) {
    inv.emplace_back();
    for (unsigned long l : clause)
      inv.back().push_back(2u * static_cast<unsigned>(AigManager::aig_var_index(l)) +
                           (AigManager::aig_is_negated(l) ? 1u : 0u));
  }
  return inv;
}

TEST(InvariantReducerTest, ReducedInvariantsPassTheIndependentCheck) {
  if (test_support::find_program({"minisat"}).empty()) GTEST_SKIP() << "minisat is not installed";
  for (const std::string& family : test_support::model_families())
    for (unsigned n : {3u, 6u})
      for (const char* seed : {"1", "5"})
        for (const char* cnf_algo : {"0", "1"}) {
          SCOPED_TRACE(family + " " + std::to_string(n) + " seed " + seed + " cnf " + cnf_algo);
          test_support::GeneratedModel g = test_support::generate(family, n, true, false);
          Options opts;
          opts.parse({"-seed", seed, "-cnf-algo", cnf_algo});
          Model model(&opts);
          ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
          std::unique_ptr<Prover> ic3(Prover::get("ic3", opts, &model, 0));
          ASSERT_EQ(ic3->prove(), Verdict::HOLDS);
          Prover::Clauses clauses;
          ASSERT_TRUE(ic3->get_final_invariant(&clauses));
          InvariantReducer reducer(opts, &model);
          Prover::Clauses reduced = clauses;
          ASSERT_TRUE(reducer.reduce(0, reduced));
          EXPECT_LE(reduced.size(), clauses.size());
          // Every clause twice: the copies are redundant, and the result
          // is no larger than the list given.
          Prover::Clauses padded = clauses;
          padded.insert(padded.end(), clauses.begin(), clauses.end());
          ASSERT_TRUE(reducer.reduce(0, padded));
          EXPECT_LE(padded.size(), 2 * clauses.size());
          const tenic3::Stats stats = reducer.get_stats();
          ASSERT_EQ(stats.size(), 3u);
          EXPECT_EQ(stats[0].first, "invariant_reduction_time");
          EXPECT_EQ(stats[1], std::make_pair(std::string("invariant_orig_size"),
                                             std::to_string(2 * clauses.size())));
          EXPECT_EQ(stats[2], std::make_pair(std::string("invariant_reduced_size"),
                                             std::to_string(padded.size())));

          TransitionCnf cnf(g.aig.get());
          for (const Prover::Clauses* list : {&reduced, &padded}) {
            const std::vector<std::vector<unsigned>> inv = as_aiger(*list);
            EXPECT_EQ(cnf.check(inv, -1, 0, cnf.initial_states()), 20) << "initiation";
            EXPECT_EQ(cnf.check(inv, 0, 1, {}), 20) << "consecution";
            EXPECT_EQ(cnf.check(inv, 0, -1, {{cnf.lit(g.aig->bad[0].lit, 0)}}), 20) << "property";
          }
        }
}

// A model read from AIGER text with -verb 1, and the negated variables of
// its latches.
struct Small {
  Options opts;
  LoadedModel loaded;
  explicit Small(const std::string& text) : opts(verbose()), loaded(load_model(text, &opts)) {}
  static Options verbose() {
    Options o;
    o.parse({"-verb", "1"});
    return o;
  }
  unsigned long negated(int var) {
    return AigManager::aig_not(loaded.model->aig_mgr->aig_var(var));
  }
};

// a (2) := b, b (4) := true, both from 0; bad = a. The clause !a implies the
// property but b can rise first, so it is not inductive.
TEST(InvariantReducerTest, RefusedListsAreKeptWhole) {
  Small s("aag 2 0 2 0 0 1\n2 4\n4 1\n2\n");
  const unsigned long na = s.negated(1), nb = s.negated(2);
  InvariantReducer reducer(s.opts, s.loaded.model.get());
  struct Row {
    const char* what;
    Prover::Clauses clauses;
    const char* error; // the line printed, or "" for none
  } rows[] = {
      {"no clause", {}, ""},
      {"weaker than the property", {{na, nb}}, ""},
      {"not inductive", {{na}}, "ERROR: no necessary clause found!\n"},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Prover::Clauses before = r.clauses;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reducer.reduce(0, r.clauses));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.clauses, before);
    if (*r.error) {
      EXPECT_NE(out.find(r.error), std::string::npos) << out;
    }
  }
  // b rises in one step, so {!a, !b} is not inductive either.
  Prover::Clauses both = {{na}, {nb}};
  EXPECT_FALSE(reducer.reduce(0, both));
}

// An inductive list with a clause the property does not need: the four
// progress lines at verbosity 1, and the clauses kept in their order.
TEST(InvariantReducerTest, DropsUnneededClausesAndReports) {
  // a (4) := a & i, b (6) := b & i, c (8) := c, all from 0; bad = a.
  Small s("aag 6 1 3 0 2 1\n2\n4 10\n6 12\n8 8\n4\n10 4 2\n12 6 2\n");
  Model& m = *s.loaded.model;
  const unsigned long na = s.negated(2), nb = s.negated(3), nc = s.negated(4);
  Prover::Clauses clauses = {{nb}, {na}, {nc}};
  InvariantReducer reducer(s.opts, &m);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(reducer.reduce(0, clauses));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(clauses, (Prover::Clauses{{na}}));
  EXPECT_EQ(out, "trying to reduce inductive invariant with 3 clauses\n"
                 "found 1 initial necessary clauses\n"
                 "found 1 necessary clauses\n"
                 "reduced to 1 clauses\n");

  // Liveness properties are not reduced.
  m.properties()[0].kind = tenic3::Property::LIVENESS;
  Prover::Clauses kept = {{nb}, {na}};
  EXPECT_FALSE(reducer.reduce(0, kept));
  EXPECT_EQ(kept.size(), 2u);
}

} // namespace
