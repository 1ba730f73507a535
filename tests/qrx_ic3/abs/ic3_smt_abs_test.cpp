// IC3SmtAbs on small systems: its statistics and progress line, learnt
// information carried to a second prover, determinism, and the answers it
// keeps instead of asking the solver again.
#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/core/RLiveQuery.h"
#include "qrx/ic3/linearize/IC3SmtAbsAxioms.h"
#include "qrx/ic3/smt/IC3Smt.h"

#include "qrx_ic3/abs/abs_stats.h"
#include "qrx_ic3/ic3_push_witnesses.h"
#include "qrx_ic3/smt/lin_families.h"
#include "qrx_ic3/smt/lin_horn_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::ic3::IC3SmtAbs;
using qrx::ic3::OptionsManager;
using qrx::ic3::Prover;
using Cubes = qrx::ic3::Prover::Cubes;
using qrx_ic3_test::LinSystem;
using qrx_ic3_test::stat;

std::string text(LinSystem& s, const Cubes& cubes) {
  std::ostringstream out;
  out << qrx::ic3::outcubelist{&s.model, &cubes};
  return out.str();
}

// A family's system at a size, with default options and a frame bound.
struct Sys {
  Sys(void (*make)(LinSystem&, int, bool), int n, bool safe, bool reals = false) : s(reals) {
    make(s, n, safe);
    opts.ic3core.max_frames = 40;
  }
  LinSystem s;
  OptionsManager opts;
  qrx::Logger logger;
};

TEST(IC3SmtAbs, StatisticsEndWithPredicatesAndRefinements) {
  Sys u(qrx_ic3_test::counter_family, 3, true);
  IC3SmtAbs p(&u.logger, &u.s.model, &u.opts);
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  const Prover::Stats st = p.get_stats();
  ASSERT_GE(st.size(), 3U);
  const std::vector<std::string> tail = {st[st.size() - 3].first, st[st.size() - 2].first,
                                         st[st.size() - 1].first};
  EXPECT_EQ(tail,
            (std::vector<std::string>{"num_predicates", "num_refinements", "refinement_time"}));
  EXPECT_GT(std::stoi(stat(st, "num_predicates")), 0);
}

TEST(IC3SmtAbs, ProgressLineEndsInPredicatesAndRefinements) {
  Sys u(qrx_ic3_test::twocounter_family, 4, true);
  qrx_ic3_test::expect_progress_tail(u.s.model, u.opts);
}

// The invariant and the predicates of one proof let a second prover on the
// model prove it without a refinement.
TEST(IC3SmtAbs, LearntInformationCarriesClausesAndPredicates) {
  Sys u(qrx_ic3_test::twocounter_family, 4, true);
  IC3SmtAbs first(&u.logger, &u.s.model, &u.opts);
  ASSERT_EQ(first.prove(0), qrx::ic3::Verdict::HOLDS);
  ASSERT_GT(std::stoi(stat(first.get_stats(), "num_refinements")), 0);
  std::unique_ptr<Prover::LearntInfo> info(first.get_learnt_info());
  auto* abs = dynamic_cast<qrx::ic3::IC3SmtAbsLearntInfo*>(info.get());
  ASSERT_NE(abs, nullptr);
  EXPECT_FALSE(abs->clauses.empty());
  const std::size_t npreds = abs->predicates.size();
  EXPECT_GT(npreds, 0U);
  IC3SmtAbs second(&u.logger, &u.s.model, &u.opts);
  second.set_learnt_info(info.get());
  ASSERT_EQ(second.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_EQ(stat(second.get_stats(), "num_refinements"), "0");
  EXPECT_GE(static_cast<std::size_t>(std::stoi(stat(second.get_stats(), "num_predicates"))),
            npreds);
}

// The learnt information of a prover without predicates (SMT IC3's
// clauses) is taken as clauses alone, and the proof still holds; the
// predicates of a later hand-over are those the prover found itself.
TEST(IC3SmtAbs, LearntClausesOfAnotherKindOfProverAreTakenWithoutPredicates) {
  Sys u(qrx_ic3_test::twocounter_family, 4, true);
  qrx::ic3::IC3Smt first(&u.logger, &u.s.model, &u.opts);
  ASSERT_EQ(first.prove(0), qrx::ic3::Verdict::HOLDS);
  std::unique_ptr<Prover::LearntInfo> info(first.get_learnt_info());
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(dynamic_cast<qrx::ic3::IC3SmtAbsLearntInfo*>(info.get()), nullptr);
  IC3SmtAbs second(&u.logger, &u.s.model, &u.opts);
  second.set_learnt_info(info.get());
  ASSERT_EQ(second.prove(0), qrx::ic3::Verdict::HOLDS);
  Cubes inv;
  EXPECT_TRUE(second.get_final_invariant(&inv));
}

// Two runs on models built the same way give the same invariant or trace,
// predicate for predicate.
TEST(IC3SmtAbs, RunsAreDeterministic) {
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
    for (bool safe : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (safe ? " safe" : " unsafe"));
      std::string out[2];
      for (std::string& o : out) {
        Sys u(f.make, 2, safe, !f.ints);
        IC3SmtAbs p(&u.logger, &u.s.model, &u.opts);
        const qrx::ic3::Verdict r = p.prove(0);
        Cubes w;
        if (r == qrx::ic3::Verdict::HOLDS) p.get_final_invariant(&w);
        if (r == qrx::ic3::Verdict::VIOLATED) p.get_counterexample_trace(&w);
        o = std::to_string(static_cast<int>(r)) + text(u.s, w);
      }
      EXPECT_EQ(out[0], out[1]);
    }
}

// The semantic subsumption check, recording each "not blocked" it gives
// without the solver and whether the solver's query agrees.
class CheckedBlocker : public qrx::ic3::IC3CubeBlocker {
public:
  explicit CheckedBlocker(qrx::ic3::IC3SmtAbsCubeBlocker* b) : blocker(b) {}
  void init(qrx::ic3::IC3State* st) override {
    IC3Module::init(st);
    blocker->init(st);
  }
  bool operator()(const qrx::ic3::Cube& cube, int level) override {
    if (blocker->known_unblocked(cube, level)) {
      ++known;
      if (state->level_excludes(level, cube)) ++wrong;
    }
    return (*blocker)(cube, level);
  }

  qrx::ic3::IC3SmtAbsCubeBlocker* blocker;
  int known = 0, wrong = 0;
};

// What the prover keeps instead of asking the solver holds: a "not blocked"
// answered without the query is the query's answer, and at the end of each
// proof every kept push witness is a state of its level and every push
// propagation skips still fails (new predicates since the failed push
// included, also those the witness's values decided). The systems: every
// family and seed of the differential tests, the deep counters, whose every
// frame adds a predicate, and one started from SMT IC3's clauses, whose
// atoms are not predicates.
TEST(IC3SmtAbs, AnswersKeptInsteadOfQueriesAreTheQueriesAnswers) {
  int known = 0, skipped = 0, valued = 0;
  auto check = [&](qrx_ic3_test::LinSystem& s, OptionsManager& opts, Prover::LearntInfo* info) {
    qrx::Logger logger;
    IC3SmtAbs p(&logger, &s.model, &opts);
    if (info != nullptr) p.set_learnt_info(info);
    CheckedBlocker checked(&p.cube_blocker);
    p.core.cube_blocker = &checked;
    if (p.prove(0) == qrx::ic3::Verdict::UNKNOWN) return;
    known += checked.known;
    EXPECT_EQ(checked.wrong, 0);
    skipped += qrx_ic3_test::expect_kept_pushes_fail(p.core);
    // The witnesses that lack some predicate and keep the state's values.
    for (const auto& frame : p.core.state.frames)
      for (const qrx::ic3::FrameCube& f : frame)
        if (f.active && f.push_failed != 0 && !f.push_witness_values.empty() &&
            f.push_witness.size() < p.initializer.pred_order.size())
          ++valued;
  };
  std::vector<qrx_ic3_test::Instance> cases = qrx_ic3_test::instances();
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
    if (std::string(f.name) == "counter" || std::string(f.name) == "twocounter")
      cases.push_back({std::string(f.name) + " int 30 unsafe", &f, false, 30, false});
  for (const qrx_ic3_test::Instance& in : cases) {
    SCOPED_TRACE(in.name);
    Sys u(in.family->make, in.size, in.safe, in.reals);
    check(u.s, u.opts, nullptr);
  }
  Sys u(qrx_ic3_test::twocounter_family, 4, true);
  qrx::ic3::IC3Smt first(&u.logger, &u.s.model, &u.opts);
  ASSERT_EQ(first.prove(0), qrx::ic3::Verdict::HOLDS);
  std::unique_ptr<Prover::LearntInfo> info(first.get_learnt_info());
  check(u.s, u.opts, info.get());
  EXPECT_GT(known, 100);
  EXPECT_GT(skipped, 20);
  EXPECT_GT(valued, 20);
}

// The model extractor, checking each abstract state it reads against one
// read afresh: every predicate's label (and, without the abstraction of
// Boolean variables, every other Boolean state variable) with a value in
// the model, sorted.
class CheckedExtractor : public qrx::ic3::IC3ModelExtractor {
public:
  CheckedExtractor(qrx::ic3::IC3SmtAbsModelExtractor* e, qrx::ic3::IC3SmtAbsInitializer* i)
      : extractor(e), initializer(i) {}
  void init(qrx::ic3::IC3State* st) override {
    IC3Module::init(st);
    extractor->init(st);
  }
  bool operator()(int level, qrx::ic3::Cube* state_out, qrx::ic3::Cube* inputs_out) override {
    qrx::ic3::Cube expected = *state_out;
    const bool next =
        level < 0 && state->rlive_query != nullptr && !state->rlive_query->source.empty();
    auto read = [&](const qrx::Term_* term, const qrx::Term_* atom) {
      const qrx::lbool v = state->solver->get_model_value(qrx::TheoryLit(term, false));
      if ((v & 2) == 0) expected.emplace_back(atom, v == 1);
    };
    for (const qrx::Term_* p : initializer->pred_order)
      read(initializer->to_label(p, next), p);
    if (!state->opts->ic3ipa.abstract_bool_vars) {
      qrx::TermManager* tm = state->model->get_term_manager();
      for (const qrx::Term_* v : state->model->statevars())
        if (qrx::TermManager::type_of(v) == tm->get_bool_type() && initializer->preds.count(v) == 0)
          read(next ? state->model->next(v) : v, v);
    }
    std::sort(expected.begin(), expected.end(), qrx::ic3::cube_lt);
    const bool r = (*extractor)(level, state_out, inputs_out);
    ++reads;
    if (*state_out != expected) ++wrong;
    return r;
  }

  qrx::ic3::IC3SmtAbsModelExtractor* extractor;
  qrx::ic3::IC3SmtAbsInitializer* initializer;
  int reads = 0, wrong = 0;
};

// The abstract state read off a model is every predicate's value, sorted,
// as the predicates grow with the refinements and after a second proof on
// the same prover starts from a fresh set; with and without the abstraction
// of Boolean state variables.
TEST(IC3SmtAbs, AbstractStatesReadOffModelsHoldEveryPredicate) {
  int reads = 0, refinements = 0;
  for (bool abstract_bools : {true, false})
    for (const qrx_ic3_test::Instance& in : qrx_ic3_test::instances()) {
      SCOPED_TRACE(in.name + (abstract_bools ? "" : ", Boolean variables concrete"));
      Sys u(in.family->make, in.size, in.safe, in.reals);
      u.opts.ic3ipa.abstract_bool_vars = abstract_bools;
      IC3SmtAbs p(&u.logger, &u.s.model, &u.opts);
      CheckedExtractor checked(&p.model_extractor, &p.initializer);
      p.core.model_extractor = &checked;
      for (int proof = 0; proof < 2; ++proof)
        if (p.prove(0) == qrx::ic3::Verdict::UNKNOWN) break;
      EXPECT_EQ(checked.wrong, 0);
      reads += checked.reads;
      refinements += p.cex_handler.num_refinements;
    }
  EXPECT_GT(reads, 1000);
  EXPECT_GT(refinements, 50);
}

} // namespace

namespace {

// The step store, asking the solver about every blocking query it answers:
// the predecessor it gives, in the frames of the level below, has a
// successor in the cube.
class CheckedSteps : public qrx::ic3::IC3StepStore {
public:
  CheckedSteps(qrx::ic3::IC3SmtAbsStepStore* s, qrx::ic3::IC3Core* c) : store(s), core(c) {}
  bool find(const qrx::ic3::Cube& c, int k, bool relind, qrx::ic3::Cube* pred) override {
    if (!store->find(c, k, relind, pred)) return false;
    ++found;
    qrx::ic3::IC3State& st = core->state;
    std::vector<qrx::TheoryLit> as;
    st.assume_step_from(as, k == 1, static_cast<std::size_t>(k - 1));
    for (qrx::TheoryLit l : c)
      as.emplace_back(core->model->next(l.atom()), l.negated());
    as.insert(as.end(), pred->begin(), pred->end());
    if (!st.solver->solve(as)) ++wrong;
    // Under relative induction the predecessor is outside the cube.
    if (relind && std::none_of(c.begin(), c.end(), [&](qrx::TheoryLit l) {
          return std::find(pred->begin(), pred->end(), ~l) != pred->end();
        }))
      ++wrong;
    return true;
  }
  void keep(int k, const qrx::ic3::Cube& pred) override { store->keep(k, pred); }
  void cut(int k, const qrx::ic3::Cube& c) override { store->cut(k, c); }
  void clear() override { store->clear(); }

  qrx::ic3::IC3SmtAbsStepStore* store;
  qrx::ic3::IC3Core* core;
  int found = 0, wrong = 0;
};

} // namespace

// Every blocking query the kept steps answer has that answer (the solver,
// asked as well, finds the predecessor's state with a successor in the
// cube), and the proofs end with the verdicts of the solver alone, on every
// family and seed of the differential tests, with and without the
// abstraction of Boolean state variables, and on the deep counters whose
// frames ask again about the states of the frames before.
TEST(IC3SmtAbs, KeptStepsAnswerBlockingQueriesAsTheSolverWould) {
  std::vector<qrx_ic3_test::Instance> cases = qrx_ic3_test::instances();
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
    if (std::string(f.name) == "counter" || std::string(f.name) == "twocounter")
      cases.push_back({std::string(f.name) + " int 30 unsafe", &f, false, 30, false});
  int found = 0;
  for (bool abstract_bools : {true, false})
    for (const qrx_ic3_test::Instance& in : cases) {
      SCOPED_TRACE(in.name + (abstract_bools ? "" : ", Boolean variables concrete"));
      qrx::ic3::Verdict verdicts[2];
      for (bool keep : {false, true}) {
        Sys u(in.family->make, in.size, in.safe, in.reals);
        u.opts.ic3ipa.abstract_bool_vars = abstract_bools;
        u.opts.ic3ipa.keep_steps = keep;
        IC3SmtAbs p(&u.logger, &u.s.model, &u.opts);
        CheckedSteps checked(&p.step_store, &p.core);
        p.core.step_store = &checked;
        verdicts[keep] = p.prove(0);
        EXPECT_EQ(checked.wrong, 0);
        if (keep) {
          EXPECT_EQ(std::to_string(checked.found), stat(p.get_stats(), "num_reused_steps"));
        }
        found += checked.found;
      }
      EXPECT_EQ(verdicts[1], verdicts[0]);
    }
  EXPECT_GT(found, 200);
  // The linearising prover keeps steps on a linear model as well.
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
    if (std::string(f.name) == "counter") {
      qrx::ic3::Verdict verdicts[2];
      for (bool keep : {false, true}) {
        Sys u(f.make, 30, false);
        u.opts.ic3ipa.keep_steps = keep;
        qrx::ic3::IC3SmtAbsAxioms p(&u.logger, &u.s.model, &u.opts);
        CheckedSteps checked(&p.step_store, &p.core);
        p.core.step_store = &checked;
        verdicts[keep] = p.prove(0);
        EXPECT_EQ(checked.wrong, 0);
        if (keep) {
          EXPECT_GT(checked.found, 100);
        }
      }
      EXPECT_EQ(verdicts[1], verdicts[0]);
    }
}
