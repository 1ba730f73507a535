// Lemma lifting: the MaxSAT loop between the outside MaxSAT solver and the
// CDCL engine, and the engine's entry points.
#include "qrx/opt/LemLiftEngine.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/ExternalDpllInterface.h"
#include "qrx/dpll/MaxSATDpllClauseSink.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/os.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/opt/PBManager.h"

#include <gmp.h>

#include <limits>

namespace qrx::opt {

void LemLiftEngine::reset() {
  lemma_count_ = 0;
}

bool LemLiftEngine::should_handle(OptSearch* const* pos) {
  return env_->get_config().optimization.maxsat_engine == 2 &&
         env_->get_pb_manager()->is_tracked_pseudo_boolean((*pos)->get_objective()->term);
}

void LemLiftEngine::init() {
  if (maxsat_ == nullptr) return;
  env_->replace_clause_sink(new MaxSATDpllClauseSink(tm_, env_->get_dpll_solver(),
                                                     env_->get_polarity_checker(), maxsat_));
}

int LemLiftEngine::check(OptSearch* const* first, OptSearch* const* last) {
  const std::size_t depth = env_->num_backtrack_points();
  if (!env_->get_config().solver_enabled || first == last) return -1;
  if (maxsat_ == nullptr) throw Environment::error("external maxsat engine not set");
  const Term_* id = (*first)->get_objective()->term;
  const PBManager* pb = env_->get_pb_manager();
  const std::vector<SoftClause> softs(pb->softclauses_begin(id), pb->softclauses_end(id));
  return run_in_backtrack_point(depth, [&] { return do_lemma_lifting_search(*first, softs); });
}

int LemLiftEngine::do_lemma_lifting_search(OptSearch* s, const std::vector<SoftClause>& softs) {
  goal_ = s->get_objective()->goal;
  // Each optimisation starts from nothing: what an earlier one folded
  // into the accumulator is not part of this one's cost.
  accumulator_ = QNumber(0);
  s->search_start();
  std::int64_t c = 0;
  const int r = do_check_with_external_maxsat_solver(softs, c);
  if (r == 0) {
    s->search_step_unsat();
    return 0;
  }
  if (r != 1) return -1;
  if (goal_ == Objective::MINIMIZE)
    accumulator_ += QNumber(static_cast<long>(c));
  else
    accumulator_ -= QNumber(static_cast<long>(c));
  s->candidate_optimum_store(tm_->make_number(accumulator_));
  s->search_step_sat(false);
  if (s->search_should_continue()) s->search_step_unsat();
  return 1;
}

int LemLiftEngine::do_check_with_external_maxsat_solver(const std::vector<SoftClause>& softs,
                                                        std::int64_t& cost) {
  if (!env_->get_config().solver_enabled) return -1;
  if (!env_->begin_search()) return 0;
  env_->get_logger()("") << loglevel(1) << "searching..." << endlog;
  const bool sat = maxsat_loop(softs, cost);
  env_->end_search(sat);
  if (sat) ModelStore::release(env_->build_model_store(false));
  return sat ? 1 : 0;
}

int LemLiftEngine::soft_literal(const Term_* f) {
  bool negated = false;
  while (tm_->get_tag(f->get_symbol()) == SymbolTag::NOT) {
    f = f->get_child(0);
    negated = !negated;
  }
  DpllSolver* dpll = env_->get_dpll_solver();
  int v = dpll->term_var(f);
  if (v < 0) {
    // A formula the CNF conversion has not given a variable (or gave it
    // in a rewritten form): a constant defined equal to it stands in.
    auto it = stand_ins_.find(f);
    if (it == stand_ins_.end()) {
      const Term_* p =
          tm_->make_constant(tm_->make_unique_symbol(".lemlift", tm_->get_bool_type()));
      it = stand_ins_.emplace(f, p).first;
    }
    const Term_* p = it->second;
    env_->assert_formula(tm_->make_iff(p, f));
    env_->do_assert_stack();
    v = env_->get_toplevel_propagator() != nullptr ? env_->assumption_restore_substituted(p)
                                                   : dpll->term_var(p);
    if (v < 0) dpll->make_proxy(p, &v);
  }
  dpll->set_frozen(v, true);
  dpll->set_problem_var(v, true);
  return dpll::mk_lit(v, negated);
}

void LemLiftEngine::give_clause(const std::vector<int>& clause, bool problem_clause) {
  buf_.assign(clause.begin(), clause.end());
  buf_.push_back(0);
  maxsat_->add_clause(buf_.data(), problem_clause);
}

namespace {

// w as a signed 64-bit integer, or false.
bool as_int64(const QNumber& w, std::int64_t& out) {
  if (!w.is_integer()) return false;
  const QNumber lo(std::numeric_limits<long>::min()), hi(std::numeric_limits<long>::max());
  if (w < lo || hi < w) return false;
  if (w.is_small()) {
    out = w.small_num();
    return true;
  }
  mpz_t num, den;
  mpz_init(num);
  mpz_init(den);
  w.get_mpz(num, den);
  out = mpz_get_si(num);
  mpz_clear(num);
  mpz_clear(den);
  return true;
}

} // namespace

bool LemLiftEngine::maxsat_loop(const std::vector<SoftClause>& softs, std::int64_t& cost) {
  DpllSolver* dpll = env_->get_dpll_solver();
  Logger& log = env_->get_logger();
  // The soft units by outside literal, equal literals merged.
  std::map<int, std::int64_t> units;
  std::vector<dpll::Lit> soft_lits;
  for (const SoftClause& soft : softs) {
    const Term_* l = nullptr;
    QNumber w;
    fold_soft_clause(soft, goal_, l, w, accumulator_);
    std::int64_t n = 0;
    if (!as_int64(w, n) || n < 0)
      throw Environment::error(
          "external maxsat engine requires weights that can be represented with a long variable.");
    const dpll::Lit a = soft_literal(l);
    auto [it, fresh] = units.emplace(dpll::to_external(a), n);
    if (fresh) {
      soft_lits.push_back(a);
    } else if (it->second > std::numeric_limits<std::int64_t>::max() - n) {
      throw Environment::error(
          "external maxsat engine requires weights that can be represented with a long variable.");
    } else {
      it->second += n;
    }
  }
  // A soft unit given at an earlier check and not soft now counts for
  // nothing; the others take their weight.
  for (auto& [lit, w] : given_softs_)
    if (w != 0 && units.count(lit) == 0) {
      const int clause[2] = {lit, 0};
      maxsat_->add_soft_clause(clause, 0);
      w = 0;
    }
  for (const auto& [lit, w] : units) {
    const int clause[2] = {lit, 0};
    maxsat_->add_soft_clause(clause, w);
    given_softs_[lit] = w;
  }

  std::vector<dpll::Lit> base;
  env_->search_assumptions(base);
  std::vector<dpll::Lit> assumptions = soft_lits;
  std::vector<dpll::Lit> all;
  std::vector<int> clause;
  cost = 0;
  for (;;) {
    all = base;
    all.insert(all.end(), assumptions.begin(), assumptions.end());
    double t0 = get_cpu_time_sec();
    const bool sat = dpll->solve(all);
    log("ENV") << loglevel(2) << "SMT call took " << get_cpu_time_sec() - t0 << " seconds .."
               << endlog;
    if (sat) return true;

    // The theory lemmas stored since the last hand-over (a pop takes back
    // those made inside the popped point).
    const std::vector<dpll::Clause*>& lemmas = dpll->stored_tlemmas();
    if (lemma_count_ > lemmas.size()) lemma_count_ = lemmas.size();
    for (; lemma_count_ < lemmas.size(); ++lemma_count_) {
      const dpll::Clause* c = lemmas[lemma_count_];
      clause.clear();
      for (std::uint32_t i = 0; i < c->size(); ++i)
        clause.push_back(dpll::to_external((*c)[i]));
      give_clause(clause, true);
    }
    if (env_->get_config().optimization.maxdpll.flag) throw Exception("unimplemented");
    // The soft assumptions responsible for the failure: the MaxSAT solver
    // must not propose them together again. The lemmas alone need not
    // keep it from that (a clause made inside a backtrack point carries the
    // point's literal, which the MaxSAT solver does not know to be true),
    // and the loop would not end. None of them: the hard part alone has
    // no model.
    clause.clear();
    for (dpll::Lit l : dpll->final_conflict())
      for (dpll::Lit a : assumptions)
        if (l == (a ^ 1)) {
          clause.push_back(dpll::to_external(l));
          break;
        }
    if (clause.empty()) return false;
    give_clause(clause, true);

    t0 = get_cpu_time_sec();
    cost = maxsat_->solve();
    log("ENV") << loglevel(2) << "MaxSAT call took " << get_cpu_time_sec() - t0 << " seconds .."
               << endlog;
    if (cost < 0) {
      log("ENV") << loglevel(2) << "No optimum exists .." << endlog;
      return false;
    }
    log("ENV") << loglevel(2) << "Found a model with weight: " << cost << " .." << endlog;
    for (dpll::Lit& a : assumptions)
      a = dpll::mk_lit(dpll::var(a), maxsat_->model_value(dpll::var(a) + 1) < 1);
  }
}

} // namespace qrx::opt
