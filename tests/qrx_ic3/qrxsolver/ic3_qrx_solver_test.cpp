// The IC3 solver over the SMT solver's environment and its factory: labels,
// labelled formulas, temporary and permanent sections, unsat cores, model
// values, the collection of frame clauses and forced model generation.
#include "qrx/ic3/qrxsolver/IC3QrxSolver.h"
#include "qrx/ic3/qrxsolver/IC3QrxSolverFactory.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qrx::TheoryLit;
using qrx::ic3::IC3SatSolver;
using qrx::ic3::IC3SolverFactory;
using qrx::ic3::ModelManager;
using qrx::ic3::OptionsManager;

struct Solvers : qrx_ic3_test::SimplifyingTerms {
  Solvers() {
    qrx::ic3::TransitionSystem ts(&tm);
    ts.add_state_var(x, var("x.next", tm.get_int_type()));
    ts.set_init(eq(x, num(0)));
    ts.set_trans(tm.get_true_term());
    model.init(ts);
  }
  std::unique_ptr<IC3SatSolver> make(bool ic3_config = true, bool model_generation = false) {
    return std::unique_ptr<IC3SatSolver>(IC3SolverFactory::get(&options)->new_satsolver(
        &model, &options, ic3_config, model_generation));
  }
  TheoryLit lit(const qrx::Term_* t) { return TheoryLit(t, false); }

  const qrx::Term_* x = ivar("x");
  ModelManager model{&tm};
  OptionsManager options;
};

TEST(IC3SolverFactory, FindsQuorixByItsExactNameOnly) {
  EXPECT_EQ(IC3SolverFactory::get_names(), std::vector<std::string>{"quorix"});
  IC3SolverFactory* quorix = IC3SolverFactory::get("quorix");
  ASSERT_NE(quorix, nullptr);
  OptionsManager options;
  EXPECT_EQ(IC3SolverFactory::get(&options), quorix);
  for (const char* name : {"QUORIX", "quorix ", "", "quori"})
    EXPECT_EQ(IC3SolverFactory::get(name), nullptr) << '"' << name << '"';
  // Without a registered maker (the provers with abstraction register one
  // before they ask, which earlier tests of this program may have done).
  auto* q = dynamic_cast<qrx::ic3::IC3QrxSolverFactory*>(quorix);
  ASSERT_NE(q, nullptr);
  q->set_absrefiner_maker(nullptr);
  EXPECT_EQ(qrx_ic3_test::message_of([&] { quorix->new_absrefiner(nullptr, &options); }),
            "no abstraction refiner available");
  EXPECT_EQ(quorix->get_solveropts(&options)->reset_frequency, 1000);
}

TEST(IC3QrxSolver, LabelsAreNumberedPerSolverOverSharedTerms) {
  Solvers s;
  auto a = s.make(), b = s.make(false, true);
  std::vector<TheoryLit> first;
  for (int i = 1; i <= 3; ++i) {
    const TheoryLit l = a->new_var();
    EXPECT_FALSE(l.negated());
    EXPECT_EQ(l.atom()->get_symbol()->get_name(), ".!" + std::to_string(i));
    first.push_back(l);
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(b->new_var(), first[i]);
}

TEST(IC3QrxSolver, LabelledFormulasAndUnsatCores) {
  Solvers s;
  auto solver = s.make();
  const TheoryLit l = solver->new_var(), a = solver->new_var(), b = solver->new_var();
  const TheoryLit x_pos = s.lit(s.leq(s.num(1), s.x));
  solver->add_formula(s.leq(s.x, s.num(0)), l); // in force when l is assumed
  solver->add_formula(s.lnot(a.atom()), TheoryLit());
  EXPECT_TRUE(solver->solve({x_pos}));
  EXPECT_TRUE(solver->solve({~l, x_pos}));
  EXPECT_EQ(solver->solve_approx({~l, x_pos}, 1), qrx::l_True);
  EXPECT_FALSE(solver->solve({l, x_pos}));
  EXPECT_EQ(solver->solve_approx({l, x_pos}, 1), qrx::l_False);

  // a alone contradicts the formulas: (not a) is in the core, a is not, and
  // neither is b, which takes no part.
  EXPECT_FALSE(solver->solve({b, a}));
  qrx::hsh::HashSet<TheoryLit> core;
  core.insert(b); // emptied first
  solver->get_unsat_core(core);
  EXPECT_EQ(core.count(~a), 1u);
  EXPECT_EQ(core.count(a), 0u);
  EXPECT_EQ(core.count(b) + core.count(~b), 0u);
  EXPECT_EQ(core.size(), 1u);
}

// A query the environment leaves undecided (here: an environment whose
// solver is switched off, which answers -1) is neither answer: solve and
// solve_approx end the proof with an unknown (code -4), for a plain query
// and for one whose assumptions are formulas.
TEST(IC3QrxSolver, AnUndecidedQueryIsNoAnswer) {
  Solvers s;
  qrx::Configuration config;
  config.solver_enabled = false;
  qrx::ic3::IC3QrxSolver solver(&s.model, &config);
  const TheoryLit x_pos = s.lit(s.leq(s.num(1), s.x));
  const TheoryLit formula = s.lit(s.lnot(s.leq(s.x, s.num(0))));
  for (const std::vector<TheoryLit>& assumptions :
       {std::vector<TheoryLit>{}, std::vector<TheoryLit>{x_pos}, std::vector<TheoryLit>{formula}}) {
    for (bool approx : {false, true}) {
      SCOPED_TRACE(std::to_string(assumptions.size()) + (approx ? " approx" : ""));
      try {
        if (approx)
          solver.solve_approx(assumptions, 1);
        else
          solver.solve(assumptions);
        ADD_FAILURE() << "an undecided query answered";
      } catch (const qrx::ic3::Prover::error& e) {
        EXPECT_EQ(e.get_code(), -4);
        EXPECT_NE(std::string(e.what()), "");
      }
    }
  }
}

TEST(IC3QrxSolver, PermanentSectionOutlivesTheTemporaryOneAroundIt) {
  Solvers s;
  auto solver = s.make();
  const TheoryLit a = solver->new_var();
  const TheoryLit x_pos = s.lit(s.leq(s.num(1), s.x));
  solver->begin_temp_clauses();
  solver->add_clause(~a);
  EXPECT_FALSE(solver->solve({a}));
  solver->begin_perm_clauses();
  solver->add_formula(s.leq(s.x, s.num(0)), TheoryLit());
  solver->end_perm_clauses();
  solver->end_temp_clauses();
  EXPECT_TRUE(solver->solve({a}));      // the clause went with the section
  EXPECT_FALSE(solver->solve({x_pos})); // the formula stayed

  // A clause of a temporary section goes with it, also with nothing solved
  // in between.
  solver->begin_temp_clauses();
  solver->add_clause(~a, s.lit(s.leq(s.num(2), s.x)));
  solver->end_temp_clauses();
  EXPECT_TRUE(solver->solve({a}));
}

// Clauses over Boolean constants first seen in a clause (a new label, a
// Boolean variable of the terms) beside a theory atom, inside a temporary
// section and again after it: the constants are plain variables, the atom
// keeps its theory meaning.
TEST(IC3QrxSolver, NewBooleanConstantsInClausesInsideAndAfterASection) {
  Solvers s;
  auto solver = s.make();
  const TheoryLit q = s.lit(s.bvar("q"));
  const TheoryLit low = s.lit(s.leq(s.x, s.num(0))), high = s.lit(s.leq(s.num(1), s.x));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const TheoryLit l = solver->new_var();
    solver->begin_temp_clauses();
    solver->add_clause({~l, q, low});
    EXPECT_FALSE(solver->solve({l, ~q, high}));
    EXPECT_TRUE(solver->solve({l, ~q}));
    EXPECT_EQ(solver->get_model_value(low), qrx::l_True);
    solver->end_temp_clauses();
    EXPECT_TRUE(solver->solve({l, ~q, high}));
  }
}

TEST(IC3QrxSolver, ModelValuesOfKnownAndUnknownAtoms) {
  Solvers s;
  auto solver = s.make();
  const TheoryLit a = solver->new_var(), c = solver->new_var();
  solver->add_clause(a);
  ASSERT_TRUE(solver->solve({}));
  EXPECT_EQ(solver->get_model_value(a), qrx::l_True);
  EXPECT_EQ(solver->get_model_value(~a), qrx::l_False);
  EXPECT_EQ(solver->get_model_value(c), qrx::l_Undef); // never used
  EXPECT_EQ(solver->get_model_value(s.lit(s.bvar("unseen"))), qrx::l_Undef);
  EXPECT_FALSE(solver->has_var(s.bvar("unseen")));
  solver->ensure_var(s.bvar("unseen"));
  EXPECT_TRUE(solver->has_var(s.bvar("unseen")));
}

TEST(IC3QrxSolver, AnEncodedAtomMadeByEnsureVarKeepsItsTheoryMeaning) {
  // x ≡ 0 (mod 2) is decided through definitions the solver adds; an atom
  // made by ensure_var gets them too, so assuming it is answered by the
  // theory and not as a free variable.
  for (int v : {3, 4}) {
    SCOPED_TRACE(v);
    Solvers s;
    auto solver = s.make();
    const qrx::Term_* even = s.tm.make_int_modular_congruence(2, s.x, s.num(0));
    solver->ensure_var(even);
    solver->add_formula(s.eq(s.x, s.num(v)), TheoryLit());
    EXPECT_EQ(solver->solve({s.lit(even)}), v % 2 == 0);
    EXPECT_EQ(solver->solve({~s.lit(even)}), v % 2 != 0);
  }
}

// A label marked as an assumption label stays out of the search's
// decisions, assumed or not; unassumed, its clause is off and the label
// not true in the model; assumed, the clause holds.
TEST(IC3QrxSolver, AnAssumptionLabelIsNeverDecided) {
  Solvers s;
  auto solver = s.make();
  const TheoryLit l = solver->new_var(), p = solver->new_var();
  solver->set_assumption_label(l);
  solver->add_clause(~l, p);
  const qrx::DpllSolver* dpll =
      dynamic_cast<qrx::ic3::IC3QrxSolver&>(*solver).get_environment()->get_dpll_solver();
  const int v = dpll->term_var(l.atom());
  ASSERT_GE(v, 0);
  EXPECT_TRUE(solver->solve({~p}));
  EXPECT_NE(solver->get_model_value(l), qrx::l_True);
  EXPECT_FALSE(solver->solve({l, ~p}));
  qrx::hsh::HashSet<TheoryLit> core;
  solver->get_unsat_core(core);
  EXPECT_EQ(core.count(~l), 1u);
  EXPECT_TRUE(solver->solve({l}));
  EXPECT_EQ(solver->get_model_value(p), qrx::l_True);
  EXPECT_FALSE(dpll->is_decision_var(v));
}

// Queries in a row over assumption labels, each answered as its labels
// say, whether a label's engine literal is still to be made (its first
// query) or taken from the earlier ones; a label of a temporary section
// goes with it, and assumed after it guards nothing.
TEST(IC3QrxSolver, AssumptionLabelsAnswerAlikeInEveryQuery) {
  Solvers s;
  auto solver = s.make();
  const TheoryLit a = solver->new_var(), b = solver->new_var(), p = solver->new_var();
  for (TheoryLit l : {a, b})
    solver->set_assumption_label(l);
  solver->add_clause(~a, p);
  solver->add_clause(~b, ~p);
  struct Query {
    std::vector<TheoryLit> as;
    bool sat;
    std::size_t core; // labels in the unsat core
  };
  const std::vector<Query> queries = {
      {{a, ~p}, false, 1}, {{b}, true, 0},      {{a, b}, false, 2}, {{a, ~p}, false, 1},
      {{b, p}, false, 1},  {{~a, ~p}, true, 0}, {{a}, true, 0},     {{a, b, p}, false, 2}};
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < queries.size(); ++i) {
      const Query& q = queries[i];
      ASSERT_EQ(solver->solve(q.as), q.sat) << round << " " << i;
      if (q.sat) continue;
      qrx::hsh::HashSet<TheoryLit> core;
      solver->get_unsat_core(core);
      EXPECT_EQ(core.count(~a) + core.count(~b), q.core) << round << " " << i;
    }
  solver->begin_temp_clauses();
  const TheoryLit t = solver->new_var();
  solver->set_assumption_label(t);
  solver->add_clause(~t, ~p);
  EXPECT_FALSE(solver->solve({t, a}));
  EXPECT_FALSE(solver->solve({t, p}));
  solver->end_temp_clauses();
  // New variables take the places of the section's ones.
  std::vector<TheoryLit> q;
  for (int i = 0; i < 2; ++i) {
    q.push_back(solver->new_var());
    solver->add_clause(~q.back(), ~a);
  }
  EXPECT_TRUE(solver->solve({t, a}));
  for (TheoryLit l : q)
    EXPECT_FALSE(solver->solve({l, a}));
}

TEST(IC3QrxSolver, CollectionRemovesExactlyTheClausesMarkedToGo) {
  Solvers s;
  auto solver = s.make();
  const TheoryLit l = solver->new_var();
  std::vector<TheoryLit> p;
  std::vector<const void*> handles;
  for (int i = 0; i < 4; ++i) {
    p.push_back(solver->new_var());
    handles.push_back(solver->add_clause(~l, p.back()));
  }
  const bool keep[] = {false, true, false, true};
  solver->begin_gc_clauses(l);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(solver->gc_mark_clause(handles[i], nullptr, keep[i]), handles[i]);
  const std::vector<TheoryLit> lits{~l, p[0]};
  EXPECT_EQ(solver->gc_mark_clause(nullptr, &lits, false), nullptr);
  EXPECT_TRUE(solver->end_gc_clauses().is_null());
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(solver->solve({l, ~p[i]}), !keep[i]) << i;
}

TEST(IC3QrxSolver, ModelGenerationOnRequestLeavesTheOptionsAlone) {
  for (bool ic3_config : {false, true}) {
    Solvers s;
    const OptionsManager::QuorixMode mode =
        ic3_config ? OptionsManager::IC3SOLVER : OptionsManager::SOLVER;
    const bool configured = s.options.get_config(mode)->model_generation;
    ASSERT_FALSE(configured);
    auto plain = s.make(ic3_config, false);
    auto with_model = s.make(ic3_config, true);
    EXPECT_FALSE(plain->build_smt_model());
    EXPECT_TRUE(with_model->build_smt_model());
    EXPECT_EQ(s.options.get_config(mode)->model_generation, configured);
    EXPECT_FALSE(s.options.quorixopts(mode)->config.model_generation);

    with_model->add_formula(s.eq(s.x, s.num(7)), TheoryLit());
    ASSERT_TRUE(with_model->solve({}));
    EXPECT_EQ(with_model->get_smt_model_value(s.x), s.num(7));
    plain->add_formula(s.eq(s.x, s.num(7)), TheoryLit());
    ASSERT_TRUE(plain->solve({}));
    EXPECT_EQ(plain->get_smt_model_value(s.x), nullptr);
  }
}

// A query whose model the caller does not want builds no theory-level model
// and answers as before, its atoms' Boolean values included; the next query
// that wants one has it.
TEST(IC3QrxSolver, AQueryWithoutTheModelHintHasBooleanValuesOnly) {
  Solvers s;
  auto solver = s.make(true, true);
  const qrx::Term_* le3 = s.leq(s.x, s.num(3));
  solver->add_formula(s.eq(s.x, s.num(2)), TheoryLit());
  for (bool wanted : {false, true, false, true}) {
    solver->enable_model(wanted);
    ASSERT_TRUE(solver->solve({s.lit(le3)}));
    EXPECT_EQ(solver->get_model_value(s.lit(le3)), qrx::l_True);
    EXPECT_EQ(solver->build_smt_model(), wanted);
    EXPECT_EQ(solver->get_smt_model_value(s.x), wanted ? s.num(2) : nullptr);
    solver->enable_model(wanted);
    EXPECT_FALSE(solver->solve({~s.lit(le3)}));
  }
}

} // namespace

namespace {

// A formula (a connective on top) stands where an atom may: as an
// assumption, with its own negation in the unsat core, in a clause, and
// read back from a model; one made inside a temporary section means the
// same after the section ended.
TEST(IC3QrxSolver, FormulasServeAsLiterals) {
  Solvers s;
  std::unique_ptr<IC3SatSolver> solver = s.make();
  const qrx::Term_* small = s.land(s.leq(s.num(0), s.x), s.leq(s.x, s.num(2)));
  const TheoryLit big = s.lit(s.leq(s.num(5), s.x));
  solver->begin_temp_clauses();
  EXPECT_FALSE(solver->solve({s.lit(small), big}));
  qrx::hsh::HashSet<TheoryLit> core;
  solver->get_unsat_core(core);
  EXPECT_EQ(core.count(~s.lit(small)), 1u);
  EXPECT_EQ(core.count(~big), 1u);
  solver->end_temp_clauses();
  solver->add_clause(s.lit(small));
  EXPECT_FALSE(solver->solve({big}));
  ASSERT_TRUE(solver->solve({~big}));
  EXPECT_EQ(solver->get_model_value(s.lit(small)), 0);
  EXPECT_EQ(solver->get_model_value(~s.lit(small)), 1);
}

} // namespace
