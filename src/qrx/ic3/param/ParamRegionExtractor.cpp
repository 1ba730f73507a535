// The parameter regions of parameter synthesis: a bad region read off the
// parameter literals of a trace's first state (Boolean parameters), or
// found by eliminating the other variables (Fourier-Motzkin projection of
// the first state's cube, or model enumeration over the whole trace under a
// pivot limit); the conjunction of the constraints handed out, and the final
// region without its subsumed clauses.
#include "qrx/ic3/param/ParamRegionExtractor.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/env/Environment.h"
#include "qrx/existelim/ExistElim.h"
#include "qrx/existelim/FMElim.h"
#include "qrx/existelim/TermDagWalk.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/preprocessing/ToplevelPropagator.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace qrx::ic3 {

namespace {

// Bounds the pivots of a whole enumeration: those of the models already
// projected (the base) plus those of the projection under way.
class FMElimTerminationTest : public TerminationTest {
public:
  FMElimTerminationTest(const existelim::FMElim* fm, std::uint64_t limit) : fm(fm), limit(limit) {}
  // A count equal to the limit still passes: with limit 100 and base 80, the current projection
  // may make 20 pivots and the next one throws. terminated_ is set before the throw so that the
  // hook can tell this stop from another test's.
  void operator()() const override {
    std::uint64_t n = base;
    if (fm->get_current_solver() != nullptr)
      n += static_cast<std::uint64_t>(fm->get_current_pivot_count());
    if (n > limit) {
      terminated_ = true;
      throw terminated();
    }
  }

  const existelim::FMElim* fm;
  std::uint64_t limit;
  std::uint64_t base = 0;
  mutable bool terminated_ = false;
};

// Projects each model and collects the disjunction of the projections; a
// projection stopped by the pivot limit ends the enumeration unfinished.
class ParamRegionHook : public existelim::ExistElimCallback {
public:
  ParamRegionHook(TermManager& mgr, Logger& logger, existelim::FMElim& fm,
                  FMElimTerminationTest* test)
      : ExistElimCallback(mgr, logger, fm, nullptr, 0), fm(&fm), test(test) {}

  // completed is lowered first and raised only after the projection returns, so it speaks for the
  // last model alone and stays false when no model is ever reported.
  bool operator()(const std::vector<TheoryLit>& model) const override {
    completed = false;
    bool more = false;
    try {
      more = ExistElimCallback::operator()(model);
    } catch (const TerminationTest::terminated&) {
      // A termination that this test did not raise must reach the caller instead of passing for an
      // exhausted pivot limit.
      if (test == nullptr || !test->terminated_) throw;
      return false;
    }
    completed = true;
    // Without this update each projection would start again with the full limit.
    if (test != nullptr) test->base = static_cast<std::uint64_t>(fm->get_total_pivot_count());
    return more;
  }

  existelim::FMElim* fm;
  FMElimTerminationTest* test;
  mutable bool completed = false;
};

} // namespace

ParamRegionExtractor::ParamRegionExtractor(ModelManager* model, OptionsManager* opts)
    : model(model), opts(opts), tm(model->get_term_manager()), unroller(model),
      region(tm->get_true_term()), monotonic(opts->ic3param.region.param_monotonic) {}

void ParamRegionExtractor::initialize(const Term_* p, const std::vector<const Term_*>& parameters) {
  prop = p;
  if (parameters.empty()) {
    // Without parameters no trace literal is ever picked, so the first extraction returns the
    // constraint false and the region becomes false.
    bool_params = true;
  } else {
    bool_params = true;
    for (const Term_* v : parameters) {
      params.insert(v);
      if (TermManager::type_of(v) != tm->get_bool_type()) bool_params = false;
    }
  }
  if (monotonic && !bool_params)
    throw Exception("non-Boolean parameters incompatible with monotonic option", true);
}

// first_state_only has no effect when the parameters are Boolean. An empty trace makes trace.at(0)
// throw std::out_of_range, while extract_sat_region accepts it.
const Term_* ParamRegionExtractor::extract_region(const std::vector<Cube>& trace,
                                                  bool first_state_only) {
  if (bool_params) return extract_sat_region(trace);
  if (first_state_only) return extract_smt_region(trace.at(0));
  return extract_smt_region(trace);
}

const Term_* ParamRegionExtractor::lit_term(TheoryLit l) const {
  return l.negated() ? tm->make_not(l.atom()) : l.atom();
}

const Term_* ParamRegionExtractor::add_constraint(const Term_* r) {
  region = tm->make_and(region, r);
  min_region = nullptr;
  return r;
}

// Builds the constraint in two forms: b is the conjunction whose negation is returned, and k is
// the same clause as literals, kept in blocked for get_region. A first state with p1 true and p2
// false gives b = p1 and not p2, k = {not p1, p2}, hence (not p1) or p2.
const Term_* ParamRegionExtractor::extract_sat_region(const std::vector<Cube>& trace) {
  const Term_* b = tm->get_true_term();
  Cube k;
  if (!trace.empty())
    for (TheoryLit l : trace[0]) {
      if (params.count(l.atom()) == 0) continue;
      // Skipping the true parameters blocks more values: in the example only not p2 remains and
      // the constraint is p2. This relies on a violation surviving when a true parameter is made
      // false.
      if (monotonic && !l.negated()) continue;
      k.push_back(~l);
      b = tm->make_and(b, lit_term(l));
    }
  blocked.emplace_back(k);
  return add_constraint(tm->make_not(b));
}

// std::unique removes adjacent repeats only, so the sort must come first.
void ParamRegionExtractor::drop_kept_vars(const hsh::HashSet<const Term_*>& keep) {
  std::sort(vars.begin(), vars.end(), term_lt());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  vars.erase(
      std::remove_if(vars.begin(), vars.end(), [&](const Term_* v) { return keep.count(v) != 0; }),
      vars.end());
}

// Excludes the parameter values for which the cube has a solution in the other variables. For the
// cube p <= x, x <= 3 with parameter p, eliminating x leaves p <= 3, and not (p <= 3) is returned.
const Term_* ParamRegionExtractor::extract_smt_region(const Cube& cube) {
  vars.clear();
  lits.clear();
  bool has_eq = false;
  for (TheoryLit l : cube) {
    // Only the atom is examined, so a negated equality also sends the cube to exist_elim instead
    // of the direct projection.
    if (tm->is_equality(l.atom()->get_symbol())) has_eq = true;
    lits.push_back(l);
    get_vars(l.atom(), vars);
  }
  drop_kept_vars(params);
  Logger logger;
  const Term_* e = nullptr;
  if (!has_eq) {
    existelim::FMElim fm(*tm, logger, tm->get_false_term(), vars, false, true);
    proj.clear();
    fm(lits, proj);
    e = cube2term(proj);
  } else {
    existelim::ExistElimOptions eo;
    eo.preprocess_propagation = false;
    eo.aig_simplify = false;
    eo.simplify_result = false;
    e = existelim::exist_elim(*tm, logger, cube2term(cube), vars, existelim::FM, eo);
  }
  // If no literal survives, e is true: the cube does not restrict the parameters, and the region
  // becomes false.
  return add_constraint(tm->make_not(e));
}

// Unrolls len transitions from the initial states. For five cubes, a maximum length of 2 makes
// trace[2] the target after two transitions; a negative maximum, or one of at least 5, gives five
// transitions with the negated property as target.
const Term_* ParamRegionExtractor::extract_smt_region(const std::vector<Cube>& trace) {
  const int n = static_cast<int>(trace.size());
  const int m = opts->ic3param.region.param_blktrace_maxlen;
  const Term_* target = nullptr;
  int len = n;
  if (m >= 0 && m < n) {
    target = cube2term(trace[static_cast<std::size_t>(m)]);
    len = m;
  } else {
    target = tm->make_not(prop);
  }
  // Conjoining the region keeps the enumeration away from parameter values that are already
  // excluded.
  const Term_* path = unroller.at_time(tm->make_and(get_init(), region), 0);
  for (int j = 0; j < len; ++j)
    path = tm->make_and(path, unroller.at_time(get_trans(), j));
  // The target may be met at any step from 1 to len, so shorter paths count too; with len 0 it is
  // asked of step 0 alone.
  const Term_* goal = unroller.at_time(target, len);
  for (int j = 1; j < len; ++j)
    goal = tm->make_or(goal, unroller.at_time(target, j));
  const Term_* f = tm->make_and(path, goal);

  // f contains timed terms, so what must survive is each parameter's copy at step 0; untime later
  // maps the result back to the parameters themselves.
  hsh::HashSet<const Term_*> keep;
  for (const Term_* p : params)
    keep.insert(unroller.at_time(p, 0));
  vars.clear();
  get_vars(f, vars);
  drop_kept_vars(keep);

  std::vector<const Term_*> from, to;
  for (int j = 0; j < len && j < n; ++j)
    for (TheoryLit l : trace[static_cast<std::size_t>(j)]) {
      const Term_* a = l.atom();
      // Only a literal whose atom is itself a variable is fixed to its trace value; a theory atom
      // such as x <= 3 stays open.
      if (!tm->is_constant(a->get_symbol()) || a->get_arity() != 0) continue;
      from.push_back(unroller.at_time(a, j));
      to.push_back(l.negated() ? tm->get_false_term() : tm->get_true_term());
    }
  if (!from.empty()) f = tm->substitute(f, from, to);

  const Term_* t = do_exist_elim(f, vars);
  if (t == nullptr) return nullptr;
  return add_constraint(tm->make_not(unroller.untime(t)));
}

const Term_* ParamRegionExtractor::do_exist_elim(const Term_* f,
                                                 const std::vector<const Term_*>& elim) {
  Configuration config;
  opts->quorixopts(OptionsManager::QELIM)->config.copy_to(&config);
  auto env = std::make_unique<Environment>(&config, tm, true);
  opts->watch(env.get());

  std::vector<const Term_*> fvars;
  get_vars(f, fvars);
  hsh::HashSet<const Term_*> elim_set;
  for (const Term_* v : elim)
    elim_set.insert(v);
  {
    ToplevelPropagator propagator(*tm, nullptr, false, false, true);
    // Propagation may replace a variable by its definition, so the variables that are not to be
    // eliminated are protected; otherwise the result could lose what f says about them.
    for (const Term_* v : fvars)
      if (elim_set.count(v) == 0) propagator.set_protected(v);
    f = propagator(f, -1);
  }
  {
    std::vector<bool> marks;
    existelim::EqSplitter splitter(*tm, nullptr);
    existelim::TermDagWalk(marks).run(splitter, f);
    // The lemmas are conjoined before FMElim and the environment receive f, so that both work on
    // the same formula.
    for (const Term_* lemma : splitter.get_result())
      f = tm->make_and(f, lemma);
  }
  existelim::FMElim fm(*tm, env->get_logger(), f, elim, false, true);
  std::unique_ptr<FMElimTerminationTest> test;
  const int maxpiv = opts->ic3param.region.param_blktrace_maxpiv;
  // Zero or a negative value means no limit; test then stays null, which the hook allows for.
  if (maxpiv > 0) {
    test = std::make_unique<FMElimTerminationTest>(&fm, static_cast<std::uint64_t>(maxpiv));
    fm.set_termination_test(test.get());
  }
  env->assert_formula(f);
  ParamRegionHook hook(*tm, env->get_logger(), fm, test.get());
  try {
    env->allsat(hook, {}, l_Undef);
  } catch (const DpllSolver::interrupted&) {
  }
  return hook.completed ? hook.get_result() : nullptr;
}

const Term_* ParamRegionExtractor::get_region(bool raw) {
  if (raw) return region;
  if (bool_params) {
    if (min_region == nullptr) {
      // A clause can be subsumed only by one with no more literals, so sorting by size lets the
      // inner loop look at earlier clauses alone. Given (not p1) or p2 and the clause p2, p2 comes
      // first, the longer one is skipped and the region is p2.
      std::sort(blocked.begin(), blocked.end(), [](const FrameCube& a, const FrameCube& b) {
        if (a.cube.size() != b.cube.size()) return a.cube.size() < b.cube.size();
        return std::lexicographical_compare(a.cube.begin(), a.cube.end(), b.cube.begin(),
                                            b.cube.end(), [](TheoryLit x, TheoryLit y) {
                                              if (x.atom() != y.atom())
                                                return x.atom()->get_id() < y.atom()->get_id();
                                              return x.negated() && !y.negated();
                                            });
      });
      const Term_* r = tm->get_true_term();
      for (std::size_t i = 0; i < blocked.size(); ++i) {
        bool subsumed = false;
        for (std::size_t j = 0; j < i && !subsumed; ++j)
          subsumed = blocked[j].subsumes(blocked[i]);
        if (subsumed) continue;
        const Term_* c = tm->get_false_term();
        for (TheoryLit l : blocked[i].cube)
          c = tm->make_or(c, lit_term(l));
        r = tm->make_and(r, c);
      }
      min_region = r;
    }
    return min_region;
  }
  if (opts->ic3param.region.param_minreg) {
    if (min_region == nullptr) {
      // The initial condition's variables other than parameters are projected away, so parameter
      // values that admit no initial state drop out of the result as well.
      std::vector<const Term_*> v;
      get_vars(get_init(), v);
      vars = v;
      drop_kept_vars(params);
      Logger logger;
      existelim::ExistElimOptions eo;
      eo.preprocess_propagation = true;
      eo.aig_simplify = true;
      eo.simplify_result = true;
      eo.split_equalities = false;
      min_region = existelim::exist_elim(*tm, logger, tm->make_and(region, get_init()), vars,
                                         existelim::FM, eo);
    }
    return min_region;
  }
  return region;
}

// seen lasts for one call: a shared subterm is visited once, but several calls filling the same
// list can repeat a variable, which drop_kept_vars then removes. Children are pushed last to first
// so that the first is popped first.
void ParamRegionExtractor::get_vars(const Term_* t, std::vector<const Term_*>& out) {
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* s = stack.back();
    stack.pop_back();
    if (!seen.insert(s).second) continue;
    if (tm->is_constant(s->get_symbol())) {
      out.push_back(s);
      continue;
    }
    for (std::uint64_t i = s->get_arity(); i > 0; --i)
      stack.push_back(s->get_child(i - 1));
  }
}

const Term_* ParamRegionExtractor::cube2term(const Cube& cube) {
  const Term_* r = tm->get_true_term();
  for (TheoryLit l : cube)
    r = tm->make_and(r, lit_term(l));
  return r;
}

} // namespace qrx::ic3
